// The photo book's frame window: made on the first ShowWorkspace as a child of
// the project manager's host window, with the skin loaded and the workspace
// screen made in its WM_CREATE; messages routed by range.
#include "FolivraModule.h"
#include "OptionPanels.h"
#include "BookFullView.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/FrameClass.h"
#include "project_engine/ProjectScreen.h"
#include "photo_book/ModuleWindowNames.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"

#include <cstring>

namespace folivra {

namespace {

HWND g_frame = nullptr;
int g_modal = 0;
int g_customFlag = 0;
char g_layout[MAX_PATH] = "";
char g_image[MAX_PATH] = "";
char g_className[MAX_PATH] = "";
char g_title[MAX_PATH] = "";
int g_classRegistered = 0;
WorkspaceMaker g_maker = nullptr;

SkinDialog* makeWorkspace() { return g_maker ? g_maker(kWorkspaceScreen) : new ProjectScreen; }

// The workspace is screen 0 of the module's screen set, which owns it.
SkinDialog* workspace() { return dynamic_cast<SkinDialog*>(ProjectScreenSet::Instance().GetScreen(0)); }

SkinDialog* ensureWorkspace() {
    if (!workspace())
        ProjectScreenSet::Instance().Set(0, makeWorkspace());
    return workspace();
}

void buildSkinPaths() {
    GetModuleFolder(g_layout);
    lstrcpynA(g_image, g_layout, MAX_PATH);
    lstrcatA(g_layout, kLayoutFile);
    lstrcatA(g_image, kImageFile);
}


LRESULT onCreate(HWND window) {
    g_frame = window;
    SelectModuleSkin();
    SkinDialog* space = ensureWorkspace();
    HWND screen = space ? space->CreateScreen(window, 0, 0) : nullptr;
    if (!screen) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    ShowWindow(screen, SW_SHOW);
    CreatePageView(screen);
    CreateOptionPanels(screen);
    TrlSetReady(1);
    return 1;
}

// The frame's own messages below 1524: the screen manager's.
LRESULT onFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(window) ? 0 : -1;
    case WM_SIZE: {
        // A size relayed from the project manager's window moves the frame
        // itself; the frame's own size then reaches the workspace.
        RECT own;
        GetClientRect(window, &own);
        if (own.right != LOWORD(lParam) || own.bottom != HIWORD(lParam)) {
            MoveWindow(window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        }
        if (SkinScreen* space = WorkspaceScreen()) {
            MoveWindow(space->GetHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            RelayPageView(space->GetHwnd());
            if (ProjectScreen* book = BookScreen())
                book->LayoutPanels();
            LayoutOptionPanels(space->GetHwnd());
        }
        return 0;
    }
    case WM_PAINT:
        return ValidateFrame(window);
    case WM_DESTROY:
        // The frame ends itself only: the host's message loop goes on.
        if (g_frame == window) {
            g_frame = nullptr;
            if (FolivraModule* module = TheModule())
                module->ForgetFrame();
        }
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

HWND FrameWindow() { return g_frame; }
void SetWorkspaceMaker(WorkspaceMaker maker) { g_maker = maker; }
ProjectScreen* BookScreen() { return ProjectScreenSet::Instance().Workspace(); }
SkinScreen* WorkspaceScreen() {
    SkinDialog* space = workspace();
    return space && space->IsAlive() ? space : nullptr;
}
const char* LayoutPath() { return g_layout; }
const char* ImagePath() { return g_image; }
int ModalScreenOpen() { return g_modal; }

void CloseScreens() {
    DropBookFullView();
    DestroyPageView();
    DestroyOptionPanels();
    if (g_frame && IsWindow(g_frame))
        DestroyWindow(g_frame);
    g_frame = nullptr;
    ProjectScreenSet::Instance().Clear();
    if (g_classRegistered)
        UnregisterClassA(g_className, LibraryInstance());
    g_classRegistered = 0;
}

void SelectModuleSkin() {
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandOwner, kProjectManagerModuleId);
    buildSkinPaths();
    TrlSelectSkin(FolivraEventRows(), kEventRows, g_layout, g_image, "");
}

int RunSkinScreen(HWND owner, const char* screen) {
    SelectModuleSkin();
    ++g_modal;
    int result = TrlRunDialog(owner, screen);
    --g_modal;
    return result;
}

HWND CreateFrameWindow(HWND parent) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    g_customFlag = 0;
    InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, 5, 0, reinterpret_cast<long>(&g_customFlag));
    LoadModuleWindowNames(g_className, g_title);
    // Without its resource library the module still shows: its class needs a name.
    if (!g_className[0])
        lstrcpynA(g_className, "FolivraFrame", MAX_PATH);
    SkinDialog* space = ensureWorkspace();
    if (!RegisterFrameClass(LibraryInstance(), g_className, &FrameProc, kIconModule))
        return nullptr;
    g_classRegistered = 1;
    LoadModuleSkinTables();
    buildSkinPaths();
    if (!TrlLoadSkin(FolivraEventRows(), kEventRows, g_layout, g_image, ""))
        return nullptr;
    RECT area = {0, 0, 0, 0};
    if (parent)
        GetWindowRect(parent, &area);
    HWND frame = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, area.right - area.left,
                                 area.bottom - area.top, parent, nullptr, LibraryInstance(), nullptr);
    if (!frame || !IsWindow(frame))
        return nullptr;
    SetModuleMainWindow(frame);
    if (space && space->IsAlive())
        SetActiveWindow(space->GetHwnd());
    return frame;
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message >= kNoticeFirst && message <= kNoticeLast) {
        // The screen set routes a notice to its active screen, a point of
        // another screen's in the active screen's coordinates.
        return WorkspaceScreen() ? ProjectScreenSet::Instance().DispatchNotice(window, message, wParam, lParam) : 0;
    }
    if (message >= kScreenMessageFirst && message <= kScreenMessageLast) {
        // The workspace keeps nothing free on the right until its panels are made.
        if (message == kFrameFreeRight && wParam)
            *reinterpret_cast<int*>(wParam) = 0;
        SkinScreen* screen = WorkspaceScreen();
        return screen ? screen->OnMessage(window, message, wParam, lParam) : 0;
    }
    if (message == kFrameStoreSelection)
        return 1;
    if (message > kFrameStoreSelection && message < kNoticeFirst)
        return 1;
    if (message < kScreenManagerEnd)
        return onFrameMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

int MoveControlLeft(HWND screen, const char* control, int dx, int width) {
    HWND child = screen && control ? TrlFindControl(screen, control) : nullptr;
    if (!child)
        return 0;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, screen, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(child, r.left - dx, r.top, width ? width : r.right - r.left, r.bottom - r.top, TRUE);
    return 1;
}

}  // namespace folivra
