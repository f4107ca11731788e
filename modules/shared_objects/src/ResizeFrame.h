// SOBJResizeFM (object 5): the sizing grip in the main window's bottom-right
// corner and the resizing interaction of the borderless main window: a
// rubber-band frame drawn on the screen while the user drags an edge, clamped
// to the minimum window size of object 17 and the system's maximum tracking
// size, applied to the main window when the button is released.
#pragma once

#include "AutoHide.h"
#include "GView.h"

// IFM_RESIZEFRAME sub-codes.
inline constexpr unsigned int RFS_BEGIN = 0;
inline constexpr unsigned int RFS_TRACK = 1;
inline constexpr unsigned int RFS_END = 2;
inline constexpr unsigned int RFS_TRACKING = 3;
inline constexpr unsigned int RFS_SHOW = 4;

class SOBJResizeFM : public SharedObj {
public:
    SOBJResizeFM();
    ~SOBJResizeFM() override;
    long GetRegID() override;
    void FinishLoad() override;

    void BeginResize(POINT point, long edge);
    // fromBegin: the drag outran the delay, so the frame follows the cursor
    // from the point the begin was asked at rather than from where it is now.
    void BeginTrack(bool fromBegin = false);
    void Track(int x, int y);
    void EndTrack(bool apply);
    bool Tracking() const { return m_nEdge != 0; }
    bool BeginDue() const { return m_bBeginDue; }

    HWND GripWnd() const { return m_hGripWnd; }
    HWND ButtonWnd() const { return m_ButtonView.m_hWnd; }
    const RECT& TrackedRect() const { return m_rTrack; }

    static constexpr int kGripWidth = 23;
    static constexpr int kGripHeight = 18;
    static constexpr int kFrameWidth = 3;
    static constexpr UINT_PTR kBeginTimer = 200;
    static constexpr UINT kBeginDelay = 20;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    void ReLayout(const MSG* sizeRecord);
    void DrawRect(bool move);
    void DoSkinChange();
    HRGN Ring(const RECT& rect);

    HWND m_hGripWnd = nullptr;
    GView m_GripView;
    GView m_ButtonView;
    int m_nEnding = 0;
    RECT m_rTrack = {};
    RECT m_rDrawn = {};
    RECT m_rClip = {};
    SIZE m_MaxSize = {};
    POINT m_LastPoint = {};
    long m_nEdge = 0;
    long m_nPendingEdge = 0;
    bool m_bBeginDue = false;  // the begin timer runs
    POINT m_BeginPoint = {};   // where the begin was asked, screen coordinates
    HBRUSH m_hBrush = nullptr;
    HBITMAP m_hPattern = nullptr;
    SkinMessageObj* m_pSkinRelay = nullptr;
};
