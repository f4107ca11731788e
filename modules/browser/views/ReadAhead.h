// The display read-ahead: one worker thread per process that decodes the
// photo the photo view shows and its two neighbours in the photo list into
// the items' display-image slots, so that paging is immediate. While the
// shown photo itself decodes, a quick preview of it decoded at an eighth of
// its size is painted first, then its full rows in bands.
//
// The photo list (through the view manager) starts and stops the service;
// the photo view hands it the paint target; whoever changes the list pauses
// it first. A pause returns only once the worker let go of what it was doing
// (a decode stops at its next row, a paint at its next slice).
#pragma once

#include "win32.h"

#include <functional>

namespace browser {

class PhotoList;

// Nearest-neighbour draw of a packed DIB (8- or 24-bit) scaled to
// destWidth x destHeight, of which the part at (x0, y0) is drawn into `band`
// (device coordinates). Slices of 64 rows, each only as wide as the band.
// 0 when the image cannot be drawn or the band does not fit the destination.
int DrawScaled(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band);

// Posted to the paint target's window when its current photo has been
// decoded completely (wParam: the item's index); the window repaints whole.
inline constexpr UINT kMsgReadAheadImageReady = WM_APP + 0x120;

void StartReadAhead();
void StopReadAhead();
void PauseReadAhead();
void RestartReadAhead();
int IsReadAheadRunning();
// No restart waits for the worker and it decodes nothing.
int IsReadAheadIdle();
// Where the current photo is painted while it decodes: `dest` is the window's
// rectangle the visible part of the photo fills (with placeAtOrigin 0 the same
// size at 0, 0), `image` the whole image, `visible` the part of the image
// shown, `scale` destination pixels per image pixel. Sets the current index.
void SetReadAheadTarget(int index, HWND window, const RECT* dest, const RECT* image, const RECT* visible,
                        double scale, int placeAtOrigin);
// Decodes `path` into *out under the decode lock; 0 and nothing done when *out is set.
int LoadDisplayImage(HGLOBAL* out, const char* path);
// DrawScaled under the display mutex, which keeps it apart from the decode of the current photo.
int DrawScaledLocked(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band);
// 1 once when the current photo has been decoded completely since the last call.
int TakeReadAheadImageReady();

// Where a newly shown photo of a given size is drawn: DrawScaled's arguments
// with the band at (0, 0).
struct FitPlacement {
    int destWidth = 0;
    int destHeight = 0;
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
};
// The paint target's rule for that placement (0: none known), and a window
// whose device the pictures match. Each photo the worker holds is drawn so in
// advance, so that showing it copies the picture instead of scaling it.
using FitRule = std::function<int(int imageWidth, int imageHeight, FitPlacement* out)>;
void SetReadAheadFitRule(FitRule rule, HWND window);
// Copies the kept picture of `image` drawn at exactly these DrawScaled
// arguments into `band` of `dc`; 0 (nothing drawn) when there is none.
int DrawFittedPicture(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band);
// Drops the kept pictures of every image but these (nulls are skipped), or of one image.
void KeepFittedPictures(const HGLOBAL* images, int count);
void ForgetFittedPicture(HGLOBAL image);
// Takes the display images the list would free when the shown photo moves to
// `next` (those outside next - 1 .. next + 1) out of their items; the worker
// frees them, so that giving a whole photo's memory back does not hold up the paint.
void HandOverDisplayImages(PhotoList* list, int next);
// Kept pictures (tests).
int FittedPictureCount();

// What tests watch: each decode the worker starts (item index), each band it
// paints (destination rows top..bottom), both called on the worker thread.
struct ReadAheadObservers {
    std::function<void(int index)> decodeStarted;
    std::function<void(int index, int decoded)> decodeEnded;
    std::function<void(int top, int bottom)> bandPainted;
    // The quick preview of the current photo painted before its bands (destination rows).
    std::function<void(int top, int bottom)> previewPainted;
    // A kept picture drawn instead of scaling the photo (on the drawing thread).
    std::function<void()> fittedPictureShown;
};
ReadAheadObservers& TheReadAheadObservers();
// Cycles the worker finished (pause acknowledged) since the start.
int ReadAheadCycles();

}  // namespace browser
