// Acquisition from image sources through the source manager "TWAIN_32.DLL"
// (loaded from the Windows folder, entry taken as ordinal 1): the application
// identity, the source list, source selection and the acquisition itself,
// kept in one process-wide context on the user-interface thread.
//
// Results go to the window given to TwainAcquire with SendMessage:
//   WM_USER      (DIB, 0)            one image, native or memory transfer; the receiver frees the DIB
//   WM_USER      (0, path block)     one image written as a file; a 260-byte movable block
//                                    holding its path, which the receiver frees
//   WM_USER      (0, 0)              one image failed or was cancelled
//   WM_USER + 1  (0, 0)              no memory for a memory-transfer image
//   kTwainMsgEnded (0, last file)    the acquisition ended and everything is closed; lParam is the
//                                    last file the receiver noted (TwainNoteWritten), or null
#pragma once

#include "twain/twain.h"
#include "win32.h"

inline constexpr UINT kTwainMsgImage = WM_USER;
inline constexpr UINT kTwainMsgNoMemory = WM_USER + 1;
inline constexpr UINT kTwainMsgEnded = 1137;

// Stores the application identity (156 bytes, copied) and the parent window.
void SetTwainIdentity(const TW_IDENTITY* identity, HWND window);
// Fills the default identity (version 1.703, language 13, country 1, protocol
// 1.7, groups 3, every text "Lumenharbor 5") and stores it with SetTwainIdentity.
void SetTwainDefaultIdentity(int instance, HWND window);
// The identity stored last.
const TW_IDENTITY* TwainCurrentIdentity();

// Writes each source's product name into the movable block, one every `stride`
// bytes, stopping where the block of `blockSize` bytes ends (GlobalSize when 0);
// the default source's name goes into `defaultName` (MAX_PATH bytes, "" without
// one). Answers the number of names written.
int ListTwainSources(HGLOBAL block, int stride, char* defaultName, SIZE_T blockSize = 0);
// The sources' whole identities (at most `capacity`); the number written.
int ListTwainSourceIdentities(TW_IDENTITY* out, int capacity);
// 1 when the source at list position `index` exists; it becomes the source to open.
int SelectTwainSource(int index);

// What the next acquisition uses besides the transfer: "MemoryScan" (nonzero:
// memory transfer) and "MultiScan" (0 closes after the first batch, 2 after
// the last pending image of a batch, others keep the source until it asks).
void SetTwainScanOptions(int memoryScan, int multiScan);
// Settings handed to the source before it is enabled: its own window shown
// (1) or a scan at once (0); pixel type (-1 the source's); resolution in dots
// per inch (0 the source's); the device name of the listing's version text,
// which picks one of several sources of the same product name ("" any).
struct TwainScanSettings {
    int showUI = 1;
    int pixelType = -1;
    int resolution = 0;
    char device[34] = "";
};
void SetTwainScanSettings(const TwainScanSettings& settings);

// 1 when the source is enabled and images will follow, 0 when the acquisition
// did not start (everything closed again), -1 when the source did not open.
int TwainAcquire(HWND window, const char* sourceName, int fileTransfer);
// Nonzero while the source manager is open.
int IsTwainManagerOpen();
// 1 when the open source took the message as its event (then acted on).
int TwainProcessMessage(const MSG* message, HWND window);
// The receiver wrote `path` for the image it was just sent; named again by
// kTwainMsgEnded when the acquisition ends.
void TwainNoteWritten(const char* path);
// Disables and closes whatever is open (the receiver is told nothing).
void CloseTwainAcquisition();
