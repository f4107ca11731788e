// SOBJMenuBar (object 1): the row of menu titles inside the title bar. Modules
// describe their commands as Menu_Data items; the bar keeps them, builds one
// drop-down per (module, menu) at module switches, shows only the current
// module's titles, asks the owners for captions, titles and states, opens the
// drop-downs through the skinned-UI library and hands a chosen command back
// to its owner. It also opens the help files and takes Alt + letter.
#pragma once

#include <cstdint>
#include <vector>

#include "AutoHide.h"
#include "GView.h"
#include "commons/SharedObjectIds.h"
#include "win32/menu.h"

struct Menu_Data {
    int32_t nOwnerID;
    int32_t nModuleID;
    int32_t nCmdID;
    uint16_t nMenuID;
    uint16_t nGroup;
    uint16_t nOrder;
    uint16_t reserved;
    int32_t bSubMenu;
    int32_t bInSubMenu;
    int32_t nParentOwnerID;
    int32_t nParentModuleID;
    int32_t nParentCmdID;
};
static_assert(sizeof(Menu_Data) == 40);

// A module number that stands for every module.
inline constexpr int32_t kEveryModule = 32567;
// Item states.
inline constexpr long MIS_ENABLED = 0, MIS_CHECKED = 1, MIS_GRAYED = 2;

class MenuItemObj : public SharedObj {
public:
    explicit MenuItemObj(const Menu_Data& data);
    const Menu_Data& Data() const { return m_Data; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    Module* Owner();
    long m_nState = MIS_ENABLED;
    Menu_Data m_Data;
};

// Relays the main window's messages the menu bar needs (activation, the
// keyboard menu) to the menu bar window.
class MessageSharedObj : public SharedObj {
public:
    HWND m_hWnd = nullptr;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
};

class SOBJMenuBar : public AutoHideObj {
public:
    SOBJMenuBar();
    ~SOBJMenuBar() override;
    long GetRegID() override { return SOBJID_MENUBAR; }
    void FinishLoad() override;
    HWND GetWnd() override { return m_hWnd; }
    int GetHeight();
    int GetLength();

    struct MenuItems {
        MenuItemObj* item;
        HWND wnd;
        HMENU menu;
        UINT entry;
    };

    // Title windows of the current module, left to right.
    std::vector<HWND> TitleWindows();
    HMENU OpenMenu() const { return m_hOpenMenu; }

    // Window longs of a title button (pointer-sized slots).
    static constexpr int kTitleText = 0;
    static constexpr int kTitleLook = sizeof(LONG_PTR);
    static constexpr int kTitleMenu = 2 * sizeof(LONG_PTR);
    static constexpr int kTitleAccel = 3 * sizeof(LONG_PTR);
    static constexpr int kTitleObject = 4 * sizeof(LONG_PTR);
    static constexpr int kTitleExtra = 5 * sizeof(LONG_PTR);

    HWND m_hWnd = nullptr;
    GView m_View;
    MessageSharedObj m_MsgObj;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
    void SwitchModule(Module* previous, Module* next) override;

private:
    friend LRESULT CALLBACK WndMenuBarProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK WndMIBProc(HWND, UINT, WPARAM, LPARAM);
    void ReLayout();
    long AddItem(MenuItemObj* item);
    long AddToMenu(MenuItems* record);
    long AddToSubMenu(MenuItems* record);
    long PlaceEntry(MenuItems* record, HMENU menu, bool menuExisted);
    void ApplyState(MenuItems* record, long state);
    long RemoveRecord(size_t index);
    long RemoveItemByID(const Menu_Data& key);
    void RemoveAllItem();
    void RemoveAllMenu();
    void SetMenuVisibility(const Menu_Data& key, bool show);
    MenuItems* FindTitle(const Menu_Data& data);
    long FindItem(const Menu_Data& key);
    long DoMenuClick(UINT entry);
    long AccelerateKeyDown(char letter);
    void RefreshOpenMenu();
    void RefreshSubMenu(HWND subWnd);
    void ClearMenuState();
    HWND TitleUnderPointer();
    HWND GetFirstMenuWnd(long module);

    std::vector<MenuItems*> m_Items;  // in item order
    std::vector<MenuItems*> m_Menus;  // titles, by module, menu, group, order, owner
    long m_nAccelMenu = -1;
    SkinMessageObj* m_pSkinRelay = nullptr;
    HMENU m_hOpenMenu = nullptr;
};
