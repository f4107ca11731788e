// The acquisition's part of the module: its entries into the main screen and
// the frame, set when the module library loads, and the address book library
// kept loaded for the module's lifetime.
#include "AcquireActions.h"
#include "AcquireOptionsPanel.h"
#include "AcquireSourceDialog.h"
#include "AddressBookLibrary.h"
#include "BrowserAcquireHooks.h"
#include "BrowserIds.h"
#include "BrowserModule.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "CardScan.h"
#include "CompanionWatch.h"
#include "DevicePanel.h"
#include "ImportPanel.h"
#include "model/PhotoList.h"
#include "tree/FolderTree.h"
#include "WizardDialogs.h"
#include "director/Module.h"
#include "director/SharedObj.h"
#include "support/Paths.h"

#include <new>

namespace browser {

namespace {

constexpr unsigned IFM_SHAREMODULE = 0x8000000fu;
constexpr long kShareModuleId = 11;
constexpr long kMiniBrowserId = 20;
constexpr unsigned kMiniBrowserRefresh = 22;
constexpr int kStrScanFailed = 54;

SkinPanel* makeDevicePanel(const char*) { return new (std::nothrow) DevicePanel(ModuleDevices()); }
SkinPanel* makeAcquireOptions(const char*) { return new (std::nothrow) AcquireOptionsPanel(); }
SkinPanel* makeImportPanel(const char*) { return new (std::nothrow) ImportPanel(); }
SkinPanel* makeSyncPanel(const char*) { return new (std::nothrow) SyncPanel(); }

int onImportCommand(HWND moduleWindow, SkinPanel* panel, const char* name) {
    auto* import = dynamic_cast<ImportPanel*>(panel);
    PhotoList* list = ThePhotoList();
    if (!import || !list)
        return 1;
    ImportIntoShownCollection(moduleWindow, *import, *list, name);
    return 1;
}

// The list keeps the choice shown while it is filled afresh.
void onCollectionListOpened(SkinPanel* panel) {
    if (auto* import = dynamic_cast<ImportPanel*>(panel))
        import->FillCollections(0);
}

void showCollection(SkinPanel* panel, int show) {
    if (auto* import = dynamic_cast<ImportPanel*>(panel))
        import->ShowCollection(show ? SW_SHOW : SW_HIDE);
}

DevicePanel* shownDevicePanel() {
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    return main ? dynamic_cast<DevicePanel*>(main->DevicePanel()) : nullptr;
}

int userSetting(const char* key) {
    return static_cast<int>(GetPrivateProfileIntA("USER", key, 0, GetSetFilePath()));
}

AcquireNaming currentNaming() {
    AcquireNaming naming;
    // The options panel's controls, when it is there, else the stored settings.
    if (AcquireOptionsPanel* panel = CurrentAcquireOptions(); panel && panel->GetNaming(&naming))
        return naming;
    const AcquireSettings& s = ModuleAcquireSettings();
    lstrcpynA(naming.format, s.Extend[0] ? s.Extend : "JPEG", MAX_PATH);
    lstrcpynA(naming.folder, s.FilePath, MAX_PATH);
    if (s.UseCustomName && s.UseTodayDate)
        FormatTodayDate(naming.prefix);
    else if (s.UseCustomName)
        lstrcpynA(naming.prefix, s.Prefix, MAX_PATH);
    return naming;
}

void onDeviceChange(HWND moduleWindow, WPARAM reportAll) {
    char drive[MAX_PATH] = "";
    OnDeviceChange(&ModuleDevices(), static_cast<int>(reportAll), drive);
    // The panel draws the new list over its background again.
    if (DevicePanel* panel = shownDevicePanel(); panel && panel->Window())
        if (auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0)))
            main->Refresh(1, 0, 0);
    int current = BrowserIsCurrent();
    if (!current) {
        InterfaceOBJ(kMiniBrowserId, kMiniBrowserRefresh, 0, 0, 0);
    } else if (auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0))) {
        // A drive came or went: the tree panel lays its tree and bars out again.
        if (SkinPanel* tree = main->TreePanel(); tree && tree->Window())
            tree->OnBrowserMessage(tree->Window(), kMsgTreeRelayout, 0, 0);
    }
    InterfaceMOD(kShareModuleId, IFM_SHAREMODULE, 0, 0, 0);
    // No wizard over a modal dialog, for another module, without a new drive or while one runs.
    if (ScreenSet().ActiveIndex() != 0 || !current || !drive[0] || !GetPhotosGate().Open())
        return;
    SkinWizardSteps steps(moduleWindow);
    // Turned down while no folder is shown: the tree's item is chosen again, so
    // the photo area shows its folder rather than staying empty.
    if (RunGetPhotosFlow(drive, steps, true).declined)
        if (FolderTree* tree = CurrentFolderTree())
            tree->ReselectCurrent();
}

