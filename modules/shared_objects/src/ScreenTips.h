// SOBJScreenTips (object 15): the main window's one tip window. A show
// request (message 1, w = text) shows the tip near the cursor after the show
// delay, it stays for the visible time; a hide request (message 2) hides it,
// and a tip asked for within the reshow time after that shows at once.
#pragma once

#include "director/SharedObj.h"
#include "win32/user.h"

class SOBJScreenTips : public SharedObj {
public:
    SOBJScreenTips() = default;
    long GetRegID() override;
    void FinishLoad() override;

    static constexpr UINT_PTR kTimerId = 1000;
    static constexpr UINT kShowDelay = 1000;
    static constexpr UINT kVisibleTime = 10000;
    static constexpr UINT kReshowTime = 500;
    static constexpr int kTextSize = 260;

    enum Command { Tick = 0, ShowRequest = 1, HideRequest = 2 };
    enum State { Idle = 0, Waiting = 1, Shown = 2, JustHidden = 3 };

    void ProcessCmd(int command, const char* text);
    int GetState() const { return m_nState; }
    HWND GetTipWnd() const { return m_hWnd; }
    const char* GetText() const { return m_szText; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    friend LRESULT CALLBACK WndTipProc(HWND, UINT, WPARAM, LPARAM);
    void StoreText(const char* text);
    void Show();
    void Hide();
    void StartTimer(UINT ms);
    void StopTimer();
    SIZE Measure(HDC dc);
    void Paint(HWND hwnd);

    HWND m_hWnd = nullptr;
    char m_szText[kTextSize] = {};
    int m_nState = Idle;
    bool m_bOwnChange = false;
};
