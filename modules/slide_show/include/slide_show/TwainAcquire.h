// Acquisition from image sources through the platform's source manager:
// the application identity, the source list, source selection and the
// acquisition itself. With no source present every call answers "none".
#pragma once

#include "twain/twain.h"
#include "win32.h"

// Stores the application identity (156 bytes, copied) and the owner window.
void TwainSetIdentity(const TW_IDENTITY* identity, HWND window);
// Fills the default identity (version 1.703, language 13, country 1, protocol
// 1.7, groups 3, every text the product name) and stores it with TwainSetIdentity.
void TwainDefaultIdentity(int ignored, HWND window);
// The identity stored last.
const TW_IDENTITY* TwainCurrentIdentity();
// Number of sources; each source's name at `stride` intervals in the movable
// block (locked here) and the default source's name in `defaultSource`
// (MAX_PATH bytes, "" without one).
int ListTwainSources(HGLOBAL block, int stride, char* defaultSource);
// 1 when the source at `index` became the selected one, else 0.
int TwainSelectSource(int index);
// 1 when the acquisition started, 0 when the manager cannot be opened or the
// transfer cannot be set up, -1 when the source cannot be opened.
int TwainAcquire(HWND owner, const char* sourceName, int fileTransfer);
// Non-zero while a source is open.
int TwainIsSourceOpen();
// 1 when the open source took the message as its event.
int TwainProcessEvent(const MSG* message, HWND owner);