void onDeviceRadio(HWND moduleWindow, const char* name) {
    if (!ModuleAcquireSettings().FilePath[0])
        ReadAcquireSettings(&ModuleAcquireSettings());
    SkinWizardSteps steps(moduleWindow);
    DeviceChoiceContext context;
    context.owner = moduleWindow;
    context.devices = &ModuleDevices();
    context.naming = currentNaming();
    context.steps = &steps;
    context.memoryScan = userSetting("MemoryScan");
    context.multiScan = userSetting("MultiScan");
    context.fileTransfer = userSetting("FileTrans");
    if (OnDeviceChosen(context, name) == kChoiceRefused)
        if (AcquireOptionsPanel* options = CurrentAcquireOptions())
            options->FocusTargetFolder();
    if (DevicePanel* panel = shownDevicePanel())
        panel->SelectDevice(name, 0);
}

void onAcquiredImage(HWND, HGLOBAL dib, HGLOBAL pathBlock) {
    if (!dib && !pathBlock)
        return;
    if (!ModuleAcquireSettings().FilePath[0])
        ReadAcquireSettings(&ModuleAcquireSettings());
    const AcquireNaming naming = currentNaming();
    std::string written;
    // Each picture written shows its folder with it, as the end of the acquisition does.
    if (OnAcquiredImage(dib, naming, &written, pathBlock) && !written.empty())
        OnAcquireEnded(naming, written.c_str());
}

void onAcquireEnded(HWND, const char* file) {
    if (!ModuleAcquireSettings().FilePath[0])
        ReadAcquireSettings(&ModuleAcquireSettings());
    OnAcquireEnded(currentNaming(), file);
}

void onAcquireFailed(HWND moduleWindow) { ShowAcquireMessage(moduleWindow, kStrScanFailed, nullptr, MB_ICONEXCLAMATION); }

SkinScreen* makeWizardDialog(int slot) {
    if (slot == 7)
        return new (std::nothrow) AcquireSourceDialog();
    return MakeWizardDialog(slot);
}

struct Registration {
    Registration() {
        AcquireHooks hooks;
        hooks.runGetPhotosForDrive = [](HWND moduleWindow, const char* path) {
            SkinWizardSteps steps(moduleWindow);
            GetPhotosResult result = RunGetPhotosFlow(path, steps, true);
            return !result.ran || result.completed ? 1 : 0;
        };
        hooks.onDeviceChange = &onDeviceChange;
        hooks.onAcquiredImage = &onAcquiredImage;
        hooks.onAcquireFailed = &onAcquireFailed;
        hooks.onAcquireEnded = &onAcquireEnded;
        hooks.onDeviceRadio = &onDeviceRadio;
        hooks.makeWizardDialog = &makeWizardDialog;
        hooks.onImportCommand = &onImportCommand;
        hooks.onCollectionListOpened = &onCollectionListOpened;
        hooks.showCollection = &showCollection;
        hooks.sourceDialogChoice = [](const char** text) {
            *text = AcquireSourceText();
            return AcquireSourceChoice();
        };
        SetAcquireHooks(hooks);
        SetPanelMaker(kScreenCamera, &makeDevicePanel);
        SetPanelMaker(kScreenAcquireOption, &makeAcquireOptions);
        SetPanelMaker(kScreenImportStatus, &makeImportPanel);
        SetPanelMaker(kScreenInternetStatus, &makeSyncPanel);
        // Cards present when the module loads are known, not new: only one
        // that arrives later brings the wizard. The look asks for new drives,
        // so that the old table takes them in.
        char present[MAX_PATH] = "";
        RefreshDeviceList(nullptr, present, 0, DriveTables());
    }
    ~Registration() {
        CloseTwainAcquisition();
        StopWatchingCompanions();
    }
};

}  // namespace

}  // namespace browser

// Made when the module library loads; nothing refers to them by name.
[[maybe_unused]] static browser::Registration g_acquireRegistration;
[[maybe_unused]] static browser::AddressBookLibrary g_addressBook;
