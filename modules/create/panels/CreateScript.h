// The start-up steps the create module's scripted screenshot runs share.
#pragma once

#include "CreateFrame.h"

#include <functional>

namespace create {

// Polls until the active create screen has a photo on its canvas and its
// option host, then runs `act` with that screen; nothing when it never does.
void WhenCreateReady(std::function<void(CreateScreen*)> act);
// Chooses the option host's list entry of panel `index` as a click on it
// does; whether that panel is now the current one.
bool ChooseListEntry(DoWhatPanel* host, int index);

}  // namespace create
