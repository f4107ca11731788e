// SOBJTitleBar (object 2): the skinned strip across the top of the borderless
// main window. It draws the skin background and the product's title picture,
// holds the minimise, maximise/restore and close buttons, lets the window be
// dragged by it and double-clicked to maximise or restore, hosts the menu
// bar, and keeps a title text for modules (messages 1 and 2).
#pragma once

#include "AutoHide.h"
#include "GView.h"

class SOBJTitleBar : public AutoHideObj, public GView, public BarPicture {
public:
    SOBJTitleBar();
    ~SOBJTitleBar() override;
    long GetRegID() override;
    void FinishLoad() override;
    HWND GetWnd() override { return m_hWnd; }
    int GetHeight();

    HWND BarWnd() override { return m_hWnd; }
    GView* BarView() override { return this; }

    // The menu bar's length: the first call for the current module's group
    // keeps the title picture right of the menus.
    void SetTitleLength(long length);
    void DealAsDragMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void ButtonNotifier(GButton* button, GBSTATE previous, GBSTATE current);

    // Where the title picture is drawn now (x of its left edge).
    int TitlePictureX();

    HWND m_hDragWnd = nullptr;
    HWND m_hButtonPane = nullptr;
    HWND m_hMinWnd = nullptr, m_hOrgWnd = nullptr, m_hCloseWnd = nullptr, m_hFullWnd = nullptr;
    GView m_PaneView;
    GView m_ButtonViews[12];
    HGLOBAL m_hBackColor = nullptr, m_hBackColorMask = nullptr;
    GButton m_MinBtn, m_OrgBtn, m_CloseBtn, m_FullBtn;

    static constexpr int kTextSize = 260;
    static constexpr int kPaneWidth = 60;
    static constexpr int kPaneHeight = 18;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    friend LRESULT CALLBACK WndTitleBarProc(HWND, UINT, WPARAM, LPARAM);
    void ReLayout();
    // Shows the maximise or the restore button, whichever fits the main window's state now.
    void ShowStateButton();
    // Raises the main window's least width so that the window buttons never cover the title picture.
    void KeepButtonsClearOfTitle();
    void DoSkinChange();
    void LoadButtonViews();
    void Paint(HWND hwnd);
    void Repaint();

    char m_szTitle[kTextSize] = {};
    SkinMessageObj* m_pSkinRelay = nullptr;
};
