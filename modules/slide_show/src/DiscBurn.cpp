/*
 * Works out whether a slide show fits on the disc and burns it, once or several times over. Run
 * repeats BurnOnce while the user asks for another copy, and each round goes through the drive
 * check, the layout build and the write. State, progress and input locking reach the dialog
 * through the optional callbacks in host_, so the burn can run on a thread of its own.
 */
#include "slide_show/DiscBurn.h"

#include "slide_show/DiscRecorder.h"
#include "slide_show/SlideShowSession.h"

#include "support/ModuleShell.h"
#include "util/PathTests.h"

#include <cstdio>

namespace slide_show {

namespace {

int message(HWND owner, int text, UINT style = MB_OK) { return DiscMessage(owner, text, style); }

}  // namespace

int DiscLabelAccepts(int c) { return browser::IsInvalidFileNameChar(c) ? 0 : 1; }

// Counts the capacity in 2 KB units and rounds down to whole megabytes: 360000 units give 703 MB,
// returned as 719872 KB. A capacity below one megabyte, zero included, is taken as 650 MB, or
// 665600 KB.
uint32_t DiscCapacityKb() {
    const uint64_t megabytes = Disc().GetCapacity() * 2 / 1024;
    return static_cast<uint32_t>(1024 * (megabytes ? megabytes : 650));
}

// Adds a fixed 4000 KB and 8 KB a photo to the data: 51200 KB of data with 100 photos needs 56000
// KB.
uint32_t DiscNeededKb() {
    const uint64_t photos = SlideShowSession::Instance()->Photos().size();
    return static_cast<uint32_t>(GetSlideShowDataSize() / 1024 + 4000 + 8 * photos);
}

// The result holds at least one entry, so callers may select item 0 without a test.
std::vector<std::string> DiscSpeedEntries() {
    const int type = Disc().GetDiscType();
    const int count = type >= 1 && type <= 6 ? 0 : Disc().GetSpeedCount(0);
    std::vector<std::string> entries;
    if (count < 1) {
        char text[256] = "";
        ResLibrary::LoadString(kStrSingleSpeed, text, sizeof text);
        entries.emplace_back(text);
        return entries;
    }
    std::vector<int> speeds(count);
    Disc().GetSpeedList(speeds.data(), 0);
    for (int speed : speeds)
        entries.push_back(std::to_string(speed) + " X");
    return entries;
}

void DiscBurn::setState(int state) {
    state_ = state;
    if (host_.state)
        host_.state(state);
}

void DiscBurn::setProgress(int percent) {
    if (host_.progress)
        host_.progress(percent);
}

int DiscBurn::ProgressCallback(float percent, void* context) {
    auto* burn = static_cast<DiscBurn*>(context);
    if (!burn)
        return 0;
    int p = static_cast<int>(percent);
    // While writing, 100 becomes 99 and 50 becomes 49; BurnOnce reports the full 100 itself once
    // BurnDisc has returned.
    if (burn->state_ == kBurnWriting)
        p = p * 99 / 100;
    if (p >= 0 && p <= 100)
        burn->setProgress(p);
    return 1;
}

// Gives 1 for a written disc, 0 when refused before the write began and -1 when the write failed;
// Run picks its end code from these.
int DiscBurn::BurnOnce(const char* label, uint32_t neededKb) {
    DiscRecorder* recorder = DiscRecorder::GetInstance();
    if (!recorder || !recorder->PrepareWrite(1, 1, host_.owner))
        return 0;
    // At burn time the disc must hold more than the show needs.
    if (recorder->GetWriterCount() < 1 || neededKb >= DiscCapacityKb()) {
        message(host_.owner, kStrDiscTooSmall);
        return 0;
    }
    setState(kBurnPreparing);
    if (host_.inputs)
        host_.inputs(0);
    const int overwrite = 1;
    Disc().SetOverwriteFlag(&overwrite);
    Disc().SetProgressCallback(&DiscBurn::ProgressCallback, this);
    // No disc is written from a layout that could not be built.
    if (!BuildSlideShowDiscLayout(&staging_)) {
        message(host_.owner, kStrLayoutFailed);
        Disc().Cleanup();
        setState(kBurnIdle);
        return 0;
    }
    setState(kBurnWriting);
    if (!Disc().BurnDisc(label ? label : "", &DiscBurn::ProgressCallback, this)) {
        message(host_.owner, kStrBurnFailed);
        setProgress(0);
        Disc().Cleanup();
        return -1;
    }
    setProgress(100);
    Disc().EndSession();
    setProgress(0);
    Disc().Cleanup();
    return 1;
}

int DiscBurn::Run(const char* label, uint32_t neededKb) {
    int end = kBurnStayOpen;
    for (;;) {
        const int r = BurnOnce(label, neededKb);
        if (r < 0) {
            end = kBurnCloseFailed;
            break;
        }
        if (r == 0)
            break;
        setState(kBurnIdle);
        if (message(host_.owner, kStrAnotherCopy, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            end = kBurnCloseDone;
            break;
        }
    }
    setProgress(0);
    if (host_.inputs)
        host_.inputs(1);
    setState(kBurnIdle);
    return end;
}

}  // namespace slide_show
