// The auto-hiding bars: AutoHideObj keeps a bar's state (2 hidden, 3 pinned,
// 4 auto-hiding and hidden, 5 auto-hiding and shown) and its show and keep
// zones in the main window's client coordinates; SOBJAutoHide (object 7)
// watches the main window's messages, tells each auto-hiding bar when the
// cursor enters or leaves it and re-places the bars when the main window is
// resized. SkinMessageObj relays the host's skin-style notice to a bar.
#pragma once

#include "director/IArray.h"
#include "director/SharedObj.h"
#include "win32/user.h"

// Sub-codes of IFM_AUTOHIDE and IFM_AUTOHIDESTATE.
inline constexpr unsigned int AHS_SUBSCRIBE = 1;
inline constexpr unsigned int AHS_UNSUBSCRIBE = 2;
inline constexpr unsigned int AHS_NOTHING = 3;
inline constexpr unsigned int AHS_GETZONES = 4;
inline constexpr unsigned int AHS_ISSHOWN = 5;
inline constexpr unsigned int AHS_CURSOR = 6;
inline constexpr unsigned int AHS_NOTADDED = 7;
inline constexpr unsigned int AHS_NOTREMOVED = 8;
inline constexpr unsigned int AHS_SETSTATE = 1;
inline constexpr unsigned int AHS_GETSTATE = 2;

enum AutoHideState : long { AH_HIDDEN = 2, AH_PINNED = 3, AH_AUTO_HIDDEN = 4, AH_AUTO_SHOWN = 5 };

class AutoHideObj : public SharedObj {
public:
    AutoHideObj() = default;
    ~AutoHideObj() override;
    virtual HWND GetWnd() { return nullptr; }

    void SetAHState(long state);
    long GetAHState() const { return m_nState; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
    // Bars call it first in their destructor, while their window still answers.
    void EndAutoHide();

    RECT m_rShowZone = {};
    RECT m_rKeepZone = {};
    long m_nState = AH_HIDDEN;
};

class SOBJAutoHide : public SharedObj {
public:
    SOBJAutoHide() = default;
    ~SOBJAutoHide() override;
    long GetRegID() override;
    void FinishLoad() override;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    void Track();

    IArray m_Bars;  // SharedObj*, by pointer value, each once
    bool m_bSubscribed = false;
};

class SkinMessageObj : public SharedObj {
public:
    explicit SkinMessageObj(SharedObj* bar);
    ~SkinMessageObj() override;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    SharedObj* m_pBar;
};

// The host's notice that the skin style changed: WM_USER + 1, wParam 1, lParam 2.
inline constexpr UINT kSkinStyleNotice = WM_USER + 1;

// The work-area margins the bars keep free: title and command bar at the top,
// status bar at the bottom, whether shown or not.
void AnalyseWorkBnd();
