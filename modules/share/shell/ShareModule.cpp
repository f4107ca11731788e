/*
 * Publishes the module's "do what" entry at load and carries a photo path from a message to the
 * next activation. Interface copies the path into pending_, where a later one replaces it, and
 * ActivateSelf takes it out again. Both messages handled here still answer IFR_NOTHANDLED, and the
 * rest go to AppModule.
 */
#include "ShareModule.h"

#include "ShareIds.h"
#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"

namespace share {

namespace {
constexpr unsigned kPendingFile = 0x80000008u;
constexpr unsigned kListDrivesAgain = 0x8000000Fu;
}  // namespace

void ShareModule::FinishLoad() {
    struct {
        int32_t module;
        char caption[MAX_PATH];
    } entry{static_cast<int32_t>(kShareModuleId), {}};
    ResLibrary::LoadString(kStrDoWhat, entry.caption, MAX_PATH);
    InterfaceOBJ(SOBJID_DOWHAT, IFM_DOWHAT, 0, reinterpret_cast<long>(&entry), 0);
    AppModule::FinishLoad();
}

void ShareModule::ActivateSelf(Module* previous) {
    AppModule::ActivateSelf(previous);
    // A path the project manager sent names its project's first photo, which
    // the share module does not take; any other module's path is added.
    std::string path;
    // The swap empties pending_ before the tests below, so a path refused here is dropped and not
    // tried at a later activation.
    path.swap(pending_);
    // Without a previous module the id is 0, which passes the project manager test.
    const long from = previous ? previous->GetRegID() : 0;
    if (!path.empty() && from != kProjectManagerId && window_ && ModuleFrame::HasMainScreen() && !ForcedSwitch())
        ModuleFrame::Open(path.c_str(), 1);
}

long ShareModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    if (message == kPendingFile && subCode == 0 && w) {
        pending_ = reinterpret_cast<const char*>(w);
        if (pending_.size() >= MAX_PATH)
            pending_.resize(MAX_PATH - 1);
        return IFR_NOTHANDLED;
    }
    if (message == kListDrivesAgain && subCode == 0) {
        if (window_ && IsWindow(window_))
            SendMessageA(window_, kShareListDrives, 0, 0);
        return IFR_NOTHANDLED;
    }
    return AppModule::Interface(message, subCode, w, l);
}

}  // namespace share
