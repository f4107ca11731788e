/*
 * Moves bars between hidden, pinned and auto-hiding states and lets the cursor flip the
 * auto-hiding ones. A bar entering an auto-hiding state sends itself to the registered auto-hide
 * object, which keeps it in a sorted list. Window messages then make that object compare the
 * cursor with each listed bar's zones and send AHS_CURSOR back, which the bar turns into a state
 * change through SetAHState. The list holds plain pointers, so a bar has to leave it before it is
 * destroyed.
 */
#include "AutoHide.h"

#include "HostAccess.h"

using namespace commons;

namespace {

// Orders by address as integers, since < on unrelated pointers has no specified result. The
// three-way answer avoids returning a difference that might not fit a long: 0x1000 against 0x2000
// gives -1. Adding and removing must use this same order.
long comparePointers(void* item, void* key) {
    auto a = reinterpret_cast<uintptr_t>(item), b = reinterpret_cast<uintptr_t>(key);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Crossing the border of these two states is what subscribes or unsubscribes a bar; moving between
// them does neither.
bool autoHiding(long state) { return state == AH_AUTO_HIDDEN || state == AH_AUTO_SHOWN; }
bool shown(long state) { return state == AH_PINNED || state == AH_AUTO_SHOWN; }

}  // namespace

// Margins depend on which objects exist, not on their state. If HostMetric returns the 25 and 45
// passed for title and command bar, top is 70; left and right stay 0.
void AnalyseWorkBnd() {
    if (!g_IDirector)
        return;
    RECT margins = {};
    if (HasSharedObj(SOBJID_TITLEBAR))
        margins.top += HostMetric(kMetricTitleHeight, 25);
    if (HasSharedObj(SOBJID_COMMANDBAR))
        margins.top += HostMetric(kMetricCommandHeight, 45);
    if (HasSharedObj(SOBJID_STATUSBAR))
        margins.bottom += HostMetric(kMetricStatusHeight, 25);
    g_IDirector->SetWorkWndBnd(&margins);
}

// By now the derived part is gone and GetWnd would answer with the base's null. If the bar already
// called EndAutoHide, this call finds AH_HIDDEN and sends nothing.
AutoHideObj::~AutoHideObj() { EndAutoHide(); }

// Unlike SetAHState, it leaves the window alone and asks for no new layout.
void AutoHideObj::EndAutoHide() {
    if (autoHiding(m_nState))
        InterfaceOBJ(SOBJID_AUTOHIDE, IFM_AUTOHIDE, AHS_UNSUBSCRIBE, AsLong(this), 0);
    m_nState = AH_HIDDEN;
}

// From 3 to 4 the bar subscribes and its window hides; from 4 to 5 it stays subscribed and the
// window shows. Without a window only the subscription and the stored state change.
void AutoHideObj::SetAHState(long state) {
    bool wasAuto = autoHiding(m_nState), willAuto = autoHiding(state);
    if (wasAuto && (state == AH_HIDDEN || state == AH_PINNED))
        InterfaceOBJ(SOBJID_AUTOHIDE, IFM_AUTOHIDE, AHS_UNSUBSCRIBE, AsLong(this), 0);
    else if (willAuto && (m_nState == AH_HIDDEN || m_nState == AH_PINNED))
        InterfaceOBJ(SOBJID_AUTOHIDE, IFM_AUTOHIDE, AHS_SUBSCRIBE, AsLong(this), 0);
    HWND wnd = GetWnd();
    if (wnd) {
        if ((state == AH_HIDDEN || state == AH_AUTO_HIDDEN) && shown(m_nState))
            ShowWindow(wnd, SW_HIDE);
        else if (shown(state) && (m_nState == AH_HIDDEN || m_nState == AH_AUTO_HIDDEN))
            ShowWindow(wnd, SW_SHOW);
    }
    // Stored before the relayout below, so handlers that ask for the state get the new one.
    m_nState = state;
    if (wnd) {
        AnalyseWorkBnd();
        Interface(IFM_RELAYOUT, 0, 0, 0);
    }
}

long AutoHideObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == IFM_AUTOHIDE) {
        switch (subCode) {
        case AHS_GETZONES:
            // Either pointer may be null, so a caller can ask for one zone alone.
            if (auto* show = FromLong<RECT>(param1))
                *show = m_rShowZone;
            if (auto* keep = FromLong<RECT>(param2))
                *keep = m_rKeepZone;
            return 0;
        case AHS_ISSHOWN:
            return shown(m_nState) ? 1 : 0;
        case AHS_CURSOR:
            Interface(IFM_AUTOHIDESTATE, AHS_SETSTATE, param1 ? AH_AUTO_SHOWN : AH_AUTO_HIDDEN, 0);
            return 0;
        default:
            return IFR_NOTHANDLED;
        }
    }
    if (message == IFM_AUTOHIDESTATE) {
        if (subCode == AHS_SETSTATE) {
            SetAHState(param1);
            // The state has been set all the same; the return value does not report it.
            return IFR_NOTHANDLED;
        }
        if (subCode == AHS_GETSTATE)
            return m_nState;
    }
    return SharedObj::InterfaceSelf(message, subCode, param1, param2);
}

