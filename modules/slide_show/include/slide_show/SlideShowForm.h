// What the slide-show options dialog shows and stores, apart from its
// windows: the transition list's entries and selection, the options record
// built from the controls, and the loop that runs the options dialog and the
// disc-writing dialog in turn.
#pragma once

#include "slide_show/SlideShowSession.h"

#include <functional>
#include <string>
#include <vector>

namespace slide_show {

// Dialog results.
inline constexpr int kSlideShowClosed = 0, kSlideShowPlayed = 1, kSlideShowWriteDisc = 2;

// The transition list: every name but the plain cut, in table order.
std::vector<std::string> TransitionListEntries(const SlideShowSession& session);
// The list item shown for the stored effect name: the last entry equal to it
// in any letter case, else 0 (random); the plain cut shows random too.
int TransitionListSelection(const SlideShowSession& session, const char* effectName);

// What the dialog's controls hold when play, save or write is pressed.
struct SlideShowFormState {
    bool loop = false;
    bool music = false;
    bool transition = false;
    std::string audioText;   // the music field
    std::string delayText;   // the seconds field
    std::string effectText;  // the text shown in the transition list
};
// The options record for them, from zeros: music loops, an empty delay is 0,
// an unticked transition is the plain cut.
SlideShowOptions BuildSlideShowOptions(const SlideShowFormState& form, const SlideShowSession& session);

// Runs the options dialog and, while it asks for it, the disc-writing dialog;
// a disc-writing dialog ending with 2 opens the options again. `run` runs one
// dialog by its screen name and answers its result. The last options result.
int RunSlideShowDialogs(const std::function<int(const char* screen)>& run);

}  // namespace slide_show
