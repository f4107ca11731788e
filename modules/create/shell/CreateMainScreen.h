// The create module's main screen "cr_screenedit" with the editing canvas in
// its "view": it opens the photos the frame was asked to open, passes keys
// and screen messages to the canvas, and asks to save on leave.
#pragma once

namespace create {

// Makes the frame build this screen in slot 0.
void InstallMainScreen();

}  // namespace create
