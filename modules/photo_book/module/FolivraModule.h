// The photo-book project module (module 13): the module object the library's
// entry makes and registers with the project manager and the director, its
// module-wide values, and the frame window its workspace lives in.
#pragma once

#include "FolivraIds.h"

#include "project_engine/ProjectModule.h"
#include "trellui/Trellui.h"
#include "win32.h"

class ProjectEditWnd;
class ProjectScreen;
class SkinScreen;
class SkinDialog;

namespace folivra {

class FolivraModule : public ProjectModule {
public:
    ~FolivraModule() override;
    long GetRegID() override { return kModuleId; }
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;
    // A project module is shown and hidden through ShowWorkspace and HideWorkspace only.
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

    // The frame window was destroyed.
    void ForgetFrame() { SetFrameWindow(nullptr); }

private:
    long OnCommandBar(unsigned subCode, long w, long l);
    long OnMenu(unsigned subCode, long w, long l);
    long OnUiState(unsigned subCode, long w);
    long OnProject(unsigned subCode, long w, long l);
    int CreateFrame();
    int fileCommand(int command);
    int bookCommand(int command);

    char displayName_[MAX_PATH] = "";
};

// The library's start and end: keep the instance, bind BookRes (beside the
// module, or `resLibrary` when given), make and register the module unless
// module 13 exists (answers 1 in every case); on unloading, close the screens
// and free the binding.
int FolivraAttach(HINSTANCE instance, const char* resLibrary = nullptr);
void FolivraDetach();

// Module-wide values.
HINSTANCE LibraryInstance();
FolivraModule* TheModule();
HWND FrameWindow();
// 1 when BookRes was found with the nine entries its binding needs.
int ResourcesComplete();
const char* ProjectPath();
void SetProjectPath(const char* path);
int IsModified();
void SetLastPhotoPath(const char* path);
// The mini browser panel's state the workspace keeps (bit 0 shown, bit 1
// detached, bits 16-31 width); handed to the mini browser with its message 7.
int* MiniBrowserPanelState();
// The project manager's panel flag (0x100 while its control panel auto-hides).
int PanelFlag();

// The event table handed to the skinned-UI library (kEventRows rows).
const TrlEventRow* FolivraEventRows();
// The module folder followed by the layout and image files.
const char* LayoutPath();
const char* ImagePath();

// Selects the module's skin for its screens: shared value 5 := 9, so that the
// project manager takes the skinned screens' numbered commands, then the
// module's event table and skin files.
void SelectModuleSkin();
// Runs a skin screen of the module as a modal dialog; the dialog's result.
int RunSkinScreen(HWND owner, const char* screen);
// 1 while a modal skin screen of the module is open.
int ModalScreenOpen();

// The frame window: made as a child of the project manager's host window on
// the first ShowWorkspace (null when the class or the skin cannot be had).
HWND CreateFrameWindow(HWND parent);
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The workspace screen "folivra_screenproject" while its window lives.
SkinScreen* WorkspaceScreen();
// The workspace's book (null when a test made a plain skin screen in its place).
ProjectScreen* BookScreen();
void CloseScreens();
// The page edit window on the workspace screen (null until it is made).
ProjectEditWnd* PageView();
void CreatePageView(HWND screen);
void RelayPageView(HWND screen);
void DestroyPageView();
// Makes the workspace screen object in place of the plain skin dialog (null
// restores it); the module deletes what it makes.
using WorkspaceMaker = SkinDialog* (*)(const char* name);
void SetWorkspaceMaker(WorkspaceMaker maker);

// Moves a skin control of a screen dx pixels to the left and gives it `width`
// (0 keeps it); 0 when the screen or the control is missing.
int MoveControlLeft(HWND screen, const char* control, int dx, int width);

}  // namespace folivra
