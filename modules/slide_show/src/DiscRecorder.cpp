/*
 * Decides whether the selected writer and its disc can take a burn. Library calls go through the
 * table behind Disc(), which a test can replace. PrepareWrite hands over the message texts and
 * then lets CheckDisc judge drive, disc and session in that order, with a message at each refusal.
 * DiscMessage sends those messages to the calling thread's router when one is set, so a burn
 * thread can have them shown elsewhere.
 */
#include "slide_show/DiscRecorder.h"

#include "support/ModuleShell.h"
#include "util/ShellOps.h"

#include <new>

namespace slide_show {

namespace {

constexpr int kStrCaption = 51;

// The entries are matched by position, so their order must follow the members of DiscLibrary.
constexpr DiscLibrary kPadus = {
    PadusGetWriterCount, PadusSetCurrentWriter, PadusRefreshWriters,   PadusGetWriterInfo,
    PadusGetWriterText,  PadusGetDriveStatus,   PadusGetDiscStatus,    PadusGetDiscType,
    PadusCheckSession,   PadusGetSessionState,  PadusGetCapacity,      PadusGetSpeedCount,
    PadusGetSpeedList,   PadusSelectSpeed,      PadusEndSession,       PadusCloseDevice,
    PadusSetOverwriteFlag, PadusSetText,        PadusInitialize,       PadusRelease,
    PadusCleanup,        PadusSetProgressCallback, PadusAddFile,       PadusWaitReady,
    PadusBurnDisc,
};

const DiscLibrary* g_library = &kPadus;

void arrowCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
void waitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }

// One router for each thread: the one a burn thread sets leaves messages from other threads as
// plain message boxes.
thread_local DiscMessageRouter t_router;

}  // namespace

int DiscMessage(HWND owner, int text, UINT style) {
    if (t_router)
        return t_router(owner, text, style);
    return ResLibrary::MessageBox(text, owner, kStrCaption, style);
}

// An empty router, such as nullptr, brings the plain message box back for this thread.
void SetDiscMessageRouter(DiscMessageRouter router) { t_router = std::move(router); }

const DiscLibrary& Disc() { return *g_library; }
// The table is kept by pointer, so it must outlive its use; null goes back to kPadus.
void SetDiscLibraryForTesting(const DiscLibrary* library) { g_library = library ? library : &kPadus; }

DiscRecorder* DiscRecorder::GetInstance() {
    // Goes with the module that holds it, so nothing is left when it unloads.
    static DiscRecorder instance;
    return &instance;
}

int DiscRecorder::SelectWriter(int index) {
    writer_ = static_cast<uint32_t>(index);
    return Disc().SetCurrentWriter(index);
}

int DiscRecorder::GetWriterCount() {
    int count = 0;
    Disc().GetWriterCount(&count);
    return count;
}

int DiscRecorder::PrepareWrite(int ask, int forWriting, HWND owner) {
    if (!owner)
        owner = browser::g_BrowserFrame;
    waitCursor();
    PadusTexts texts{};
    ResLibrary::LoadString(kStrCaption, texts.caption, sizeof texts.caption);
    ResLibrary::LoadString(kStrDiscTexts, texts.text, sizeof texts.text);
    Disc().SetText(&texts);
    if (!CheckDisc(owner, ask, forWriting))
        return 0;
    arrowCursor();
    return 1;
}

// Shows the refusal, lets the library look for writers again and ends the
// session it opened when asked; 0.
int DiscRecorder::refuse(HWND owner, int text, int endSession) {
    DiscMessage(owner, text);
    Disc().RefreshWriters();
    if (endSession)
        Disc().EndSession();
    arrowCursor();
    return 0;
}

// Gives 1 when the disc may be used and 0 after a refusal or a "no" from the user. With ask at 0,
// the overwrite flag is set without the question.
int DiscRecorder::CheckDisc(HWND owner, int ask, int forWriting) {
    waitCursor();
    if (GetWriterCount() < 1) {
        DiscMessage(owner, kStrNoWriter);
        arrowCursor();
        return 0;
    }
    // No synthesised SHIFT here: nothing autoruns from a disc on this system,
    // and a held key would change what the user types meanwhile.
    Disc().WaitReady();
    const int drive = Disc().GetDriveStatus();
    // Drive status 6 still has its disc status read, but just to choose the message: with ready
    // false, each branch below ends in a refusal.
    if (drive == PADUS_DRIVE_READY || drive == 6) {
        const int disc = Disc().GetDiscStatus();
        const bool ready = drive == PADUS_DRIVE_READY;
        // A refusal ends the session just for a ready drive that was checked for writing.
        const int endAfter = ready && forWriting;
        if (disc == PADUS_DISC_NOT_GRABBED) {
            if (forWriting)
                Disc().EndSession();
            return refuse(owner, kStrDiscNotReady, endAfter);
        }
        if (disc == PADUS_DISC_EMPTY)
            return refuse(owner, kStrDiscEmptyUnusable, endAfter);
        if (disc >= 1 && disc <= 4)
            return refuse(owner, kStrDiscUnsuitable, endAfter);
        // Two disc states get past this point on a ready drive: blank, and appendable after
        // another look for writers.
        if (ready) {
            if (disc == PADUS_DISC_APPENDABLE)
                Disc().RefreshWriters();
            else if (disc == PADUS_DISC_FULL)
                return refuse(owner, kStrDiscFull, endAfter);
            else if (disc != PADUS_DISC_BLANK)
                return refuse(owner, kStrDiscUnknown, endAfter);
        } else {
            return refuse(owner, disc == PADUS_DISC_BLANK ? kStrDriveBusy : kStrDiscFull, 0);
        }
    } else {
        int text = kStrDriveUnknown;
        if (drive == PADUS_DRIVE_NONE)
            text = kStrDiscNotReady;
        else if (drive == PADUS_DRIVE_NO_MEDIUM)
            text = kStrNoDisc;
        else if (drive == PADUS_DRIVE_BUSY)
            text = kStrDriveBusy;
        return refuse(owner, text, 0);
    }

    // Overwriting starts switched off, so a flag left at 1 by an earlier check does not carry over
    // to this disc.
    int flag = 0;
    Disc().SetOverwriteFlag(&flag);
    // Session state 0 on a check for writing leads to the overwrite path: CheckSession may refuse,
    // the user may decline, and both end the session before returning 0.
    if (Disc().GetSessionState() == 0 && forWriting) {
        if (Disc().CheckSession() == 0) {
            Disc().EndSession();
            DiscMessage(owner, kStrSessionRefused);
            Disc().RefreshWriters();
            arrowCursor();
            return 0;
        }
        if (ask && DiscMessage(owner, kStrOverwriteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            Disc().EndSession();
            Disc().RefreshWriters();
            arrowCursor();
            return 0;
        }
        flag = 1;
        Disc().SetOverwriteFlag(&flag);
    }
    // Without a chosen speed the library gets -1 in place of a speed index.
    Disc().SelectSpeed(speed_ == kNoSpeed ? -1 : static_cast<int>(speed_), 0);
    Disc().CloseDevice(0);
    arrowCursor();
    return 1;
}

}  // namespace slide_show
