// ProjectModule: the interface of the project modules (photo book 13,
// calendar 12) that the project manager drives. It extends Module by the
// operations below, in this order after Module's own; the project manager
// calls them through this class only, so the order is the interface.
//
// Command operations answer 1 when done and 0 when the module has no
// workspace or no open page document yet (the first ShowWorkspace makes it).
#pragma once

#include "director/Module.h"
#include "director/SharedObj.h"
#include "win32/base.h"

// The message between the project modules and the project manager: to
// shared object 24 with the sub-codes of the project manager, and from the
// project manager to the current project module's Interface.
inline constexpr unsigned int IFM_PROJECT = 0x8000000Du;
inline constexpr long SOBJID_PROJECT = 24;

inline constexpr long kProjectManagerModuleId = 9;
inline constexpr long kCalendarModuleId = 12;
inline constexpr long kPhotoBookModuleId = 13;

// Sub-codes of IFM_PROJECT.
enum : unsigned int {
    PRJ_REGISTER = 0,
    PRJ_UNREGISTER = 1,
    PRJ_GETCURRENT = 2,
    PRJ_MAKECURRENT = 3,
    PRJ_DISPLAYENTRY = 4,
    PRJ_DISPLAYCOUNT = 5,
    PRJ_RESIZED = 5,  // to a module: the host's new size, l = height << 16 | width
    PRJ_SHOWCURRENT = 6,
    PRJ_SHOWWORKSPACE = 7,  // to a module
    PRJ_PARENTWINDOW = 8,
    PRJ_PANELWINDOW = 9,
    PRJ_PANELRECT = 10,
    PRJ_PANELSHOWN = 11,  // to a module
    PRJ_MAINRECT = 12,
    PRJ_EDGERECT = 13,
    PRJ_RELAY2054 = 14,  // to a module
    PRJ_RELAY2105 = 15,
    PRJ_RELAY2107 = 16,
    PRJ_OPENCLIPBOARD = 17,
    PRJ_HANDEDPHOTOS = 18,
    PRJ_HANDEDFLAG = 19,
    PRJ_FOLDERPANEL = 20,
    PRJ_DRAGNOTICE = 3035,  // to a module: l = the host's message record
    PRJ_DRAGNOTICE2 = 3037,
};

// Items of the project manager's menu that reach a project module: item k in
// 1..12 calls the command operation CmdNew + k - 1, item 20 CmdPreview.
enum ProjectMenuItem : int {
    kItemNew = 1,
    kItemOpen,
    kItemSave,
    kItemSaveAsProject,
    kItemSaveAsImage,
    kItemSaveAsImages,
    kItemUndo,
    kItemRedo,
    kItemAddText,
    kItemBringForward,
    kItemSendBack,
    kItemRemove,
    kItemPreview = 20,
};

// Menu states GetCommandState answers.
inline constexpr int kCommandEnabled = 0;
inline constexpr int kCommandGreyed = 2;

class ProjectModule : public Module {
public:
    ~ProjectModule() override;
    // Answers (IFM_PROJECT, 7) by showing the workspace (answer 0); anything
    // else is not handled.
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

    // The module's display name, in a buffer the module owns.
    virtual const char* GetProjectTypeName() = 0;
    // Announces the module to shared object 24, then registers it with the
    // director; the director's answer (0: the caller deletes the module).
    virtual int RegisterProject();
    virtual int UnregisterProject();
    virtual void ShowWorkspace() = 0;
    virtual int HideWorkspace() = 0;
    // The last photo placed into the project, into a buffer of MAX_PATH;
    // 0 with the buffer untouched when there is none.
    virtual int GetLastPhotoPath(char* buffer) = 0;
    virtual int OpenProject(const char* path) = 0;
    // 1 to go on, 0 when the user cancelled; 1 at once when not modified.
    virtual int QuerySaveChanges() = 0;
    virtual int StartProjectWizard() = 0;
    // Nonzero lets the project manager leave for print or share.
    virtual int ExportPagesForOutput() = 0;
    virtual int CmdNew() = 0;
    virtual int CmdOpen() = 0;
    virtual int CmdSave() = 0;
    virtual int CmdSaveAsProject() = 0;
    virtual int CmdSaveAsImage() = 0;
    virtual int CmdSaveAsImages() = 0;
    virtual int CmdUndo() = 0;
    virtual int CmdRedo() = 0;
    virtual int CmdAddText() = 0;
    virtual int CmdBringForward() = 0;
    virtual int CmdSendBack() = 0;
    virtual int CmdRemove() = 0;
    virtual int CmdPreview() = 0;
    // The menu state of `item` into *state (kCommandEnabled or kCommandGreyed); 1.
    virtual int GetCommandState(int item, int* state) = 0;
    // With null the number of photos; else fills that many MAX_PATH buffers.
    // -1 without a workspace.
    virtual int GetProjectPhotos(char** buffers) = 0;
    virtual int GetFirstPhotoPath(char* buffer) = 0;
    // A ShowWindow command (5 shows, 0 hides) for the workspace's panels.
    virtual int ShowPanels(int show) = 0;
    virtual int AddPhotos(char** paths, int count) = 0;
    virtual int CloseDocument() = 0;
    virtual void SetModified(int flag) = 0;
    virtual int IsBusy() = 0;

    // The framework's switch questions, public for the project manager.
    int AllowActivate(Module* previous) override { return Module::AllowActivate(previous); }
    int AllowDeactivate(Module* next) override { return Module::AllowDeactivate(next); }
    void ActivateSelf(Module* previous) override { Module::ActivateSelf(previous); }
    void DeactivateSelf(Module* next) override { Module::DeactivateSelf(next); }

    // The frame window the module shows its workspace in; null until the
    // first ShowWorkspace makes it.
    HWND FrameWindow() const { return frame_; }

protected:
    void SetFrameWindow(HWND frame) { frame_ = frame; }

private:
    HWND frame_ = nullptr;
};

// Sends IFM_PROJECT to shared object 24 with a pointer in w; the object's answer.
// Pointers (modules, windows, the host's message records of 3035 and 3037)
// travel in the framework's message parameters, which hold a pointer whole.
static_assert(sizeof(long) >= sizeof(void*), "message parameters must hold a pointer");
long SendProjectManager(unsigned int subCode, const void* w, const void* l = nullptr);
