// The main screen's commands, skinned-UI notices, browser messages and frame
// messages.
#include "BrowserAcquireHooks.h"
#include "BrowserCommands.h"
#include "BrowserHook.h"
#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserSettings.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "director/SharedObj.h"
#include "model/PhotoList.h"
#include "support/DibUtils.h"
#include "support/SpinSlider.h"
#include "support/ModuleShell.h"
#include "tree/FolderTree.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeEnvironment.h"
#include "tree/TreePhotoDrag.h"
#include "tree/TreeWatch.h"
#include "util/MessagePump.h"
#include "views/PictureWnd.h"
#include "views/BrowserSplitter.h"
#include "views/ViewManager.h"

#include <cstring>
#include <string>

namespace browser {

namespace {

constexpr const char* kSubfolderBox = "subfolder";
constexpr const char* kPanelButtonPrefix = "PANELBUTTON";
constexpr const char* kComboPrefix = "cmb_";
constexpr int kCmdShowControlPanel = 101;
constexpr int kCmdToggleSubfolders = 103;
constexpr int kCmdSortFirst = 602, kCmdSortLast = 605, kCmdReverse = 606;
constexpr int kCmdFind = 607, kCmdInternetFilesMenu = 700;
constexpr int kCmdImportToCollection = 500;
constexpr const char* kCollectionCombo = "cmb_collection";
constexpr int kCmdOptionFirst = 600, kCmdOptionLast = 616, kCmdSaveSearchAlbum = 615;
constexpr int kCmdAcquireHideTree = 1010;
constexpr int kCmdAcquireFirst = 1000, kCmdAcquireLast = 1020;
constexpr int kCmdPhotoFirst = 300, kCmdPhotoLast = 309;
constexpr int kPanelButtonCommand = 3, kPanelCheckCommand = 4, kPanelRadioCommand = 5;
constexpr const char* kLookInCombo = "cmb_lookin";
constexpr int kCmdLookInChanged = 612, kCmdFillLookIn = 613;
constexpr WPARAM kQueryIncludeSubfolders = 3, kQueryTreePinned = 4, kQueryTaskPanel = 5;
constexpr UINT kNoticeScrollLine = 3074, kNoticeScrollPage = 3075, kNoticeScrollEnd = 3078;
constexpr UINT kNoticeScrollQuery = 3077, kNoticeComboOpened = 3128, kNoticeComboClosed = 3129;
constexpr UINT kNoticeResized = 3134;
constexpr WPARAM kFolderFromShow = 0x10001;
constexpr UINT kMsgAcquiredImage = 1024;
constexpr int kTitleModePhotos = 0, kTitleModeDevice = 2, kTitleModeSearch = 3;
constexpr UINT kMsgAcquireFailed = 1025;
constexpr UINT kMsgAcquireEnded = 1137;
constexpr ULONGLONG kShortScanWaitMs = 1500;

// Name prefixes compare case-sensitively over the prefix's length.
bool hasPrefix(const char* text, const char* prefix) {
    if (!text)
        return false;
    int n = static_cast<int>(std::strlen(prefix));
    if (static_cast<int>(strnlen(text, n)) < n)
        return false;
    return CompareStringA(LOCALE_USER_DEFAULT, 0, text, n, prefix, n) == CSTR_EQUAL;
}

bool isFolder(const char* path) {
    DWORD attributes = path && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder path without its trailing backslashes (a drive's root keeps its own).
std::string withoutTrailingSlash(const char* path) {
    std::string p = path ? path : "";
    while (p.size() > 3 && p.back() == '\\')
        p.pop_back();
    return p;
}

bool sameFolder(const char* a, const char* b) {
    return lstrcmpiA(withoutTrailingSlash(a).c_str(), withoutTrailingSlash(b).c_str()) == 0;
}

bool mainWindowMinimised() { return g_IDirector && IsIconic(g_IDirector->GetMainWnd()); }

bool isTempAlbumFolder(const char* folder) {
    char temp[MAX_PATH] = "";
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        return false;
    std::string albums = std::string(temp) + "Albums\\";
    return sameFolder(folder, albums.c_str());
}

// The class of the focus window is a tree or an edit field.
bool focusTakesKeys() {
    char name[64] = "";
    HWND focus = GetFocus();
    if (!focus || !GetClassNameA(focus, name, sizeof name))
        return false;
    return lstrcmpiA(name, "SysTreeView32") == 0 || lstrcmpiA(name, "edit") == 0;
}

// The photo's folder, with its trailing backslash.
std::string folderOf(const char* path) {
    std::string p = path;
    std::size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

int BrowserScreen::OnCommand(int command, WPARAM wParam, LPARAM lParam) {
    PhotoList* list = List();
    switch (command) {
    case kCmdShowControlPanel: {
        SkinPanel* panel = controlPanels_[controlPanelIndex_];
        const int show = lParam != 0;
        if (panel && panel->IsOpen())
            panel->Show(show ? SW_SHOW : SW_HIDE);
        else
            controlPanelFlags_ = show ? (controlPanelFlags_ | kStateShown) : (controlPanelFlags_ & ~kStateShown);
        if (frame_ && frame_->GetHwnd())
            ShowWindow(frame_->GetHwnd(), show ? SW_SHOW : SW_HIDE);
        SetData(0, 0);
        return 1;
    }
    case kCmdToggleSubfolders:
        includeSubfolders_ = !includeSubfolders_;
        if (list) {
            list->includeSubfolders = includeSubfolders_;
            list->Reload(includeSubfolders_);
        }
        return 1;
    case kCmdReverse:
        if (list)
            list->OnSortCommand(command, wParam, lParam);
        break;  // the sort panel's bar keeps the order too
    case kCmdPhotoFirst ... kCmdPhotoLast:
        // The photo toolbar's and the full-screen panel's buttons.
        if (views_)
            views_->OnPhotoCommand(command);
        return 1;
    case kCmdFind:
    case kCmdInternetFilesMenu:
        return OnFindCommand(command, wParam);
    case kCmdImportToCollection:
        if (GetAcquireHooks().onImportCommand && statusPanels_[0] && statusPanels_[0]->IsOpen())
            return GetAcquireHooks().onImportCommand(GetParent(window_), statusPanels_[0],
                                                     reinterpret_cast<const char*>(lParam));
        return 1;
    case kCmdSaveSearchAlbum: {
        // The find panel's album name; the list is saved under it when there is one.
        char name[MAX_PATH] = "";
        if (toTaskPanel(kMsgAlbumName, reinterpret_cast<WPARAM>(name), MAX_PATH) && name[0] && list &&
            dynamic_cast<TaskPanelTarget*>(controlPanels_[0]))
            if (SearchAlbumSaver saver = GetSearchAlbumSaver())
                saver(list, name);
        return 1;
    }
    case kCmdAcquireHideTree:
        if (treePanel_ && treePanel_->IsOpen())
            treePanel_->Show(SW_HIDE);
        SetData(0, 0);
        UpdateToggleCommandCaption();
        return 1;
    default:
        break;
    }
    // The acquire options panel's own commands.
    if (command >= kCmdAcquireFirst && command <= kCmdAcquireLast && controlPanels_[1])
        return controlPanels_[1]->OnCommand(command, wParam, lParam);
    if (command >= kCmdSortFirst && command <= kCmdSortLast && list) {
        // A running search, or a scan that takes in subfolders, keeps the order it has;
        // the sort panel shows no key then.
        if (list->IsSearching() || (list->IsScanning() && list->includeSubfolders)) {
            toTaskPanel(kMsgSortState, static_cast<WPARAM>(-1), -1);
            return 1;
        }
        list->OnSortCommand(command, wParam, lParam);
    }
    // The task panel's sort option bar and its panels take their own commands.
    if (command >= kCmdOptionFirst && command <= kCmdOptionLast && command != kCmdFind)
        if (dynamic_cast<TaskPanelTarget*>(controlPanels_[0]) && controlPanels_[0]->IsOpen())
            controlPanels_[0]->OnCommand(command, wParam, lParam);
    return 1;
}

// 607 with wParam 0 starts a search with the find panel's request, or stops
// the one that runs; 700 only stops.
int BrowserScreen::OnFindCommand(int command, WPARAM wParam) {
    PhotoList* list = List();
    if (!list || (command == kCmdFind && wParam != 0))
        return 1;
    if (list->IsSearching()) {
        list->StopSearch(0);
        return 1;
    }
    if (command != kCmdFind)
        return 1;
    SearchRequest request = {};
    auto* panel = dynamic_cast<TaskPanelTarget*>(controlPanels_[0]);
    if (panel && panel->GetSearchRequest(&request))
        list->StartSearch(&request);
    return 1;
}

int BrowserScreen::OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    const char* control = reinterpret_cast<const char*>(wParam);
    // The tree panel's bars and combo are the panel's own.
    if (treePanel_ && treePanel_->IsOpen() && treePanel_->OnSkinNotify(window, code, wParam, lParam))
        return 0;
    auto* taskPanel = dynamic_cast<TaskPanelTarget*>(controlPanels_[0]);
    switch (code) {
    case TRLN_RADIO:
        if (control && *control && !hasPrefix(control, kPanelButtonPrefix) && GetAcquireHooks().onDeviceRadio) {
            GetAcquireHooks().onDeviceRadio(ModuleWindow(), control);
            return 1;
        }
        if (taskPanel && hasPrefix(control, kPanelButtonPrefix)) {
            // A view-mode radio of the task panel: the screen switches to its value.
            controlPanels_[0]->OnCommand(kPanelRadioCommand, wParam, lParam);
            SetViewMode(viewMode_, taskPanel->SelectedValue());
            return 1;
        }
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    case TRLN_CHECKED:
        // The task panel's headers and its auto-hide box; the panel knows their names.
        if (taskPanel && control && std::strcmp(control, kSubfolderBox) != 0) {
            controlPanels_[0]->OnCommand(kPanelCheckCommand, wParam, lParam);
            return 1;
        }
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    case TRLN_COMBOCHANGED:
        if (hasPrefix(control, kLookInCombo)) {
            OnCommand(kCmdLookInChanged, wParam, lParam);
            return 1;
        }
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    case kNoticeScrollLine:
    case kNoticeScrollPage:
    case kNoticeScrollEnd: {
        if (hasPrefix(control, kComboPrefix))
            return 1;
        // The device grid's bar: the panel scrolls its rows and repaints the slider.
        if (control && std::strcmp(control, "scr_camerav") == 0) {
            if (devicePanel_ && devicePanel_->IsOpen() && code != kNoticeScrollEnd)
                devicePanel_->OnSkinNotify(window, code, wParam, lParam);
            return 0;
        }
        if (views_ && control && (viewMode_ == kViewPhoto || viewMode_ == kViewFullScreen)) {
            // The zoom sliders and the bars around the photo view.
            if (std::strcmp(control, "scr_zoom") == 0 || std::strcmp(control, "scr_f_zoom") == 0) {
                if (code != kNoticeScrollEnd)
                    views_->SetPhotoZoomFromSlider(control[4] == 'f' ? 1 : 0);
                return 0;
            }
            if (std::strcmp(control, kVerticalBarName) == 0 || std::strcmp(control, kHorizontalBarName) == 0) {
                if (code != kNoticeScrollEnd)
                    views_->PhotoScrollTo(std::strcmp(control, kVerticalBarName) == 0 ? 1 : 0, static_cast<int>(lParam));
                return 0;
            }
        }
        // The detail rows scroll sideways with the horizontal bar.
        if (views_ && control && viewMode_ == kViewDetails && std::strcmp(control, kHorizontalBarName) == 0) {
            if (code != kNoticeScrollEnd)
                views_->SetDetailScrollPos(static_cast<int>(lParam));
            return 0;
        }
        if (!views_ || !control || std::strcmp(control, kVerticalBarName) != 0)
            return 0;
        if (viewMode_ < kViewBig || viewMode_ > kViewDetails)
            return 0;
        RECT r = {};
        if (views_->GetScrollPartRect(::kPartSlider, &r, window_, 1))
            views_->SetScrollPartBackground(::kPartSlider, CropHostSkin(r), 1);
        if (code != kNoticeScrollEnd)
            views_->ScrollToRow(static_cast<int>(lParam));
        views_->FocusView();
        return 0;
    }
    case kNoticeScrollQuery:
        return hasPrefix(control, kComboPrefix) ? 0 : 1;
    case kNoticeComboOpened:
        hideLocked_ = 1;
        if (hasPrefix(control, kLookInCombo))
            OnCommand(kCmdFillLookIn, 0, 0);
        else if (hasPrefix(control, kCollectionCombo) && statusPanelIndex_ == 0 && statusPanels_[0] &&
                 statusPanels_[0]->IsOpen() && GetAcquireHooks().onCollectionListOpened)
            GetAcquireHooks().onCollectionListOpened(statusPanels_[0]);
        return 0;
    case kNoticeComboClosed:
        hideLocked_ = 0;
        return 0;
    case kNoticeResized:
        if (!window_)
            return 0;
        FetchHostSkin();
        SetActiveWindow(window_);
        SetData(1, static_cast<int>(lParam));
        return 0;
    case kMsgChooseSource: {
        char folderSource[MAX_PATH] = "";
        ResLibrary::LoadString(kStrFolderSource, folderSource, MAX_PATH);
        const char* text = control ? control : reinterpret_cast<const char*>(lParam);
        if (!text || !*text)
            return 0;
        // The folder source shows the last folder; any other source is the
        // tree panel's to choose (the video source opens the capture dialog).
        if (std::strcmp(text, folderSource) == 0) {
            if (Settings().lastFolder[0])
                OnShowFolder(Settings().lastFolder);
        } else if (treePanel_ && treePanel_->IsOpen()) {
            treePanel_->OnBrowserMessage(window_, kMsgChooseSource, 0, reinterpret_cast<LPARAM>(text));
        }
        return 0;
    }
    case kMsgShowPhoto:
        return OnShowPhoto(control);
    case kMsgSetViewMode:
        SetViewMode(viewMode_, static_cast<int>(wParam));
        return 0;
    case kMsgDisableModeRadio:
        if (taskPanel)
            taskPanel->EnableModeRadio(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case kMsgGoToFolder:
        return OnShowFolder(control);
    default:
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    }
}

// The tree follows: selecting the folder there shows it (the selection change
// reports it); a folder the tree cannot reach is shown without it.
int BrowserScreen::OnShowFolder(const char* folder) {
    if (!isFolder(folder))
        return 0;
    FolderTree* tree = CurrentFolderTree();
    if (!tree || !tree->SelectFolder(folder)) {
        std::string path = withoutTrailingSlash(folder);
        SendMessageA(ModuleWindow(), kMsgNewCurrentFolder, kFolderFromShow, reinterpret_cast<LPARAM>(path.c_str()));
    }
    if (treePanel_ && treePanel_->Window())
        treePanel_->OnBrowserMessage(treePanel_->Window(), kMsgTreeRelayout, 0, 0);
    return 0;
}

int BrowserScreen::OnShowPhoto(const char* path) {
    if (!path || !path[0])
        return 0;
    std::string photo = path;
    std::string folder = folderOf(photo.c_str());
    PhotoList* list = List();
    if (list && views_ && !g_ListIsSearchResult && sameFolder(folder.c_str(), views_->Folder())) {
        list->SelectByPath(photo.c_str());
        if (viewMode_ != kViewPhoto && viewMode_ != kViewFullScreen)
            SetViewMode(viewMode_, kViewPhoto);
        return 0;
    }
    ClearSelection();
    AddSelection(photo.c_str());
    if (treePanel_ && treePanel_->IsOpen())
        ::SetFocus(treePanel_->Window());
    // The tree's selection of the folder keeps the path list just filled.
    const int kept = g_KeepPathList;
    g_KeepPathList = 1;
    OnShowFolder(folder.c_str());
    g_KeepPathList = kept;
    SetViewMode(viewMode_, kViewPhoto);
    return 0;
}

int BrowserScreen::OnBrowserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    PhotoList* list = List();
    switch (message) {
    case kMsgDeviceScan:
        if (GetAcquireHooks().onDeviceChange)
            GetAcquireHooks().onDeviceChange(ModuleWindow(), wParam);
        return 1;
    case kMsgRelayout:
        if (!window_)
            return 0;
        SetData(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case kMsgNewCurrentFolder:
        return OnNewCurrentFolder(wParam, reinterpret_cast<const char*>(lParam));
    case kMsgGetFolderTree:
        // The views' photo drags end on the folder tree through its drop target.
        if (wParam)
            *reinterpret_cast<PhotoDragTarget**>(wParam) = FolderTreePhotoDragTarget();
        return 1;
    case kMsgViewsChanged:
        return OnViewsChanged();
    case kMsgFolderScanned:
        // A folder shown complete is watched; a reload stops the watch first.
        TreeWatchFolder(wParam ? reinterpret_cast<const char*>(lParam) : nullptr);
        return 1;
    case kMsgRefresh:
        for (SkinPanel* panel : {treePanel_, titlePanels_[0], titlePanels_[1], statusPanels_[0], statusPanels_[1],
                                 controlPanels_[0], controlPanels_[1], devicePanel_})
            if (panel && panel->IsOpen())
                panel->SetExtentIfVisible(1);
        if (views_)
            views_->SetBackgroundsDirty(1);
        if (frame_)
            frame_->SetDirty(1);
        if (splitter_)
            splitter_->SetDirty(1);
        subfolderDirty_ = 1;
        if (wParam == 0)
            return 1;
        if (window_ && IsWindowVisible(window_) && !mainWindowMinimised()) {
            FetchHostSkin();
            Refresh(1, 0, 0);
            refreshPending_ = 0;
            return 1;
        }
        hostSkin_ = nullptr;
        refreshPending_ = 1;
        return 0;
    case kMsgBeforeShow:
        if (!hostSkin_)
            FetchHostSkin();
        return 1;
    case kMsgSetViewMode:
        // The grid's double click and Enter ask for the photo view this way.
        SetViewMode(viewMode_, static_cast<int>(wParam));
        return 0;
    case kMsgStopScanAndSearch:
        if (list) {
            list->StopScan(0);
            list->StopSearch(0);
        }
        return 1;
    case kMsgQuery: {
        auto* out = reinterpret_cast<int32_t*>(lParam);
        if (!out)
            return 1;
        if (wParam == kQueryIncludeSubfolders)
            *out = includeSubfolders_;
        else if (wParam == kQueryTreePinned)
            *out = treePanel_ && treePanel_->IsOpen() && (treePanel_->State() & kStateShown) &&
                           !(treePanel_->State() & kStateAutoHide)
                       ? 1
                       : 0;
        else if (wParam == kQueryTaskPanel)
            *out = 0;
        return 1;
    }
    case kMsgIncludeSubfolders:
        if (wParam == kQueryIncludeSubfolders && lParam) {
            int value = *reinterpret_cast<const int32_t*>(lParam) ? 1 : 0;
            if (value != includeSubfolders_)
                SetIncludeSubfolders(value);
        }
        return 1;
    case kMsgGetTreeWindow:
        return static_cast<int>(reinterpret_cast<intptr_t>(TreeControlWindow()));
    case kMsgGetViewWindow:
        return views_ ? static_cast<int>(reinterpret_cast<intptr_t>(views_->GetViewWindow())) : 0;
    case kMsgPanelVisible: {
        const char* name = reinterpret_cast<const char*>(wParam);
        if (!name || std::strcmp(name, kScreenDoWhat) != 0)
            return 1;
        SkinPanel* panel = controlPanels_[controlPanelIndex_];
        return panel && panel->IsOpen() && IsWindowVisible(panel->Window()) ? 1 : 0;
    }
    case kMsgToggleTreePanel:
        if (treePanel_ && treePanel_->IsOpen())
            treePanel_->Show(IsWindowVisible(treePanel_->Window()) ? SW_HIDE : SW_SHOW);
        SetData(0, 0);
        return 1;
    case kMsgGetSortKey:
        if (lParam)
            *reinterpret_cast<int32_t*>(lParam) = -1;  // without a sort panel to ask
        return toTaskPanel(message, wParam, lParam);
    case kMsgDisableModeRadio:
        if (auto* taskPanel = dynamic_cast<TaskPanelTarget*>(controlPanels_[0]))
            taskPanel->EnableModeRadio(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case kMsgSortState:
    case kMsgSearchFace:
    case kMsgScanStarted:
    case kMsgAlbumName:
    case kMsgPanelRelayout:
        return toTaskPanel(message, wParam, lParam);
    case kMsgOpenFolder:
        if (lParam != 1)
            OnShowFolder(reinterpret_cast<const char*>(wParam));
        return 1;
    case kMsgBackgroundRequest:
        return OnBackgroundRequest(reinterpret_cast<HWND>(wParam), lParam);
    case kMsgGetCurrentFolder:
        return OnCopyFolder(wParam, reinterpret_cast<char*>(lParam));
    case kMsgSearchShown:
        if (auto* title = dynamic_cast<TitleModeTarget*>(titlePanels_[0])) {
            title->SetTitleMode(kTitleModeSearch);
            title->SetTitleSuffix(reinterpret_cast<const char*>(wParam));
        }
        titleUpdate_ = 1;
        UpdateTitlePanel();
        SetData(0, 0);
        if (window_)
            UpdateWindow(window_);
        return 1;
    case kMsgSearchButtons:
        if (wParam == 0 && window_)
            EnableWindow(TrlFindControl(window_, kSubfolderBox), FALSE);
        return toTaskPanel(message, wParam, lParam);
    case kMsgFileInformation:
        if (views_)
            views_->ShowProperties();
        return 1;
    case kMsgAcquireSettings:
        // The acquire options panel's settings take what its controls show.
        if (controlPanels_[1])
            controlPanels_[1]->OnBrowserMessage(window_, message, wParam, lParam);
        return 1;
    default:
        return 1;
    }
}

// The task panel's messages; 1 without one.
int BrowserScreen::toTaskPanel(UINT message, WPARAM wParam, LPARAM lParam) {
    SkinPanel* panel = controlPanels_[0];
    if (!dynamic_cast<TaskPanelTarget*>(panel) || !panel->IsOpen())
        return 1;
    return panel->OnBrowserMessage(window_, message, wParam, lParam);
}

// A folder, album or device became current. wParam: high word the area kind,
// low word the status mode; lParam the folder.
int BrowserScreen::OnNewCurrentFolder(WPARAM wParam, const char* folder) {
    const int kind = HIWORD(wParam), status = LOWORD(wParam);
    InterfaceOBJ(kMiniBrowserObject, kMiniBrowserFolder, 0, reinterpret_cast<long>(folder), 0);
    HWND box = window_ ? TrlFindControl(window_, kSubfolderBox) : nullptr;
    if (kind == kAreaDevice) {
        SetStatusMode(kStatusNone);
        if (box)
            ShowWindow(box, SW_HIDE);
        g_BrowserMenuDisabled = 1;
    } else {
        if (g_BrowserMenuDisabled)
            MarkViewModeMenuItem(viewMode_);
        g_BrowserMenuDisabled = 0;
        if (box) {
            EnableWindow(box, folder && IsInAlbumsFolder(folder) ? FALSE : TRUE);
            ShowWindow(box, SW_SHOW);
        }
        SetStatusMode(status);
        if (folder && isTempAlbumFolder(folder)) {
            if (box)
                EnableWindow(box, TRUE);
            SetIncludeSubfolders(1);
        }
    }
    // The tree reads the same flag: it chooses its item again only while a folder is shown.
    g_NotAFolderShown = g_BrowserMenuDisabled;
    SetPhotoAreaMode(kind);
    if (auto* title = dynamic_cast<TitleModeTarget*>(titlePanels_[0]))
        if (title->SetTitleMode(kind == kAreaDevice ? kTitleModeDevice : kTitleModePhotos))
            SetData(0, 0);
    if (titleUpdate_) {
        titleUpdate_ = 0;
        UpdateTitlePanel();
        SetData(0, 0);
    }
    if (window_)
        UpdateWindow(window_);
    if (!views_ || !folder)
        return 1;
    views_->SetFolder(folder);
    // A small folder is shown complete at once: its scan is awaited briefly,
    // serving the worker's messages (keys and clicks wait for the program's
    // loop); a larger one goes on in the background.
    PhotoList* list = List();
    const ULONGLONG start = GetTickCount64();
    while (list && list->IsScanning() && GetTickCount64() - start < kShortScanWaitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        if (!ServeMessagesButInput())
            return 1;
    }
    return 1;
}

// One relayout for a burst of 2040s: the ones still queued go first.
int BrowserScreen::OnViewsChanged() {
    MSG queued;
    HWND module = ModuleWindow();
    while (module && PeekMessageA(&queued, module, kMsgViewsChanged, kMsgViewsChanged, PM_REMOVE)) {
    }
    if (!window_ || mainWindowMinimised())
        return 1;
    RelayoutPhotoArea();
    return 1;
}

void BrowserScreen::RefreshIfPending() {
    if (!refreshPending_ || !window_ || !IsWindowVisible(window_) || mainWindowMinimised())
        return;
    refreshPending_ = 0;
    FetchHostSkin();
    Refresh(1, 0, 0);
}

// A child's background: the part of the host skin image under its rectangle.
// Nothing supplied answers 0, so the asker never uses a handle nobody wrote.
int BrowserScreen::OnBackgroundRequest(HWND sender, LPARAM lParam) {
    auto* request = reinterpret_cast<BackgroundRequest*>(lParam);
    // A refresh while the screen was hidden forgot the skin: a child that
    // paints after the screen shows again gets it fetched afresh.
    if (!hostSkin_ && window_ && IsWindowVisible(window_))
        FetchHostSkin();
    if (!hostSkin_ || !request || request->size != sizeof(BackgroundRequest))
        return 0;
    // The rectangle comes in the sender's coordinates and goes back in the image's.
    if (sender && window_)
        MapWindowPoints(sender, window_, reinterpret_cast<POINT*>(&request->rect), 2);
    if (request->flags & kBackgroundPart) {
        request->result = CropHostSkin(request->rect);
        return request->result ? 1 : 0;
    }
    request->result = reinterpret_cast<HGLOBAL>(hostSkin_);
    return 1;
}

// The view manager's folder into a buffer of `size` bytes: whole when it
// fits, else cut on a whole character; always terminated.
int BrowserScreen::OnCopyFolder(WPARAM size, char* buffer) {
    if (!buffer || size == 0)
        return 1;
    const char* folder = views_ ? views_->Folder() : "";
    std::size_t n = std::strlen(folder);
    if (n + 1 <= size) {
        std::memcpy(buffer, folder, n + 1);
        return 1;
    }
    std::size_t keep = size - 1;
    // A UTF-8 sequence is never split: back up over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(folder[keep]) & 0xC0) == 0x80)
        --keep;
    std::memcpy(buffer, folder, keep);
    buffer[keep] = '\0';
    return 1;
}

int BrowserScreen::OnFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTINGCHANGE:
        Refresh(0, 0, 0);
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header)
            return 0;
        if (header->code == TVN_SELCHANGING) {
            auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            HTREEITEM item = change->itemNew.hItem;
            bool below = false;
            for (HTREEITEM at = item; at && !below; at = TreeView_GetParent(header->hwndFrom, at))
                below = at == change->itemOld.hItem;
            if (!below) {
                TrlSetCheck(window_, kSubfolderBox, 0);
                includeSubfolders_ = 0;
                if (PhotoList* list = List())
                    list->includeSubfolders = 0;
            }
        } else if (header->code == TVN_ITEMEXPANDED || header->code == TVN_SELCHANGED) {
            SetData(0, 0);
        }
        return 0;
    }
    case WM_KEYDOWN:
        return OnKeyDown(wParam);
    case WM_COMMAND: {
        // wParam names a panel button only when lParam is a record, not a control's window.
        if (!lParam || IsWindow(reinterpret_cast<HWND>(lParam)))
            return 0;
        const char* name = reinterpret_cast<const char*>(wParam);
        if (wParam > 0xFFFF && hasPrefix(name, kPanelButtonPrefix))
            if (SkinPanel* panel = controlPanels_[controlPanelIndex_])
                panel->OnCommand(kPanelButtonCommand, wParam, lParam);
        return 0;
    }
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kMsgAcquiredImage:
        if (GetAcquireHooks().onAcquiredImage)
            GetAcquireHooks().onAcquiredImage(ModuleWindow(), reinterpret_cast<HGLOBAL>(wParam),
                                              reinterpret_cast<HGLOBAL>(lParam));
        else {
            if (wParam)
                GlobalFree(reinterpret_cast<HGLOBAL>(wParam));
            if (lParam)
                GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
        }
        return 0;
    case kMsgAcquireFailed:
        // Answered 1, as every frame message the screen does not keep from the default.
        if (GetAcquireHooks().onAcquireFailed)
            GetAcquireHooks().onAcquireFailed(ModuleWindow());
        return 1;
    case kMsgAcquireEnded:
        if (GetAcquireHooks().onAcquireEnded)
            GetAcquireHooks().onAcquireEnded(ModuleWindow(), reinterpret_cast<const char*>(lParam));
        return 1;
    default:
        return SkinDialog::OnFrameMessage(window, message, wParam, lParam);
    }
}

int BrowserScreen::OnKeyDown(WPARAM key) {
    if (key == VK_F1) {
        InterfaceOBJ(SOBJID_MENUBAR, IFM_HELP, 0, kHelpTopicBrowser, 0);
        return 0;
    }
    // In the photo modes keys belong to the photo view unless a tree or an edit field has the focus.
    if ((viewMode_ == kViewPhoto || viewMode_ == kViewFullScreen) && !focusTakesKeys()) {
        if (views_)
            views_->OnPhotoKey(key, 1);
        return 0;
    }
    if (key == VK_TAB && photoAreaMode_ == kAreaModePhotos && views_) {
        HWND view = views_->GetViewWindow();
        HWND focus = GetFocus();
        if (view && focus == view) {
            if (treePanel_ && treePanel_->IsOpen())
                ::SetFocus(treePanel_->Window());
        } else {
            views_->FocusView();
        }
    }
    return 0;
}

int BrowserScreen::OnDropFiles(HDROP drop) {
    if (!drop)
        return 0;
    char path[MAX_PATH] = "";
    UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count && !path[0]; ++i)
        DragQueryFileA(drop, i, path, MAX_PATH);
    DragFinish(drop);
    if (!path[0])
        return 0;
    if (isFolder(path)) {
        if (!views_ || !sameFolder(path, views_->Folder())) {
            std::string shown = withoutTrailingSlash(path) + "\\";
            OnSkinNotify(nullptr, kMsgGoToFolder, reinterpret_cast<WPARAM>(shown.c_str()), 0);
        }
        return 1;
    }
    if (IsShortcutFile(path))
        ResolveShortcut(path);
    // A shortcut that does not resolve stays a shortcut, which is no photo.
    if (IsSupportedImageFile(path) && !IsShortcutFile(path)) {
        OnSkinNotify(nullptr, kMsgShowPhoto, reinterpret_cast<WPARAM>(path), 0);
        return 1;
    }
    char text[MAX_PATH] = "", caption[MAX_PATH] = "";
    ResLibrary::LoadString(kStrNotAPhoto, text, MAX_PATH);
    ResLibrary::LoadString(kStrWarningCaption, caption, MAX_PATH);
    MessageBoxA(window_, text, caption, MB_ICONEXCLAMATION);
    return 1;
}

}  // namespace browser
