// The browser's skin event table: which notice of which control of which
// skin screen calls which handler. Handed with its row count to the
// skinned-UI library when the skin is loaded and before every modal screen.
#pragma once

#include "trellui/Trellui.h"

namespace browser {

// kRowsInEventTable rows; rows not used yet are all zero.
const TrlEventRow* BrowserEventTable();

}  // namespace browser
