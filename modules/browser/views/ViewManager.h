// ViewManager: the views of the main browser screen's photo area and what
// they share: the module's one photo list, the two skin scroll bars
// "thumbscrollv" and "thumbscrollh", the thumbnail cell size and the folder.
// Every operation dispatches on the view mode (1 photo view, 2 big
// thumbnails, 3 small thumbnails, 4 details, 5 full screen); a mode outside
// 1..5 makes each do nothing. The grid of modes 2 and 3 is the album view;
// the detail view is mode 4's and the photo view that of modes 1 and 5.
#pragma once

#include "model/PhotoList.h"
#include "win32.h"

class SpinSlider;

namespace browser {

class CAlbumView;
class CDetailView;
class PhotoViewWnd;
class PhotoViewHost;

// Skin parts of the two bars: track part and the image of the decrement button.
inline constexpr int kVerticalTrackPart = 49;
inline constexpr int kVerticalButtons = 70;
inline constexpr int kHorizontalTrackPart = 52;
inline constexpr int kHorizontalButtons = 72;
inline constexpr const char* kVerticalBarName = "thumbscrollv";
inline constexpr const char* kHorizontalBarName = "thumbscrollh";
// The style and id the main screen creates its view with.
inline constexpr DWORD kViewStyle = 0x06000000;  // WS_CLIPSIBLINGS | WS_CLIPCHILDREN
inline constexpr int kViewControlId = 3;

class ViewManager : public PhotoListViews {
public:
    // Makes the photo list and publishes it module-wide.
    ViewManager();
    // Deletes the album view, both bars and the photo list.
    ~ViewManager() override;
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    HWND Create(HWND parent, const RECT* rect, DWORD style, int controlId, const char* verticalBarName);
    HWND GetViewWindow() const;
    int HasViewWindow() const;
    int GetViewWindowRect(RECT* out) const;
    int IsViewDirty() const;
    void FocusView();
    void Show(int flag);
    void SetViewMode(int mode);
    int ViewMode() const { return viewMode_; }
    // Lays out the view and its bars; 1 when the view window's rectangle changed.
    int MoveTo(const RECT* rect);
    void SetThumbSize(int width, int height);
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    void SetFolder(const char* path);
    const char* Folder() const { return folder_; }
    void ScrollToRow(int row);
    void SetDetailScrollPos(int position);
    void RebindView();
    int HasScrollBar(int vertical) const;
    int IsScrollPartShown(int part, int vertical) const;
    int SetScrollPartBackground(int part, HGLOBAL dib, int vertical);
    int GetScrollPartRect(int part, RECT* out, HWND relative, int vertical) const;
    void SetBackgroundsDirty(int flag);
    int RefreshPhotoWindow();
    void ShowProperties();
    void EnsureCurrentShown();
    // 1 when a switch to `mode` must be refused (the current photo is gone or unreadable).
    static int CheckPhotoViewable(int mode);

    PhotoList* List() const { return list_; }
    CAlbumView* AlbumView() const { return albumView_; }
    CDetailView* DetailView() const { return detailView_; }
    SpinSlider* Bar(int vertical) const { return vertical ? vertical_ : horizontal_; }

    // What the photo list asks of its views.
    void HideCells(int viewMode) override;
    int MeasureDetail(int n) override;

    // The photo view of modes 1 and 5 (PhotoViewManager.cpp).
    bool HasPhotoView() override;
    void EnableNavigation(int mask, int enable) override;
    void ShowPhoto(const PhotoListItem* item, int n) override;
    void PauseDisplayWork() override;
    PhotoViewWnd* PhotoView() const { return photoView_; }
    // The main screen the photo view reaches (owned; set before the view is made).
    void SetPhotoViewHost(PhotoViewHost* host);
    int OnPhotoKey(WPARAM key, int repeat);
    int OnPhotoCommand(int command);
    // The zoom from the toolbar's slider (0) or the full-screen panel's (1).
    void SetPhotoZoomFromSlider(int fullScreenPanel);
    void EnterFullScreen(int returnMode);
    void PhotoScrollTo(int axis, int position);

private:
    int MoveGrid(const RECT* rect);
    int MoveDetails(const RECT* rect);
    static int IsAlbumMode(int mode) { return mode == 2 || mode == 3; }

    // The window of the current mode, made in `parent` (Create then stacks it).
    HWND CreateView(HWND parent, const RECT* rect, DWORD style, int controlId);
    HWND CreatePhotoView(HWND parent, const RECT* rect);
    void DeletePhotoView();

    CAlbumView* albumView_ = nullptr;
    CDetailView* detailView_ = nullptr;
    PhotoViewWnd* photoView_ = nullptr;
    PhotoViewHost* photoHost_ = nullptr;
    PhotoViewHost* ownPhotoHost_ = nullptr;
    SpinSlider* vertical_ = nullptr;
    SpinSlider* horizontal_ = nullptr;
    int controlId_ = 0;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int viewMode_ = 3;
    PhotoList* list_ = nullptr;
    char folder_[MAX_PATH] = "";
};

}  // namespace browser
