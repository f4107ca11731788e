/*
 * Holds scripted runs back until a create screen has its photo and option host, then lets them
 * open a panel through the host's own list.
 */
#include "CreateScript.h"

#include "editing/PhotoEditWnd.h"
#include "support/ScriptRun.h"

namespace create {

namespace {

CreateScreen* readyScreen() {
    CreateScreen* screen = ActiveCreateScreen();
    return screen && screen->Canvas() && screen->Canvas()->CurrentImage() && screen->ControlPanel() ? screen
                                                                                                    : nullptr;
}

}  // namespace

void WhenCreateReady(std::function<void(CreateScreen*)> act) {
    RunWhenReady([] { return readyScreen() != nullptr; },
                 [act = std::move(act)] {
                     // The poll yields only a bool, so the screen is looked up again here and
                     // `act` is skipped if it has gone.
                     if (CreateScreen* screen = readyScreen())
                         act(screen);
                 });
}

bool ChooseListEntry(DoWhatPanel* host, int index) {
    // The last entry with this index wins; without a match `Choose` is not called and the answer
    // is false.
    const ControlPanelItem* choice = nullptr;
    if (ControlPanelXml* list = host->List())
        for (const ControlPanelItem* item = list->Root() ? list->Root()->firstChild : nullptr; item;
             item = item->nextSibling)
            if (item->lParam2 == index)
                choice = item;
    return choice && host->Choose(5, choice->name, 0) && host->CurrentIndex() == index;
}

}  // namespace create
