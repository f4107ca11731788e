// The shell every feature module library repeats, written once and filled in
// with each module's values: the library entry that registers the module,
// the module object AppModule with its framework operations, the hook that
// hears the host main window's messages, the module main window with its skin
// (InitModuleUi, ModuleFrameProc) and the frame's screen slots.
//
// A module library defines one ModuleShellValues and calls AppShellAttach and
// AppShellDetach from its DllMain. Everything module-wide lives in this
// static library, so each module library keeps its own copy.
#pragma once

#include "director/IDirector.h"
#include "director/Module.h"
#include "director/SharedObj.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"
#include "support/SupportVariant.h"
#include "trellui/Trellui.h"
#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

// How the menu bar's state question (IFM_MENU sub 12) is answered for an item.
enum ShellItemState : int {
    kItemStateNotAsked = 0,  // the caller's value stays
    kItemStateWindow = 1,    // the module window answers (2054)
    kItemStateMiniBrowser = 2,  // greyed while the mini browser auto-hides
    kItemStateGreyed = 3,
};

// How an executed menu item (IFM_MENU sub 9) is carried out.
enum ShellItemAction : int {
    kItemActionWindow = 0,       // 2055 to the module window
    kItemActionMiniBrowser = 1,  // show or hide the mini browser
    kItemActionNothing = 2,
};

// One menu item the module announces: its place in the menu bar, its caption
// string, and how its state and execution are handled.
struct ShellMenuItem {
    int16_t topMenu;
    int16_t group;
    int16_t position;
    int captionId;
    int state;
    int action;
};

// The 40-byte record the menu bar keeps per item.
struct ShellMenuRecord {
    int32_t moduleId;
    int32_t ownerId;
    int32_t item;
    int16_t topMenu;
    int16_t group;
    int16_t position;
    char rest[22];
};
static_assert(sizeof(ShellMenuRecord) == 40);

// The module's values.
struct ModuleShellValues {
    long moduleId;
    const char* resLibraryName;  // beside the module library
    const char* skinFolder;      // "UI_Create\\"
    const char* layoutFile;      // skin folder + layout file name
    const char* imageFile;
    SIZE minimum;                // the main window's least size while current
    const ShellMenuItem* items;
    int itemCount;
    int miniBrowserItem;         // the show/hide item
    int miniShownText;           // its caption while the mini browser is shown
    int miniHiddenText;
    int editMenuText;            // captions of top menus 10 and 15
    int viewMenuText;
    int pressOwnButton;          // presses its command-bar button on activation
    int shareGdiplus;            // starts GDI+ and counts it in key 3
    int setDefaultFont;          // passes ResLogFont(0) to the skinned-UI library
    long skinChangeAnswer;       // IFM_SKINCHANGE's answer after the relayout
    long releaseAnswer;          // IFM_SHAREDVALUE's answer for a released item
    const TrlEventRow* events;
    int eventRows;
    const char* mainScreen;      // slot 0's skin screen
    const SkinModuleTables* skinTables;
    int openFilterText;          // the open dialog's filter list without GIF
    int openFilterGifText;       // ... with GIF ("NoGif" 0)
    int keepsUiSettings;        // one UiSettings object from load to unload
    SupportVariant variant;
};

// Module messages, keys and answers the shell uses.
inline constexpr unsigned int IFM_UISTATE = 0x80000009u;
inline constexpr unsigned int IFM_PENDINGFILE = 0x80000008u;
inline constexpr long kKeyHandOver = 0;
inline constexpr long kKeyGdiplusUsers = 3;
inline constexpr long kKeyCommandOwner = 5;
inline constexpr long kMiniBrowserObject = 20;

// Module window messages the shell sends; the frame answers them.
enum : UINT {
    kFrameSkinChanged = 2026,
    kFrameShowMiniBrowser = 2028,
    kFrameHideMiniBrowser = 2029,
    kFrameDropCursor = 2032,
    kFrameOpenFileList = 2033,
    kFrameLeftOffset = 2036,
    kFrameOpenMiniSelection = 2037,
    kFrameItemState = 2054,
    kFrameExecuteItem = 2055,
    kFrameRestoreCurrent = 2058,
    kFrameDockMiniBrowser = 2099,
    kFrameCloseQuery = 2521,
    kFrameRestoreHandOver = 2522,
    kFrameAllowLeave = 2523,
};

class SOBJModuleHook;

