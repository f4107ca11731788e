// Acquisition from a scanner inside the process, through the source manager:
// the source is opened by name and enabled (with its own window, or with the
// options given); each image it makes ready is taken as a DIB and sent to the
// owner window as message 1024 (wParam = the DIB, now the owner's); a failed
// transfer sends 1025. When the source asks to be closed the acquisition has
// ended: the session closes and sends 1137 (lParam = the last file the owner
// wrote, or null). The owner's message loop offers every message to
// `ProcessEvent` while a session is open.
#pragma once

#include "twain/twain.h"
#include "win32.h"

#include <string>

namespace browser {

inline constexpr UINT kMsgScanImage = 1024;
inline constexpr UINT kMsgScanFailed = 1025;
inline constexpr UINT kMsgScanEnded = 1137;

struct ScanOptions {
    int showUI = 1;
    int pixelType = -1;   // TWPT_*; -1 leaves the source's choice
    int resolution = 0;   // dots per inch; 0 leaves the source's choice
};

class ScanSession {
public:
    // 1 when the acquisition started (the owner is disabled while the
    // source's window shows), 0 when the manager cannot be opened or the
    // source not enabled, -1 when the source cannot be opened.
    // `device`, when given, is the source's device name from the manager's
    // listing: it picks that one among sources that share `sourceName`.
    int Start(HWND owner, const char* sourceName, const ScanOptions& options, const char* device = nullptr);
    // 1 when the message was the source's event (then handled).
    int ProcessEvent(const MSG* message);
    bool IsOpen() const { return open_; }
    // The owner wrote `path` for the image it was just sent; the last one is
    // named in 1137 when the acquisition ends.
    void NoteWritten(const char* path);
    void Close();

private:
    TW_UINT16 dsm(TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    void setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item);
    void transfer();
    void ended();

    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    HWND owner_ = nullptr;
    bool open_ = false, enabled_ = false, managerOpen_ = false;
    int showUI_ = 1;
    std::string lastWritten_;
};

// The browser's one session.
ScanSession& CurrentScan();

}  // namespace browser
