// The two ways a voice note's wave file is had: chosen with the open-file
// dialog, or recorded with the skin's recorder screen "audio_capture".
#pragma once

#include "win32.h"

namespace browser {

// The open-file dialog for "*.WAV" files, over the full screen while it shows,
// else over the module window. 1 with the chosen path in `buffer` (MAX_PATH
// bytes); 0 when cancelled, or, after string 6011 in a message box, when the
// chosen file cannot be reached.
int ChooseVoiceFile(char* buffer);
// Runs the recorder screen modally over the module window; 1 with the path of
// its wave file in `buffer` (MAX_PATH bytes), 0 when it answered 0.
int RecordVoiceNote(char* buffer);

// Runs a skin screen modally over `owner` and answers its result. The module
// installs one that selects the browser's skin first; null restores the plain one.
using VoiceDialogRunner = int (*)(HWND owner, const char* screen);
void SetVoiceDialogRunner(VoiceDialogRunner runner);

}  // namespace browser
