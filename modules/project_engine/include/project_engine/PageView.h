// How the page editor shows a page: zoom steps, the fit geometry, the cached
// picture of fractional zooms, the overlays (empty-slot hints and the page
// number) and the film-strip thumbnail; and the page number added to a page
// as a text layer or stamped into an output picture.
#pragma once

#include "win32.h"

class LayerInfoList;

inline constexpr double kMinViewZoom = 0.0625;
inline constexpr double kMaxViewZoom = 16;
// Space round the page in fit mode, and when scroll bars show.
inline constexpr int kFitMargin = 8;
inline constexpr int kScrollMargin = 23;
// Behind the view when no page is open and there is no background picture.
inline constexpr COLORREF kNoPageColour = RGB(238, 243, 251);

struct PageViewState {
    double zoom = 1;
    POINT origin{0, 0};  // where page pixel (0, 0) lands in the view
    RECT pageRect{};     // the page on the workspace screen
    RECT viewRect{};     // the view window on the workspace screen
    POINT margin{kFitMargin, kFitMargin};
    HGLOBAL cachedPicture = nullptr;  // the merged page at the page rectangle's size (owned)
    HGLOBAL background = nullptr;     // the skin picture behind the view (owned)
    int highQuality = 1;              // "HighQuality": resample the merge (1) or let the library do both (0)
    int textRowNum = 2;               // "TextRowNum": lines the empty-slot hint is centred as
    bool fullScreen = false;
    int pageIndex = 0;        // in the workspace's page list; 0 shows no number
    bool numberPages = false;  // the "NumberPage" check box
    const char* hintText = "Drag your\r\nPhoto here";
    double hintFontRatio = 1.5;  // the resource library's drag-photo font ratio
    const LayerInfoList* layers = nullptr;  // tells which photo slots are empty
};

// Frees the cached picture and the background.
void ReleasePageView(PageViewState& view);

// 1 and the library's zoom step (0 at 100%, 1 at 200%, -1 at 50%, -3 at 25%)
// for whole-step zooms; 0 for fractional ones.
int GetZoomStep(double zoom, int* step);
// The largest zoom that fits the page into the box less 16 pixels, held to
// kMinViewZoom..kMaxViewZoom.
double FitViewZoom(int boxWidth, int boxHeight, int pageWidth, int pageHeight);
// Fit mode: zoom, origin (0, 0), the page rectangle at the box's top-left and
// the view window as the page rectangle grown by the margin right and below.
void LayoutFitView(PageViewState& view, const RECT& box, int pageWidth, int pageHeight);
// The view's background: the part of the screen picture under the view with
// the page rectangle's soft shadow, 8 pixels right and down. Null without a picture.
HGLOBAL BuildViewBackground(HGLOBAL screenPicture, const RECT& viewRect, const RECT& pageRect);

// The cached picture, rebuilt when missing or when `pageChanged` is set (the
// mark is then cleared).
HGLOBAL GetCachedPagePicture(HGLOBAL page, PageViewState& view, bool* pageChanged);

// Paints the view into `dc` through one off-screen bitmap of the client's
// size. When `pageChanged` was set, `thumbnail` (may be null) gets the film
// strip's 50 x 50 picture of the merged page (the caller owns it). 1, or 0
// when the off-screen bitmap cannot be made.
int PaintPageView(HDC dc, const RECT& client, HGLOBAL page, PageViewState& view, bool* pageChanged,
                  HGLOBAL* thumbnail);
// The merged page fitted into 50 x 50 (unchanged when it fits).
HGLOBAL MakeFilmThumbnail(HGLOBAL page);

// Inserts the page number as the top layer: a black "Arial" text layer at
// MulDiv(24, dpi, 72) pixels, rendered for the page width, centred, its y at
// page height / 32. The layer's index (0), or -1.
int AddPageNumberLayer(HGLOBAL page, int number);
// Stamps the number in black into the DIB with the module's text routine.
// When it is wider than the picture the font shrinks until it fits; when no
// size fits nothing is stamped. The digits are never changed. 1 when
// stamped, 0 otherwise.
int StampPageNumber(HGLOBAL dib, int number);
