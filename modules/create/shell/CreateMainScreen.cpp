#include "CreateMainScreen.h"

#include "editing/PhotoEditWnd.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/SkinScreen.h"
#include "trellui/Trellui.h"

namespace create {

namespace {

constexpr UINT kUndoState = 2053;  // a step was pushed, undone or redone
constexpr UINT kCloseCurrent = 2056;
constexpr UINT kStepPhoto = 2057;
// Posted to the module window (it reaches the active screen) when a batch of photos starts.
constexpr UINT kBatchDone = 2060;

class CreateMainScreen : public SkinDialog, public CanvasHost {
public:
    using SkinDialog::SkinDialog;
    ~CreateMainScreen() override {
        if (GetCurrentCanvas() == &canvas_)
            SetCurrentCanvas(nullptr);
    }

    HWND CreateScreen(HWND host, int x, int y) override {
        HWND window = SkinDialog::CreateScreen(host, x, y);
        if (window && canvas_.Create(this, 1)) {
            SetCurrentCanvas(&canvas_);
            canvas_.UpdateLayout(-1, 1, 1);
            openQueued();
        }
        return window;
    }

    int OnSize(int a, int b) override {
        const int r = SkinDialog::OnSize(a, b);
        if (canvas_.GetHwnd()) {
            canvas_.UpdateLayout(-1, 1, 1);
            canvas_.RestoreViewMode();
        }
        return r;
    }

    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case kFrameOpenFileList:
            openQueued();
            return 1;
        case kBatchDone:
            inBatch_ = 0;
            return 1;
        case WM_KEYDOWN:
            return onKey(UINT(wParam), lParam);
        case kUndoState:
            canvas_.SetModified(1);
            return 1;
        case kCloseCurrent:
            canvas_.CloseDocument();
            return 1;
        case kStepPhoto:
            canvas_.SwitchDocument(canvas_.CurrentIndex() + (wParam ? 1 : -1));
            return 1;
        case kFrameCloseQuery:
        case kFrameAllowLeave:
            return canvas_.QuerySaveAll();
        default:
            return SkinDialog::OnMessage(hwnd, msg, wParam, lParam);
        }
    }

    HWND HostWindow() const override { return window_; }
    RECT ViewRect() const override {
        RECT r{};
        if (window_)
            TrlGetControlRect(window_, "view", &r);
        return r;
    }
    HGLOBAL Background() const override { return background_; }
    void LayoutScrollBar(int vertical, int show, const RECT&) override {
        if (HWND bar = window_ ? TrlGetInnerWindow(window_, vertical ? "scr_v" : "scr_h") : nullptr)
            ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
    }
    void SetScrollBar(int vertical, int range, int position) override {
        if (!window_)
            return;
        TrlSetScrollRange(window_, vertical ? "scr_v" : "scr_h", 0, range);
        TrlSetScrollPos(window_, vertical ? "scr_v" : "scr_h", position);
    }

private:
    // Page Up and Page Down step through the open photos; the rest is the canvas's.
    int onKey(UINT key, LPARAM lParam) {
        if (key == VK_PRIOR || key == VK_NEXT) {
            canvas_.SwitchDocument(canvas_.CurrentIndex() + (key == VK_NEXT ? 1 : -1));
            return 0;
        }
        if (GetFocus() != canvas_.GetHwnd() && canvas_.GetHwnd() && canvas_.CurrentImage())
            SetFocus(canvas_.GetHwnd());
        return canvas_.OnKeyDown(key, lParam) || key == VK_ESCAPE ? 0 : 1;
    }

    // The photos the frame was asked to open, which it hands over one call
    // at a time: the first of a batch becomes current. A batch ends when the
    // message posted at its start comes back.
    void openQueued() {
        if (!canvas_.GetHwnd() || ModuleFrame::OpenedPaths().empty())
            return;
        const std::vector<ModuleFrame::Opened> paths = ModuleFrame::OpenedPaths();
        ModuleFrame::ClearOpened();
        for (const ModuleFrame::Opened& p : paths) {
            const int first = !inBatch_;
            if (first && GetModuleMainWindow())
                inBatch_ = PostMessageA(GetModuleMainWindow(), kBatchDone, 0, 0) ? 1 : 0;
            canvas_.OpenDocument(p.path.c_str(), first);
        }
        // The skin's empty-state text lies under the canvas.
        if (HWND text = TrlGetInnerWindow(window_, "w_0"))
            ShowWindow(text, canvas_.DocumentCount() > 0 ? SW_HIDE : SW_SHOW);
    }

    PhotoEditWnd canvas_;
    int inBatch_ = 0;
};

SkinScreen* makeScreen(int slot, const char* name) { return slot == 0 ? new CreateMainScreen(name) : nullptr; }

}  // namespace

void InstallMainScreen() { ModuleFrame::SetScreenMaker(makeScreen); }

}  // namespace create
