// The two views of the scratch removal dialog: windows of the class
// "previewwnd" that show the same part of the photo, the unchanged photo in
// the first pane and the filtered one in the second. Each pane keeps a small
// document of its own (the view) holding only the visible part, resampled to
// the zoom, so that zooming, panning and filtering stay fast on large photos.
// The first pane builds the view and hands a deep copy to the second, which
// filters it; the pair keeps both in step.
#pragma once

#include "win32.h"

namespace enhance {

inline constexpr const char* kPreviewClass = "previewwnd";
inline constexpr int kPreviewCursor = 903;
inline constexpr UINT_PTR kPreviewTimer = 100;
inline constexpr UINT kPreviewTimerPeriod = 1000;
inline constexpr int kPreviewMaxZoom = 100;

enum class ZoomStep { Round, In, Out };

// The zoom (per cent) one step from `zoom` in the direction; Round snaps a
// zoom to the nearest step at or below it.
int NextZoomStep(int zoom, ZoomStep direction);

// A part of the source's active layer image, in image pixels; y counts from
// the bottom row, as the image's rows run.
struct ImageSpan {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ScratchPreviewPair;

class ScratchPreviewPane {
public:
    ScratchPreviewPane(ScratchPreviewPair* pair, int filtering);
    // Destroys the window (when it still exists) and the view document.
    ~ScratchPreviewPane();
    ScratchPreviewPane(const ScratchPreviewPane&) = delete;
    ScratchPreviewPane& operator=(const ScratchPreviewPane&) = delete;

    // The window over `rect` of `parent`, its timer started; null on failure.
    HWND Create(HWND parent, const RECT& rect);
    void SetPeer(ScratchPreviewPane* peer) { peer_ = peer; }
    // Takes the document (not owned), fits its active layer into the pane and
    // builds the view.
    void SetSource(HGLOBAL document);
    void SetParameters(int threshold, int radius);
    void Zoom(ZoomStep direction);
    void Pan(int dx, int dy);
    // Runs what the one-second timer runs: filters a view marked dirty.
    void OnTimer();

    HWND Window() const { return window_; }
    HGLOBAL View() const { return view_; }
    int GetZoom() const { return zoom_; }
    int MinZoom() const { return minZoom_; }
    ImageSpan Visible() const { return visible_; }
    int IsDirty() const { return dirty_; }
    int OwnsView() const { return ownView_; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void onPaint();
    void onButtonDown(LPARAM lParam);
    void onMouseMove(LPARAM lParam);
    void onButtonUp();

    SIZE clientSize() const;
    // The source's active layer size; 0 without an image.
    int sourceSize(int* width, int* height) const;
    void buildView();
    void filter();
    // Adopts a view made by the peer; it is filtered before it shows the result.
    void takeView(HGLOBAL copy);
    void repaint();

    ScratchPreviewPair* pair_;
    ScratchPreviewPane* peer_ = nullptr;
    HWND window_ = nullptr;
    HGLOBAL source_ = nullptr;
    HGLOBAL view_ = nullptr;
    int zoom_ = 100;
    int minZoom_ = 100;
    ImageSpan visible_;
    int dirty_ = 0;
    int ownView_ = 1;
    int filtering_ = 0;
    int dragging_ = 0;
    POINT last_{};
    int threshold_ = 0;
    int radius_ = 3;
};

class ScratchPreviewPair {
public:
    ScratchPreviewPair() = default;
    ~ScratchPreviewPair();
    ScratchPreviewPair(const ScratchPreviewPair&) = delete;
    ScratchPreviewPair& operator=(const ScratchPreviewPair&) = delete;

    // The unchanged pane over `left`, the filtering pane over `right`, each
    // the other's peer; then the parameters 0 and 3. 1, or 0 when a window
    // could not be made.
    int Create(HWND parent, const RECT& left, const RECT& right);
    void SetSource(HGLOBAL document);
    void SetParameters(int threshold, int radius);
    void Zoom(ZoomStep direction);
    void Pan(int dx, int dy);
    // The first pane's zoom, 100 without one.
    int GetZoom() const;

    ScratchPreviewPane* First() const { return first_; }
    ScratchPreviewPane* Second() const { return second_; }

private:
    ScratchPreviewPane* first_ = nullptr;
    ScratchPreviewPane* second_ = nullptr;
};

// A copy of a layered document with every layer's image and mask and the
// selection mask duplicated; text objects are not carried. Null on failure.
HGLOBAL DuplicateViewDocument(HGLOBAL document);

}  // namespace enhance
