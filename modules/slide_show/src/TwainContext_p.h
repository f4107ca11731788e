// Inner parts of the acquisition context that tests reach: a source manager
// entry of their own in place of the library's, and the row flip.
#pragma once

#include "twain/twain.h"
#include "win32.h"

using TwainEntryProc = TW_UINT16 (*)(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

// Every later manager call goes to `entry` instead of "TWAIN_32.DLL"; null
// goes back to loading the library. Only while the manager is closed.
void UseTwainEntry(TwainEntryProc entry);
// The number the next transfer file would take (it skips names that exist).
unsigned TwainFileCounter();
// Reverses the rows of a packed DIB (header, colour table, pixels) and, for
// TWPT_RGB, turns red, green, blue into blue, green, red. Unchanged when no
// copy can be made or the header does not describe the block.
void FlipDibRows(HGLOBAL dib, int pixelType);
