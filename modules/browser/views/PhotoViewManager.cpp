// The view manager's side of the photo view (modes 1 and 5): making it, and
// what the photo list and the main screen hand to it.
#include "support/SpinSlider.h"
#include "views/PhotoViewWnd.h"
#include "views/ReadAhead.h"
#include "views/ViewManager.h"

#include <new>

namespace browser {

namespace {

// The host of a photo view whose screen installed none: the view's parent window only.
class ParentOnlyHost : public PhotoViewHost {
public:
    explicit ParentOnlyHost(HWND parent) : parent_(parent) {}
    HWND ScreenWindow() override { return parent_; }

private:
    HWND parent_;
};

bool isPhotoMode(int mode) { return mode == 1 || mode == 5; }

}  // namespace

HWND ViewManager::CreatePhotoView(HWND parent, const RECT* rect) {
    if (photoView_ && photoView_->IsAlive())
        return nullptr;
    DeletePhotoView();
    if (!photoHost_)
        ownPhotoHost_ = photoHost_ = new (std::nothrow) ParentOnlyHost(parent);
    if (!photoHost_)
        return nullptr;
    photoView_ = new (std::nothrow) PhotoViewWnd(list_, photoHost_, horizontal_, vertical_);
    if (!photoView_)
        return nullptr;
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    HWND window = photoView_->Create(&r, 1);
    if (!window) {
        DeletePhotoView();
        return nullptr;
    }
    if (list_)
        list_->UpdateNavigation();
    return window;
}

void ViewManager::DeletePhotoView() {
    PhotoViewWnd* view = photoView_;
    photoView_ = nullptr;
    delete view;
}

void ViewManager::SetPhotoViewHost(PhotoViewHost* host) {
    if (photoView_) {
        delete host;  // a made view keeps its host
        return;
    }
    delete ownPhotoHost_;
    ownPhotoHost_ = photoHost_ = host;
}

bool ViewManager::HasPhotoView() { return photoView_ != nullptr && photoView_->IsAlive(); }

void ViewManager::EnableNavigation(int mask, int enable) {
    if (photoView_)
        photoView_->EnableNavigation(mask, enable);
}

void ViewManager::ShowPhoto(const PhotoListItem* item, int n) {
    if (photoView_)
        photoView_->ShowPhoto(item, n);
}

void ViewManager::PauseDisplayWork() { PauseReadAhead(); }

int ViewManager::OnPhotoKey(WPARAM key, int repeat) {
    return isPhotoMode(viewMode_) && photoView_ ? photoView_->OnKey(key, repeat) : 0;
}

int ViewManager::OnPhotoCommand(int command) {
    return isPhotoMode(viewMode_) && photoView_ ? photoView_->OnPhotoCommand(command) : 0;
}

void ViewManager::SetPhotoZoomFromSlider(int fullScreenPanel) {
    if (isPhotoMode(viewMode_) && photoView_)
        photoView_->SetZoom(fullScreenPanel ? 4 : 0, 0, 1);
}

void ViewManager::EnterFullScreen(int returnMode) {
    if (viewMode_ == 5 && photoView_ && !photoView_->IsFullScreen())
        photoView_->EnterFullScreen(returnMode);
}

void ViewManager::PhotoScrollTo(int axis, int position) {
    if (isPhotoMode(viewMode_) && photoView_)
        photoView_->ScrollTo(axis, position);
}

}  // namespace browser
