/*
 * Drives a TWAIN source from opening to closing and reports to the owner window by messages. Start
 * opens the manager, then the source, sets the capabilities and enables the source. From then on
 * the caller's message loop must offer its messages to ProcessEvent, which fetches images and
 * notices when the source asks to close. Three flags record how far the opening got, so Close
 * undoes just those stages.
 */
#include "ScanSession.h"

#include "slide_show/TwainAcquire.h"

#include <cstring>

namespace browser {

TW_UINT16 ScanSession::dsm(TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return DSM_Entry(&app_, dest, group, dat, msg, data);
}

// Sends the source one value in a container that stays owned here and is freed after the call. The
// source's answer is ignored, so a refused setting does not stop the session.
void ScanSession::setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
    TW_CAPABILITY c{cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (!c.hContainer)
        return;
    *static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer)) = {type, item};
    GlobalUnlock(c.hContainer);
    dsm(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(c.hContainer);
}

// Returns 1 once the source is enabled, -1 when the source cannot be opened, and 0 when the
// manager or the enabling fails. A session still open is closed first, without an end message to
// its owner.
int ScanSession::Start(HWND owner, const char* sourceName, const ScanOptions& options, const char* device) {
    if (open_)
        Close();
    std::memcpy(&app_, TwainCurrentIdentity(), sizeof app_);
    if (!app_.ProductName[0]) {
        std::strcpy(app_.ProductName, "Lumenharbor");
        app_.ProtocolMajor = 1;
        app_.ProtocolMinor = 7;
        app_.SupportedGroups = DF_APP_GROUPS;
    }
    owner_ = owner;
    showUI_ = options.showUI;
    lastWritten_.clear();
    HWND parent = owner;
    if (dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS)
        return 0;
    managerOpen_ = true;
    std::memset(&source_, 0, sizeof source_);
    if (sourceName)
        lstrcpynA(source_.ProductName, sourceName, sizeof source_.ProductName);
    if (device)
        lstrcpynA(source_.Version.Info, device, sizeof source_.Version.Info);
    if (dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_) != TWRC_SUCCESS) {
        Close();
        return -1;
    }
    open_ = true;
    if (options.pixelType >= 0)
        setOne(ICAP_PIXELTYPE, TWTY_UINT16, static_cast<TW_UINT32>(options.pixelType));
    if (options.resolution > 0) {
        // In a TW_FIX32 the whole part lies in the low 16 bits and the fraction in the high 16, so
        // a plain 300 (0x0000012C) reads as 300.0.
        setOne(ICAP_XRESOLUTION, TWTY_FIX32, static_cast<TW_UINT32>(options.resolution));
        setOne(ICAP_YRESOLUTION, TWTY_FIX32, static_cast<TW_UINT32>(options.resolution));
    }
    // Native transfer is requested because transfer() fetches the image as a DIB handle.
    setOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE);
    TW_USERINTERFACE ui{TW_BOOL(options.showUI ? 1 : 0), 0, owner};
    if (dsm(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
        Close();
        return 0;
    }
    enabled_ = true;
    if (options.showUI && owner)
        EnableWindow(owner, FALSE);
    return 1;
}

void ScanSession::transfer() {
    TW_HANDLE dib = nullptr;
    TW_UINT16 rc = dsm(&source_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    TW_PENDINGXFERS pending{0, 0};
    if (rc == TWRC_XFERDONE && dib) {
        dsm(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        // After the send the handle is not touched here again; with no owner window left to
        // receive it, it is freed.
        if (owner_ && IsWindow(owner_))
            SendMessageA(owner_, kMsgScanImage, reinterpret_cast<WPARAM>(dib), 0);
        else
            GlobalFree(dib);
    } else {
        if (dib)
            GlobalFree(dib);
        // A failed or cancelled transfer discards the images still waiting, but the session stays
        // open.
        dsm(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        if (owner_ && IsWindow(owner_))
            SendMessageA(owner_, kMsgScanFailed, 0, 0);
    }
}

// Returns 1 when the source has used the message, so the caller should not dispatch it too, and 0
// when it is the caller's to handle.
int ScanSession::ProcessEvent(const MSG* message) {
    if (!open_ || !message)
        return 0;
    TW_EVENT event{const_cast<MSG*>(message), MSG_NULL};
    if (dsm(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT)
        return 0;
    if (event.TWMessage == MSG_XFERREADY) {
        transfer();
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
        // Closing first re-enables the owner before its top window comes forward. The end message
        // goes last, since its receiver may start a new session in this same object.
        Close();
        if (owner_ && IsWindow(owner_)) {
            if (HWND top = GetAncestor(owner_, GA_ROOT))
                SetForegroundWindow(top);
        }
        ended();
    }
    return 1;
}

void ScanSession::NoteWritten(const char* path) {
    if (path && *path)
        lastWritten_ = path;
}

// The path goes by a synchronous send from a copy held for the call, so the
// receiver never reads a text that is gone, even when it starts a new session.
void ScanSession::ended() {
    std::string last;
    last.swap(lastWritten_);
    if (owner_ && IsWindow(owner_))
        SendMessageA(owner_, kMsgScanEnded, 0, last.empty() ? 0 : reinterpret_cast<LPARAM>(last.c_str()));
}

// Works in the reverse order of Start and clears each flag as it goes, so a second call does
// nothing. The owner is enabled again only if the source's window was asked for, matching Start.
void ScanSession::Close() {
    if (enabled_) {
        TW_USERINTERFACE ui{255, 0, owner_};
        dsm(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        enabled_ = false;
        if (showUI_ && owner_ && IsWindow(owner_))
            EnableWindow(owner_, TRUE);
    }
    if (open_) {
        dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
        open_ = false;
    }
    if (managerOpen_) {
        HWND parent = owner_;
        dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
        managerOpen_ = false;
    }
}

ScanSession& CurrentScan() {
    static ScanSession session;
    return session;
}

}  // namespace browser
