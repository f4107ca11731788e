/*
 * Turns the state of the options form into SlideShowOptions, supplies the transition list, and
 * runs the options and disc screens in turn. It touches no windows itself: form values and the
 * screen runner are passed in.
 */
#include "slide_show/SlideShowForm.h"

#include "slide_show/SlotDialogs.h"

#include <cstdlib>

namespace slide_show {

// The plain cut is left out, so entries after it sit one below their transition number; look them
// up by name.
std::vector<std::string> TransitionListEntries(const SlideShowSession& session) {
    std::vector<std::string> entries;
    for (int i = 0; i < kTransitionNameCount; ++i)
        if (i != kTransitionPlainCut)
            entries.emplace_back(session.TransitionName(i));
    return entries;
}

// Ignores case. An unknown or null name selects entry 0.
int TransitionListSelection(const SlideShowSession& session, const char* effectName) {
    const std::vector<std::string> entries = TransitionListEntries(session);
    int selection = 0;
    for (size_t i = 0; effectName && i < entries.size(); ++i)
        if (lstrcmpiA(entries[i].c_str(), effectName) == 0)
            selection = static_cast<int>(i);
    return selection;
}

SlideShowOptions BuildSlideShowOptions(const SlideShowFormState& form, const SlideShowSession& session) {
    SlideShowOptions options{};
    options.loopAudio = 1;
    options.loopShow = form.loop ? 1 : 0;
    lstrcpynA(options.audioFile, form.audioText.c_str(), sizeof options.audioFile);
    // Music needs both the tick and a path.
    options.playAudio = options.audioFile[0] && form.music ? 1 : 0;
    options.delaySeconds = form.delayText.empty() ? 0 : std::atoi(form.delayText.c_str());
    // An unticked transition is stored as the plain cut's name.
    const std::string effect = form.transition ? form.effectText : session.TransitionName(kTransitionPlainCut);
    lstrcpynA(options.effectName, effect.c_str(), sizeof options.effectName);
    return options;
}

int RunSlideShowDialogs(const std::function<int(const char* screen)>& run) {
    int result = run(kSlideShowScreen);
    while (result == kSlideShowWriteDisc) {
        // Leaving the disc screen any other way returns kSlideShowWriteDisc, the options screen's
        // last result.
        if (run(kBurnDiscScreen) != kSlideShowWriteDisc)
            break;
        result = run(kSlideShowScreen);
    }
    return result;
}

}  // namespace slide_show
