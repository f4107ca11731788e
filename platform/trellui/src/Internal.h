// Objects behind the library's windows: skins, screens, controls and their parts.
#pragma once

#include "Layout.h"
#include "Pixmap.h"
#include "trellui/Trellui.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trl {

struct Skin {
    std::string layoutPath, imagePath;
    // The current layout; earlier ones stay alive for the screens made from them.
    Layout* layout = nullptr;
    std::vector<std::unique_ptr<Layout>> layouts;
    std::map<std::string, std::vector<uint8_t>> files;  // entries of the image file
    std::map<std::string, Pixmap> decoded;
    std::vector<TrlEventRow> rows;

    // The decoded image of an entry (looked up without regard to case); null when absent or unreadable.
    const Pixmap* image(const std::string& name);
};

struct Screen;
struct Control;

struct ScrollState {
    int min = 0, max = 100, pos = 0, page = 0;
    int line = 1;  // the arrows' step
    bool tracking = false, proportional = false;
    bool vertical = true;
    int thumbLength = 16;
    Control* track = nullptr;
    Control* thumb = nullptr;
    Control* dec = nullptr;
    Control* inc = nullptr;
};

struct ComboState {
    std::vector<std::string> items;
    int selection = -1;
    int hot = -1;
    int top = 0;
    int itemHeight = 0;  // 0: font height + 4
    COLORREF highlight = 0xFF6058, listBack = 0xFFFFFF;
    int style = 0, mode = 0, marginLeft = 2, marginRight = 2, dropWidth = 0, indent = 3;
    LOGFONTA font{};
    bool hasFont = false;
    bool open = false;
    Control* edit = nullptr;
    Control* toggle = nullptr;
    Control* list = nullptr;
};

// The text, caret, selection and limit live in the edit window itself.
struct EditState {
    DWORD style = 0;
    bool hasBack = false;
    COLORREF back = 0xFFFFFF;
};

enum class Part { Whole, ScrollTrack, ScrollThumb, ScrollDec, ScrollInc, ComboEdit, ComboToggle, ComboList, Inner };

struct Control {
    Screen* screen = nullptr;
    std::string name;
    int kind = TRL_BUTTON;
    Part part = Part::Whole;
    Control* owner = nullptr;  // the control a part belongs to
    HWND hwnd = nullptr;
    HWND inner = nullptr;      // edit window or custom host
    RECT layoutRect{};
    std::string caption;
    ControlDef def;
    HGLOBAL images[SlotCount] = {};
    Margins slice[SlotCount];
    COLORREF captionColours[SlotCount] = {CLR_INVALID, CLR_INVALID, CLR_INVALID,
                                          CLR_INVALID, CLR_INVALID, CLR_INVALID};
    int format = -1, captionStyle = 0, forcedState = -1;
    LOGFONTA font{};
    HFONT hfont = nullptr;
    bool checked = false, hover = false, pressed = false, tracking = false;
    int group = 0;  // radio group number; 0: none
    int tabOrder = 0;
    std::shared_ptr<ScrollState> scroll;
    std::shared_ptr<ComboState> combo;
    std::shared_ptr<EditState> edit;
    int dragOffset = 0;

    ~Control();
    HFONT currentFont();
    void invalidate();
};

struct DialogFrame {
    std::string name;
    HWND hwnd = nullptr;
    int result = 0;
    bool ended = false;
};

struct Screen {
    std::string name;
    HWND hwnd = nullptr;
    Skin* skin = nullptr;
    const ScreenDef* def = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    HGLOBAL background = nullptr;  // the caller's
    TrlScreenHook hook = nullptr;
    void* hookContext = nullptr;
    bool drag = false, resize = false, hasDragRect = false;
    RECT dragRect{};
    int flag112 = 0, flag122 = 1;
    bool main = false, shownOnce = false, editing = false, destroying = false;
    int nextGroup = 1;
    // Dragging or resizing in progress.
    int moveMode = 0;  // 1 drag, 2 resize
    POINT moveStart{};
    RECT moveRect{};
    LOGFONTA font{};

    Control* find(const std::string& name);
    Control* byWindow(HWND h);
};

// Registry of live objects.
Screen* screenOf(HWND screenWindow);
Control* controlOf(HWND controlWindow);
Control* findControl(HWND screenWindow, const char* name);

// Skins and fonts.
Skin* currentSkin();
Skin* skinForLayout(const char* layoutPath);
LOGFONTA defaultFont();
LOGFONTA resolveFont(const FontSpec& spec, const LOGFONTA& base);

// Notices: event table first, then the host window.
LRESULT notify(Screen* s, const std::string& control, UINT code, WPARAM w, LPARAM l);
bool pointerNoticesReady();

// Screens.
HWND createScreen(Skin* skin, const ScreenDef* def, HWND parent, DWORD style, int x, int y, int w, int h, bool main);
void registerClasses();
void moveFocus(Screen* s, Control* from, int step);
void clickDefault(Screen* s, bool cancel);
void renderBackground(Screen* s, Pixmap& out, int originX, int originY);

// Controls.
Control* createControl(Screen* s, const ControlDef& def, Part part, Control* owner, HWND parent, const RECT& r,
                       DWORD extraStyle);
void buildControl(Screen* s, const ControlDef& def, DWORD style);
void renderControlOwn(Control* c, Pixmap& out, int originX, int originY);
void renderUnder(Control* c, Pixmap& out);
void blitPixmap(HDC dc, const Pixmap& p, int x, int y);
HGLOBAL dibFromPixmap(const Pixmap& p);
HGLOBAL dib24FromPixmap(const Pixmap& p);
std::optional<Pixmap> pixmapFromDib(HGLOBAL dib);
HGLOBAL copyDib(HGLOBAL dib);
void setChecked(Control* c, bool on);
void drawCaption(Control* c, HDC dc, const RECT& r, COLORREF colour);
int visualState(Control* c);

// Scroll bars.
void buildScroll(Screen* s, const ControlDef& def, DWORD style);
void layoutThumb(ScrollState& st);
void scrollSet(ScrollState& st, int pos, bool notifyUser, bool finished);
LRESULT scrollMouse(Control* c, UINT msg, WPARAM w, LPARAM l);

// Edits.
void registerEditClass();
HWND createEditWindow(Control* c, HWND parent, const RECT& r, const std::string& text = std::string());
void editSetText(Control* c, const std::string& text);
std::string editGetText(Control* c);
// Hands a changed EditState::style to the edit window.
void editApplyStyle(Control* c);
LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM w, LPARAM l);

// Combos.
void buildCombo(Screen* s, const ControlDef& def, DWORD style);
void comboOpen(Control* combo);
void comboClose(Control* combo, bool choose);
void comboChoose(Control* combo, int index, bool user);
bool comboKey(Control* combo, UINT vk);
void comboPaintList(Control* list, HDC dc);
LRESULT comboListMouse(Control* list, UINT msg, WPARAM w, LPARAM l);

// Menus.
void registerMenuClass();
void closeAllMenus();

// Modal dialogs.
std::vector<DialogFrame*>& dialogStack();

extern HINSTANCE g_instance;
inline constexpr const char* kScreenClass = "TrlScreen";
inline constexpr const char* kControlClass = "TrlControl";
inline constexpr const char* kEditClass = "TrlEdit";
inline constexpr const char* kPopupClass = "TrlDropList";
inline constexpr const char* kMenuClass = "TrlMenu";

}  // namespace trl
