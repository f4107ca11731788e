// Serving this thread's messages inside a wait, with the person's input left
// for the program's own loop.
#pragma once

namespace browser {

// Dispatches what is queued for this thread except keyboard and mouse input:
// a wait inside a handler (a worker's end, a short scan) answers the worker's
// sent messages and handles its notices, timers and paints, while keys and
// clicks stay queued, in their order, until the handler has returned. Handled
// inside the wait they would reach windows halfway through the change that
// began it. False when a WM_QUIT came; it is posted again for the loop outside.
bool ServeMessagesButInput();

}  // namespace browser
