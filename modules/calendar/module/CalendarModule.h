// The calendar project module (module 12): the module object the library's
// entry makes and registers with the project manager and the director, its
// module-wide values, and the frame window its workspace lives in.
#pragma once

#include "CalendarIds.h"

#include "project_engine/ProjectModule.h"
#include "trellui/Trellui.h"
#include "win32.h"

class ProjectEditWnd;
class SkinScreen;
class SkinDialog;

namespace calendar {

class CalendarWorkspace;

class CalendarModule : public ProjectModule {
public:
    ~CalendarModule() override;
    long GetRegID() override { return kModuleId; }
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;
    void ActivateSelf(Module*) override {}
    void DeactivateSelf(Module*) override {}

    const char* GetProjectTypeName() override;
    void ShowWorkspace() override;
    int HideWorkspace() override;
    int GetLastPhotoPath(char* buffer) override;
    int OpenProject(const char* path) override;
    int QuerySaveChanges() override;
    int StartProjectWizard() override;
    int ExportPagesForOutput() override;
    int CmdNew() override;
    int CmdOpen() override;
    int CmdSave() override;
    int CmdSaveAsProject() override;
    int CmdSaveAsImage() override;
    int CmdSaveAsImages() override;
    int CmdUndo() override;
    int CmdRedo() override;
    int CmdAddText() override;
    int CmdBringForward() override;
    int CmdSendBack() override;
    int CmdRemove() override;
    int CmdPreview() override;
    int GetCommandState(int item, int* state) override;
    int GetProjectPhotos(char** buffers) override;
    int GetFirstPhotoPath(char* buffer) override;
    int ShowPanels(int show) override;
    int AddPhotos(char** paths, int count) override;
    int CloseDocument() override;
    void SetModified(int flag) override;
    int IsBusy() override;

    void ForgetFrame() { SetFrameWindow(nullptr); }

private:
    long OnMenu(unsigned subCode, long w, long l);
    long OnProject(unsigned subCode, long w, long l);
    int CreateFrame();
    int workspaceCommand(int command);

    char displayName_[MAX_PATH] = "";
    int photoCount_ = 0;
};

// The library's start and end: bind CalendarRes (beside the module, or
// `resLibrary`), set the module's names for the page engine, read the year
// bounds, make and register the module unless module 12 exists (1 in every
// case); on unloading, close the screens and free the binding.
int CalendarAttach(HINSTANCE instance, const char* resLibrary = nullptr);
void CalendarDetach();

HINSTANCE LibraryInstance();
CalendarModule* TheModule();
HWND FrameWindow();
int ResourcesComplete();
int IsModified();
// The calendar menu item's caption: string 1509 with 1504 (hidden) or 1505
// (shown). 0 without a frame window.
int UpdateBrowserPanelMenuText(int shown);
// The docked mini browser shown (the frame beside it) or hidden (the frame
// over the whole work window); a detached panel is not hidden.
void ShowBrowserPanel(HWND frame, int show);
int BrowserPanelShown();
// The tool bar, option panel, page edit window and the strip (twelve
// months) or the "Blank background" box (one page) shown or hidden.
void ShowFramePanels(int show);

const TrlEventRow* CalendarEventRows();
void SelectModuleSkin();
int RunSkinScreen(HWND owner, const char* screen);
int ModalScreenOpen();

HWND CreateFrameWindow(HWND parent);
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
SkinScreen* WorkspaceScreen();
CalendarWorkspace* Workspace();
void CloseScreens();

}  // namespace calendar
