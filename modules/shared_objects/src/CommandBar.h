// SOBJCommandBar (object 4): the row of picture buttons under the title bar.
// Buttons (CommandBarObj) are registered by the code that owns them, each for
// one module's bar; when a module becomes current the bar shows its buttons in
// the order "CommandBar.xml" gives (registration order for the rest), centred
// in the row band. Every message of the bar's windows goes to listeners first.
#pragma once

#include <string>
#include <vector>

#include "AutoHide.h"
#include "GView.h"

#include <cstdint>

// The key of a button: three 32-bit values, as every sender lays it out.
namespace msxml {
class DOMNode;
}

struct Cmd_Data {
    int32_t nOwnerID;
    int32_t nModuleID;
    int32_t nCmdID;
};
static_assert(sizeof(Cmd_Data) == 12);

struct CmdMsg {
    MSG* pMsg;
    SharedObj* pSObj;
};

// IFM_CMDBAR sub-codes used by name.
inline constexpr unsigned int CBS_REGISTERKEY = 0;
inline constexpr unsigned int CBS_CLICK = 8;
inline constexpr unsigned int CBS_PICTURE = 9;
inline constexpr unsigned int CBS_SETSTATE = 10;
inline constexpr unsigned int CBS_GETKEY = 13;
inline constexpr unsigned int CBS_CAPTION = 15;
inline constexpr unsigned int CBS_SETTIP = 19;
inline constexpr unsigned int CBS_GETTIP = 20;
inline constexpr unsigned int CBS_LISTEN = 26;
inline constexpr unsigned int CBS_UNLISTEN = 27;
inline constexpr unsigned int CBS_FILTER = 28;
inline constexpr unsigned int CBS_MASK = 31;
inline constexpr unsigned int CBS_FORE = 32;
inline constexpr unsigned int CBS_PRESS = 33;
inline constexpr unsigned int CBS_PLATEMASK = 35;
inline constexpr unsigned int CBS_PLATEFORE = 36;
// A listener's answer that consumes the message.
inline constexpr long CBR_CONSUMED = 2;

class CommandBarObj : public SharedObj {
public:
    explicit CommandBarObj(const Cmd_Data& key);
    ~CommandBarObj() override;

    static CommandBarObj* activeObj;

    Cmd_Data m_Key;
    unsigned char m_nState = 0;
    HGLOBAL m_hImage = nullptr;
    char m_szText[260] = {};
    HGLOBAL m_hMask[4][3] = {};
    HGLOBAL m_hFore[4][3] = {};
    HGLOBAL m_hBackMask[4][3] = {};
    HGLOBAL m_hBackFore = nullptr;
    char m_szTip[260] = {};
    long m_nGap = 0;
    long m_bShow = 1;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    Module* Owner();
    long AskOwner(unsigned int subCode, long value);
    HGLOBAL Picture(HGLOBAL (&table)[4][3], unsigned int subCode, long keyPointer);
    void ForgetPictures();
};

class SOBJCommandBar : public AutoHideObj {
public:
    SOBJCommandBar();
    ~SOBJCommandBar() override;
    long GetRegID() override;
    void FinishLoad() override;
    HWND GetWnd() override { return m_hWnd; }
    int GetHeight();

    CommandBarObj* FindSharedObj(Cmd_Data key);
    long FilterMsg(CmdMsg* message, long flag);
    void Refreshutton(CommandBarObj* button);
    // The button windows of the current row, left to right (shown or not).
    std::vector<HWND> RowWindows();
    // The buttons' order read from "CommandBar.xml".
    const std::vector<Cmd_Data>& SortInfo() const { return m_SortInfo; }

    static constexpr const char* kOrderFile = "CommandBar.xml";
    static constexpr int kEdgeReach = 6;

    HWND m_hWnd = nullptr;
    GView m_View;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
    void SwitchModule(Module* previous, Module* next) override;

private:
    struct WndRecord {
        HWND wnd;
        CommandBarObj* button;
    };
    struct RowEntry {
        WndRecord* record;
        long shown;
    };

    void InitSortInfo();
    static std::string GetNodeAttribStr(const msxml::DOMNode& node, const char* name);
    void ReLayout();
    long RegisterSObj(CommandBarObj* button);
    long UnregisterSObj(CommandBarObj* button);
    void HideAll();
    void ShowObject(CommandBarObj* button);
    void ReArrangeButton();
    long ShowMe(CommandBarObj* button);
    long HideObject(CommandBarObj* button);
    void SetButtonWnd(CommandBarObj* button, HWND wnd);
    WndRecord* RecordOf(CommandBarObj* button);
    long RowIndexOf(WndRecord* record);
    static RECT BarRect(HWND wnd);
    void MoveBy(HWND wnd, int dx);

    std::vector<WndRecord*> m_WndList;
    std::vector<CommandBarObj*> m_Buttons;
    std::vector<RowEntry*> m_Row;
    std::vector<Cmd_Data> m_SortInfo;
    std::vector<SharedObj*> m_Listeners;
    SkinMessageObj* m_pSkinRelay = nullptr;
};