class AppModule : public Module {
public:
    AppModule();
    ~AppModule() override;
    long GetRegID() override;
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

    void AnnounceMenuItems();
    void SetMiniAlbumMenuText(int shown);
    HWND Window() const { return window_; }
    SOBJModuleHook* Hook() const { return hook_; }

    // The framework's operations, public for the shell's own callers.
    int AllowActivate(Module* previous) override;
    int AllowDeactivate(Module* next) override;
    void ActivateSelf(Module* previous) override;
    void DeactivateSelf(Module* next) override;
    // What the last DeactivateSelf answered (the mini browser's answer when
    // the browser came next, else the next module's id).
    long LastDeactivateAnswer() const { return lastDeactivate_; }

protected:
    // A module class of its own (RegisterModuleOnce<T>) keeps its window and
    // hook here, so the shell's destructor and test host see them.
    SOBJModuleHook* hook_ = nullptr;
    HWND window_ = nullptr;

private:
    long OnMenu(unsigned int subCode, long w, long l);
    int MiniBrowserShown();

    long lastDeactivate_ = 0;
};

// The numbered files of the host's "TransferFile" section ("0" up to
// "TotalNum" - 1), ending at the first key that is missing: a damaged count
// yields no empty paths.
std::vector<std::string> TransferFilePaths(const char* iniPath);

// Never registered: subscribed at host object 9, it hears the host main
// window's messages for the module.
class SOBJModuleHook : public SharedObj {
public:
    // A module's own reading of the host's "TransferFile" section (the
    // per-user settings file's path); null: the shell's.
    using TransferFileHandler = void (*)(HWND window, const char* iniPath);
    static void SetTransferFileHandler(TransferFileHandler handler);

    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long record) override;

private:
    long OnTransferFile();
    HWND window_ = nullptr;
};

// The module frame's screens: slot 0 is the main screen, slots above 0 are
// dialog screens; the active slot gets the screen messages.
class ModuleFrame {
public:
    static constexpr int kSlots = 16;
    // Makes the screen of `slot` (slot 0: a skin dialog over the main screen).
    static SkinScreen* OpenScreen(int slot, LPARAM parameter);
    static void SetActive(int slot);
    static int ActiveSlot();
    static SkinScreen* Screen(int slot);
    static void SwitchTo(int slot, int flag);
    static void CloseAll();
    // A screen of the module's own kind in place of the plain main screen.
    using ScreenMaker = SkinScreen* (*)(int slot, const char* name);
    static void SetScreenMaker(ScreenMaker maker);
    // With 1 the active screen answers every screen message (2024 to 2523);
    // with 0 (the default) the frame answers the shell's own questions.
    static void SetScreenAnswersMessages(int on);

    static LRESULT OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT RouteScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT OnSkinNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int SendCommand(int slot, int command, WPARAM wParam, LPARAM lParam);

    // The photos the frame was asked to open, in order, with the last-of-batch flag.
    struct Opened {
        std::string path;
        int last;
    };
    static const std::vector<Opened>& OpenedPaths();
    static void ClearOpened();
    static void Open(const char* path, int last);
    // Where the module opens a photo it was asked to open (null: only kept).
    using Opener = void (*)(const char* path, int last);
    static void SetOpener(Opener opener);
    static int HasMainScreen();
};

// The handlers of the skin event table's rows, by kind (each answers what
// the skinned-UI library takes as "handled" unless said).
// default: nothing.
int EventRowDefault(WPARAM wParam, LPARAM lParam);
// command: the command goes to the screen of the slot; the frame's answer.
template <int Slot, int Command>
int EventRowCommand(WPARAM wParam, LPARAM lParam) {
    return ModuleFrame::SendCommand(Slot, Command, wParam, lParam);
}
// notify: the row's code goes to the frame's skin notices; the frame's answer.
template <UINT Code>
int EventRowNotify(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ModuleFrame::OnSkinNotify(nullptr, Code, wParam, lParam));
}
// dialog created (3224): the slot's screen is made for the dialog window in
// lParam and becomes the active one.
template <int Slot>
int EventRowDialogCreated(WPARAM, LPARAM lParam) {
    ModuleFrame::OpenScreen(Slot, lParam);
    ModuleFrame::SwitchTo(Slot, 0);
    return 1;
}
// hint created (3224): as a dialog, and then the hint's own set-up runs on
// the window the library made (its place at the anchor, its size, its shape
// and the pointer hook that closes it).
template <int Slot>
int EventRowHintCreated(WPARAM wParam, LPARAM lParam) {
    EventRowDialogCreated<Slot>(wParam, lParam);
    if (SkinScreen* hint = ModuleFrame::Screen(Slot); hint && hint->IsAlive())
        hint->CreateScreen(nullptr, 0, 0);
    return 1;
}
// dialog destroyed (3026): the main screen is active again; with `CloseQuery`
// the frame first hears 2521.
template <bool CloseQuery = false>
int EventRowDialogDestroyed(WPARAM wParam, LPARAM lParam) {
    if (CloseQuery)
        ModuleFrame::RouteScreenMessage(nullptr, 2521, wParam, lParam);
    ModuleFrame::SwitchTo(0, 0);
    return 1;
}

