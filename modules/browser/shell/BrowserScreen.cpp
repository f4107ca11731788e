#include "BrowserScreen.h"

#include "BrowserIds.h"
#include "BrowserSettings.h"
#include "model/PhotoList.h"

namespace browser {

namespace {

// The frame moves the screen without repainting it; what a new size shows is
// painted here, controls included, so no piece of an older size stays.
int screenHook(HWND window, UINT message, WPARAM, LPARAM, void* data) {
    if (message == WM_SIZE)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // The photo list goes with the screen's window: its workers end first.
    if (message == WM_DESTROY && data)
        static_cast<BrowserScreen*>(data)->ReleasePhotoList();
    return 0;
}

}  // namespace

BrowserScreen::BrowserScreen(HWND window) : SkinDialog(kScreenMain) { window_ = window; }

BrowserScreen::~BrowserScreen() { ReleasePhotoList(); }

void BrowserScreen::ReleasePhotoList() {
    if (!ownList_)
        return;
    ownList_->KillThreads();
    if (ThePhotoList() == ownList_)
        PublishPhotoList(nullptr);
    delete ownList_;
    ownList_ = nullptr;
}

int BrowserScreen::OnInit() {
    TrlSetScreenHook(name_, &screenHook, this);
    if (!ThePhotoList()) {
        ownList_ = new PhotoList;
        ownList_->viewMode = ViewMode();
        PublishPhotoList(ownList_);
    }
    return 1;
}

int BrowserScreen::OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    if (code == kMsgGoToFolder)
        OpenFolder(reinterpret_cast<const char*>(wParam));
    return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
}

int BrowserScreen::OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgOpenFolder || message == kMsgGoToFolder)
        OpenFolder(reinterpret_cast<const char*>(wParam));
    return SkinDialog::OnBrowserMessage(window, message, wParam, lParam);
}

void BrowserScreen::OpenFolder(const char* folder) {
    PhotoList* list = ownList_;
    if (!list || !folder || !folder[0])
        return;
    list->SetFolder(folder);
    list->currentIndex = 0;
    list->StartScan(1);
    // A small folder is shown complete at once: its scan is awaited briefly,
    // serving the worker's messages; a larger one goes on in the background.
    const ULONGLONG start = GetTickCount64();
    while (list->IsScanning() && GetTickCount64() - start < 1500) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

int BrowserScreen::PhotoCount() const { return ThePhotoList() ? ThePhotoList()->GetCount() : 0; }

int BrowserScreen::ViewMode() const { return Settings().viewMode; }

}  // namespace browser
