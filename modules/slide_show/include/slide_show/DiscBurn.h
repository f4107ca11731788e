// One disc-writing run of the slide show, as the burn dialog's thread does
// it: the disc check, the layout, the write and the question for another
// copy. The dialog learns of states and progress through its host; the run
// ends no dialog itself and answers how the dialog should end instead.
#pragma once

#include "slide_show/SlideShowExport.h"

#include "win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace slide_show {

enum : int {
    kStrNoWriterAtWrite = 6015,
    kStrNoLabel = 6016,
    kStrDiscTooSmall = 6014,
    kStrAnotherCopy = 8522,
    kStrBurnFailed = 8525,
    kStrSingleSpeed = 8526,
    kStrLayoutFailed = 8530,
};

// Burn states.
enum : int { kBurnIdle = -1, kBurnPreparing = 1, kBurnWriting = 2 };

// What a run ends with for the dialog.
enum : int { kBurnStayOpen = -1, kBurnCloseFailed = 0, kBurnCloseDone = 2 };

inline constexpr int kDiscLabelLength = 16;

// 1 for a character the disc label takes (not one of \ / : ? " < > | *).
int DiscLabelAccepts(int c);
// The disc's capacity in KB: the library's blocks as megabytes, 650 MB when it reports none.
uint32_t DiscCapacityKb();
// The KB the slide show needs on a disc: the data, 4000 KB and 8 KB per photo.
uint32_t DiscNeededKb();
// The speed list of the current writer: "%d X" per speed, or the single
// entry of string 8526 for disc types 1 to 6 or no speeds.
std::vector<std::string> DiscSpeedEntries();

struct BurnHost {
    HWND owner = nullptr;                   // owner of the run's messages
    std::function<void(int state)> state;   // kBurn...
    std::function<void(int percent)> progress;
    std::function<void(int enable)> inputs;  // the label, the lists and close
};

class DiscBurn {
public:
    explicit DiscBurn(BurnHost host) : host_(std::move(host)) {}

    // Writes discs until the user wants no more copies or one fails.
    int Run(const char* label, uint32_t neededKb);
    // 1 when a disc was written.
    int BurnOnce(const char* label, uint32_t neededKb);

    int State() const { return state_; }
    const DiscStaging& Staging() const { return staging_; }
    // The library's progress, percent 0..100; the bar stops at 99 while writing.
    static int ProgressCallback(float percent, void* burn);

private:
    void setState(int state);
    void setProgress(int percent);

    BurnHost host_;
    int state_ = kBurnIdle;
    DiscStaging staging_;
};

}  // namespace slide_show
