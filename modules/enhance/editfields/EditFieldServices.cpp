// The edit fields' services of the enhance module: the host's command relay
// to the module window, the scroll bar's sync with the edit's first visible
// line, and the field's teardown.
#include "views/EditFields.h"

#include "support/ModuleShell.h"

namespace browser {

LRESULT EditHostWnd::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    HWND module = GetModuleMainWindow();
    return module ? SendMessageA(module, WM_COMMAND, wParam, lParam) : 0;
}

int ScrollEdit::SyncScroll() {
    if (!bar_ || !barShown_ || !host_ || !host_->Edit())
        return 0;
    bar_->SetPos(static_cast<int>(SendMessageA(host_->Edit()->Window(), EM_GETFIRSTVISIBLELINE, 0, 0)), 0);
    return 1;
}

ScrollEdit::~ScrollEdit() {
    delete host_;
    delete bar_;
}

}  // namespace browser
