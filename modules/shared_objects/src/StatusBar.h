// SOBJStatusBar (object 3): the skinned strip along the bottom of the main
// window with one line of text (message 1 sets it, 2 clears it; the host's
// string 101 shows while none is set). Presses near the window's edges go on
// to the main window, so that the frame can be dragged there.
#pragma once

#include "AutoHide.h"
#include "GView.h"

class SOBJStatusBar : public AutoHideObj, public GView, public BarPicture {
public:
    SOBJStatusBar();
    ~SOBJStatusBar() override;
    long GetRegID() override;
    void FinishLoad() override;
    HWND GetWnd() override { return m_hWnd; }
    int GetHeight();
    const char* GetText() const { return m_szText; }

    HWND BarWnd() override { return m_hWnd; }
    GView* BarView() override { return this; }

    static constexpr const char* kClassName = "LH5TRY_STATUSBAR";
    static constexpr int kTextSize = 260;
    // How close to the main window's edges a press is handed to the main window.
    static constexpr int kEdgeReach = 6;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    friend LRESULT CALLBACK WndStatusBarProc(HWND, UINT, WPARAM, LPARAM);
    void ReLayout();
    void Paint(HWND hwnd);

    char m_szText[kTextSize] = {};
    SkinMessageObj* m_pSkinRelay = nullptr;
};

// Copies at most size - 1 bytes of the text, cut at a whole character.
void CopyText(char* buffer, size_t size, const char* text);
// Sends a mouse message to the main window, with the point in its client
// coordinates, when the point lies near the edges the mask names.
enum EdgeMask { EdgeLeft = 1, EdgeRight = 2, EdgeBottom = 4, EdgeTop = 8 };
bool HandToMainWindow(HWND from, UINT message, WPARAM wParam, LPARAM lParam, int edges, int reach);
