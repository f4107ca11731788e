// The album show: photos two at a time on the pages of an open album, each
// slide turning the right page over onto the left.
#pragma once

#include "win32.h"

class SlideShowWnd;

// Shrinks the page size by width / 1024 when two pages do not fit the
// window's width; the size never grows back.
void ApplyAlbumPageSizeRule(int clientWidth);

// A page of pw x ph: the side's background ("page1.800" left, "page2.800"
// right) with the photo centred on it, shrunk by a whole factor to leave 20
// pixels at the sides and 30 above and below. Takes the photo; null without a
// background.
HGLOBAL MakeAlbumPage(HGLOBAL photo, int pw, int ph, int side);

// Where the spread stands in a window of W x H for pages of pw x ph.
struct AlbumGeometry {
    int width, height;  // the window's client size
    int pw, ph;
    int x0() const { return (width - 2 * pw - 1) / 2; }
    int y0() const { return (height - ph) / 2; }
};

// The 40 frames of one page turn; null pages are blank white.
void AlbumPageTurn(HDC dc, const AlbumGeometry& g, HGLOBAL oldLeft, HGLOBAL oldRight, HGLOBAL newLeft,
                   HGLOBAL newRight);
// Frame i (1 to 2n) of the turn: the turning page bent over the under page.
void PageCurlFrame(HDC dc, const AlbumGeometry& g, int i, int n, HGLOBAL under, HGLOBAL turning);

// The album branch of a slide: 1 drawn, 0 when no photo is left.
int DrawAlbumSlide(SlideShowWnd* player, HDC dc);