SOBJAutoHide::~SOBJAutoHide() {
    if (m_bSubscribed)
        UnsubscribeWndMsg(this);
}

long SOBJAutoHide::GetRegID() { return SOBJID_AUTOHIDE; }

void SOBJAutoHide::FinishLoad() {
    // A repeated call does not subscribe twice, while a failed attempt can be tried again.
    if (!m_bSubscribed)
        m_bSubscribed = SubscribeWndMsg(this) != IFR_NOTHANDLED;
}

long SOBJAutoHide::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == IFM_AUTOHIDE) {
        auto* bar = FromLong<SharedObj>(param1);
        switch (subCode) {
        case AHS_SUBSCRIBE: {
            bool added = false;
            if (bar) {
                StLockIArray lock(&m_Bars);
                long position = 0;
                // On a miss, position is where the bar belongs, so inserting there keeps the list
                // sorted and free of duplicates.
                if (!m_Bars.BSearch(bar, comparePointers, &position))
                    added = m_Bars.AddItemAt(position, bar) != 0;
            }
            // Sent once the lock's scope has ended, so the bar's handler runs without this lock
            // held.
            if (!added && bar)
                bar->Interface(IFM_AUTOHIDE, AHS_NOTADDED, 0, 0);
            return IFR_NOTHANDLED;
        }
        case AHS_UNSUBSCRIBE: {
            bool removed = false;
            if (bar) {
                StLockIArray lock(&m_Bars);
                long position = 0;
                if (m_Bars.BSearch(bar, comparePointers, &position))
                    removed = m_Bars.RemoveItemAt(position) != 0;
            }
            if (!removed && bar)
                bar->Interface(IFM_AUTOHIDE, AHS_NOTREMOVED, 0, 0);
            return IFR_NOTHANDLED;
        }
        case AHS_NOTHING:
            return 0;
        default:
            return IFR_NOTHANDLED;
        }
    }
    if (message == IFM_WNDMSG && subCode == WNDMSG_DELIVER) {
        auto* record = FromLong<MSG>(param2);
        if (param1 == 1 && record && record->message == WM_SIZE) {
            for (long id : {SOBJID_TITLEBAR, SOBJID_MENUBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR, SOBJID_RESIZEFM})
                InterfaceOBJ(id, IFM_RELAYOUT, 0, 0, AsLong(record));
        } else {
            Track();
        }
        return 0;
    }
    return IFR_NOTHANDLED;
}

void SOBJAutoHide::Track() {
    HWND main = MainWnd();
    // While a window of this thread holds the mouse capture, as during a drag, no bar changes.
    if (!main || !IsWindow(main) || GetCapture())
        return;
    // Null when the active window belongs to another thread or program.
    bool active = GetActiveWindow() != nullptr;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(main, &cursor);
    // The AHS_CURSOR calls below move a bar between 4 and 5, for which SetAHState leaves the list
    // as it is.
    IArrayIter iter(&m_Bars);
    for (void* item = nullptr; iter.Next(&item);) {
        auto* bar = static_cast<SharedObj*>(item);
        RECT show = {}, keep = {};
        bar->Interface(IFM_AUTOHIDE, AHS_GETZONES, AsLong(&show), AsLong(&keep));
        if (bar->Interface(IFM_AUTOHIDE, AHS_ISSHOWN, 0, 0) == 1) {
            // A shown bar is tested against its keep zone, a hidden one against its show zone, so
            // the two can differ in size. Losing activation hides the bar even under the cursor.
            // An empty zone contains no point.
            if (!PtInRect(&keep, cursor) || !active)
                bar->Interface(IFM_AUTOHIDE, AHS_CURSOR, 0, 0);
        } else if (active && PtInRect(&show, cursor)) {
            bar->Interface(IFM_AUTOHIDE, AHS_CURSOR, 1, 0);
        }
    }
}

// The bar is only borrowed and has to outlive this object, which stays subscribed until its
// destructor.
SkinMessageObj::SkinMessageObj(SharedObj* bar) : m_pBar(bar) { SubscribeWndMsg(this); }

SkinMessageObj::~SkinMessageObj() { UnsubscribeWndMsg(this); }

long SkinMessageObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    auto* record = FromLong<MSG>(param2);
    if (message == IFM_WNDMSG && subCode == WNDMSG_DELIVER && param1 == 1 && record &&
        record->message == kSkinStyleNotice && record->wParam == 1 && record->lParam == 2 && m_pBar)
        m_pBar->Interface(IFM_SKINCHANGE, 0, 0, 0);
    return 0;
}
