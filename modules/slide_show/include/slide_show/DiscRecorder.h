// The browser's disc recorder: selects writers and, before every write,
// checks that a writer and a usable disc are there, telling the user why
// when not. It reaches the disc library through a table of its calls, which
// tests replace with a scripted double.
#pragma once

#include "padus/padus.h"
#include "win32.h"

#include <cstdint>
#include <functional>

namespace slide_show {

// The disc library's calls the browser makes.
struct DiscLibrary {
    void (*GetWriterCount)(int* count);
    int (*SetCurrentWriter)(int index);
    void (*RefreshWriters)();
    void (*GetWriterInfo)(char* vendor, char* product, char* revision);
    void (*GetWriterText)(char* address);
    int (*GetDriveStatus)();
    int (*GetDiscStatus)();
    int (*GetDiscType)();
    int (*CheckSession)();
    int (*GetSessionState)();
    uint64_t (*GetCapacity)();
    int (*GetSpeedCount)(int reserved);
    void (*GetSpeedList)(int* speeds, int reserved);
    void (*SelectSpeed)(int index, int reserved);
    void (*EndSession)();
    void (*CloseDevice)(int reserved);
    void (*SetOverwriteFlag)(const int* flag);
    void (*SetText)(const PadusTexts* texts);
    int (*Initialize)();
    void (*Release)();
    void (*Cleanup)();
    void (*SetProgressCallback)(PadusProgressCallback callback, void* context);
    int (*AddFile)(const char* source, const char* folder, const char* name, int reserved);
    void (*WaitReady)();
    int (*BurnDisc)(const char* label, PadusProgressCallback callback, void* context);
};

// The library in use (the disc library itself unless a test replaced it).
const DiscLibrary& Disc();

// The disc messages (caption string 51): through the router of the calling
// thread when it has one, else a message box. A burn thread routes them to
// its dialog's thread, which shows them.
using DiscMessageRouter = std::function<int(HWND owner, int text, UINT style)>;
int DiscMessage(HWND owner, int text, UINT style = MB_OK);
void SetDiscMessageRouter(DiscMessageRouter router);
// Replaces the library; null restores the real one.
void SetDiscLibraryForTesting(const DiscLibrary* library);

// Message ids of the disc check.
enum : int {
    kStrNoWriter = 8501,
    kStrDiscNotReady = 8502,
    kStrNoDisc = 8503,
    kStrDriveBusy = 8504,
    kStrDiscFull = 8505,
    kStrDiscEmptyUnusable = 8506,
    kStrDiscUnsuitable = 8507,
    kStrDriveUnknown = 8508,
    kStrOverwriteQuestion = 8509,
    kStrSessionRefused = 8510,
    kStrDiscUnknown = 8511,
    kStrDiscTexts = 8512,
};

class DiscRecorder {
public:
    static constexpr uint32_t kNoSpeed = 65535;

    // The one recorder, made on first use and kept for the process.
    static DiscRecorder* GetInstance();
    virtual ~DiscRecorder() = default;

    int SelectWriter(int index);
    int GetWriterCount();
    // 1 when a disc can be written; a null owner is the browser's window.
    int PrepareWrite(int ask, int forWriting, HWND owner);
    int CheckDisc(HWND owner, int ask, int forWriting);

    uint32_t WriterIndex() const { return writer_; }

private:
    DiscRecorder() = default;
    int refuse(HWND owner, int text, int endSession);

    uint32_t writer_ = 0;
    uint32_t speed_ = kNoSpeed;
    int flag_ = 1;
};

}  // namespace slide_show