// screen set-up (3024): a screen's combo boxes take the module's look (their
// style's low byte ORed with the combo's value, 5 for most and 4 for a
// font-size combo; the first colour 0x00FF6058, the second kept; margins 0,
// 0) and its text edit, when it has one, the style 0x8044.
struct ScreenSetupCombo {
    const char* name;
    int lowBits;
};
struct ScreenSetup {
    const ScreenSetupCombo* combos;
    int comboCount;
    const char* edit;  // null: none
};
void SetUpScreenControls(HWND screen, const ScreenSetup& setup);
template <const ScreenSetup& Setup>
int EventRowScreenSetup(WPARAM, LPARAM lParam) {
    SetUpScreenControls(reinterpret_cast<HWND>(lParam), Setup);
    return 1;
}

// The module-wide state (one copy per module library).
const ModuleShellValues& ShellValues();
HINSTANCE ShellInstance();
AppModule* ShellModule();
// 1 when the resource library was found with all seven entries.
int ShellResourcesComplete();
const char* ShellClassName();
const char* ShellTitle();
SIZE ShellMinimumWindow();
int ShellActivating();
void SetForcedSwitch(int on);
int ForcedSwitch();
const char* PendingFile();

// What every module library's shell does alike (the browser's too).
// Shared-object messages of the support library go through the director.
void UseDirectorForSharedObjects();
// Registers a new module of type T unless one with the id is registered; a
// module the director refuses is deleted again.
template <class T>
void RegisterModuleOnce(long id) {
    if (!g_IDirector || g_IDirector->GetModule(id))
        return;
    auto* module = new T;
    if (!module->Register())
        delete module;
}
// Rewrites a host main-window record so that the host answers `result` and
// handles nothing ({WM_USER + 1, 2, result}); answers "consumed".
long ConsumeHostMessage(MSG* record, LRESULT result);

// The library entry: keep the instance and values, bind the resource library
// and register the module unless one with its id exists. Answers 1.
int AppShellAttach(HINSTANCE instance, const ModuleShellValues* values);
// The same without the registration, for a module of its own class, which
// registers itself afterwards (RegisterModuleOnce<T>).
void AppShellBind(HINSTANCE instance, const ModuleShellValues* values);
void AppShellDetach();

// The mini browser (shared object 20) messages the shell sends.
long SendMiniBrowser(unsigned message, long w, long l = 0);

// Hand-over items this module made and still holds: IFM_SHAREDVALUE frees
// only those.
// (The values are ids: the message's sub-code that names one is 32-bit.)
void HoldHandOverItem(long item, void (*release)(long item));
int HoldsHandOverItem(long item);
// Frees an item this module holds and forgets it; 0 when it is not one of ours.
int ReleaseHandOverItem(long item);

void LoadWindowTitle();
int RegisterModuleSkin(HINSTANCE instance, LPARAM screenParameter);
HWND CreateModuleWindow(HWND parent, HINSTANCE instance);
void SelectModuleSkin();
HWND InitModuleUi(HWND parent, LPARAM screenParameter, int first);
LRESULT CALLBACK ModuleFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The module's three skin paths (layout, images; the third is always empty).
const char* ShellLayoutPath();
const char* ShellImagePath();

// GDI+ for the modules that draw clip art: started by the first user (key 3
// of the shared values counts them) and stopped by the last.
int ShellStartGdiplus();
void ShellStopGdiplus();

// The module's open dialog: its filter list from the resource strings, the
// chosen file opened as the last of its batch. 1 when a file was chosen.
int RunModuleOpenDialog(HWND owner);
