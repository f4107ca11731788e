// The slide show's transition effects: the new photo is copied piece by piece
// from a memory DC onto the player's screen DC, paced to about 100 ms in all,
// and Escape ends an effect early.
#pragma once

#include "win32.h"

#include <functional>

// Entries of the transition-name table (strings 6050 on of the browser's resources).
enum : int {
    kTransitionRandom = 0,
    kTransitionPlainCut = 12,
    kTransitionLastEffect = 33,
    kTransitionAlbumShow = 34,
    kTransitionNameCount = 35,
};

inline constexpr int TRANSITION_BUDGET_MS = 100;

// Nonzero when Escape is down or was pressed since the previous reading.
int EscapeKeyState();

// Paces frame k of n: waits so that the n frames take the budget in all. On a
// test's standing clock it returns at once, so effects run unpaced there.
void TransitionFrameDelay(int k, int n);
// Tests watch the frames of effects and page turns (frame k of n) through this.
void SetTransitionFrameWatchForTesting(std::function<void(int k, int n)> watch);
void WatchTransitionFrame(int k, int n);

// Paints the black margins around the photo's rectangle and runs the effect
// the session's effect name chooses: the random choice for an empty name or
// entry 0, the plain cut for a name that matches no entry.
void RunTransition(HDC screen, HDC picture, int width, int height, int photoWidth, int photoHeight);

// One effect: the photo at (0, 0) of `picture` goes to (x, y) of `screen`.
typedef void (*TransitionEffect)(HDC screen, HDC picture, int x, int y, int w, int h, int variant);

// The effect of name entry 1 to 33, or null; `CentreSpreadEffect` has no entry.
TransitionEffect TransitionEffectOf(int entry);
void CentreSpreadEffect(HDC screen, HDC picture, int x, int y, int w, int h, int variant);

// The effect and variant a random value r (1 to 132) gives; entry 0 stands for
// CentreSpreadEffect.
struct TransitionChoice {
    int entry;
    int variant;
};
TransitionChoice RandomTransitionChoice(int r);
// The variant an effect chosen by name plays (drawn anew for every slide).
int NamedTransitionVariant(int entry);

// The block-size rule: the shift s raised to the number of halvings that
// bring the larger side to 160 or less (at most 6).
int TransitionBlockShift(int shift, int w, int h);

// An 8 x 8 pattern brush set where the ordered-dither matrix is below the
// threshold; with raster operation 0xCA0749 it takes the photo there and keeps
// the screen elsewhere. Null when it cannot be made.
HBRUSH TransitionDitherBrush(int threshold);
