// The project manager (module 9): it makes SOBJProject on its first
// activation, loads the project modules from the subfolders of its
// project-types folder, hosts the current one in its frame window, passes its
// menu commands on and decides what happens to the photos and the open
// project when the user leaves.
#pragma once

#include "ProjectIds.h"

#include "director/Module.h"
#include "director/SharedObj.h"
#include "project_engine/ProjectModule.h"
#include "trellui/Trellui.h"
#include "win32.h"

#include <array>
#include <string>
#include <vector>

namespace project {

class SOBJProject;

// The photos the user brought into the project manager: owned path buffers,
// the pointers the project modules are handed, the focus and where they came from.
struct HandedPhotoList {
    std::vector<std::array<char, MAX_PATH>> paths;
    std::vector<char*> pointers;
    int focus = -1;
    int fromBrowser = 0;

    void Clear();
    void Add(const char* path);
    int Count() const { return int(paths.size()); }
    char** Pointers() { return pointers.empty() ? nullptr : pointers.data(); }
};

// Never registered: subscribed at host object 9, it hears the main window.
class SOBJProjectHook : public SharedObj {
public:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long record) override;
    void SetRefreshPending(int on) { refreshPending_ = on; }

private:
    long OnTransferFile();
    int refreshPending_ = 0;
};

class ProjectManagerModule : public Module {
public:
    ProjectManagerModule();
    ~ProjectManagerModule() override;
    long GetRegID() override { return kModuleId; }
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

    int AllowDeactivate(Module* next) override;
    void ActivateSelf(Module* previous) override;
    void DeactivateSelf(Module* next) override;

    SOBJProject* Projects() const { return projects_; }
    // Menu item 0's caption as the mini browser's panel now is.
    void UpdateFolderPanelMenuText();

private:
    long OnMenu(unsigned subCode, long w, long l);
    void ExecuteItem(ProjectModule* current, long item);
    int ItemState(ProjectModule* current, long item);
    int ItemCaption(long item, char* buffer);
    void LoadProjectModules();
    void WriteFromModule();
    void RunWizard(HWND owner);
    void CreateFrameAndHook(HWND work);

    SOBJProjectHook* hook_ = nullptr;
    SOBJProject* projects_ = nullptr;
};

// Module-wide values.
HINSTANCE LibraryInstance();
ProjectManagerModule* TheModule();
HandedPhotoList& HandedPhotos();
// "Projects.ini" in the per-user "Projects" folder and "Project.set" beside the module.
const char* ProjectsIniPath();
// A path under the per-user data folder: the folder, a backslash and `relative`.
std::string UserDataPath(const char* relative);
const char* ProjectSetPath();
// Reads the defaults from another file from now on (tests give their own).
void SetProjectSetPath(const char* path);
int ResourcesComplete();
// The current project module, asked of SOBJProject; null without one.
ProjectModule* CurrentProjectModule();

// The library's start and end.
int ProjectAttach(HINSTANCE instance, const char* resLibrary = nullptr);
void ProjectDetach();

// The frame window in the work window, and its main screen.
HWND ProjectFrameWindow();
HWND MainScreenWindow();
HWND CreateProjectFrame(HWND work);
void DestroyProjectFrame();
// Re-selects the project manager's skin before a modal screen runs.
void SelectProjectSkin();
// 1 while the wizard on screen (or last shown) came with this activation.
int WizardShownByActivation();
// The wizard's close asks for the return to the module the user came from;
// only the activation that showed it acts on that.
void RequestReturnToPrevious();
// The control panel's wizard button: the wizard of the current wizard kind.
void ReopenWizard();
// The end of an activation, once it has returned: the default project type
// becomes current (or its wizard starts again), photos handed over in the
// meantime reach it and its name is remembered.
void SelectDefaultAfterActivation();
// The combo's choice of display entry `index`: the open project may keep the
// current type; the chosen type becomes current and starts its wizard.
void ChooseProjectType(int index);
// The close question answered for the frame: the next leave asks nothing.
void SetSkipSaveQuestionOnce();
// 1 while the application closes (the host's WM_CLOSE reached the hook).
int ApplicationClosing();
// The event table handed to the skinned-UI library, and its row count.
const TrlEventRow* ProjectEventRows();
int ProjectEventRowCount();
// The frame's end: the GDI+ count this module raised goes down again.
void FrameDestroyed();

// Posted to the frame at the end of an activation: the default project type
// is made current once the activation has returned.
inline constexpr UINT kFrameSelectDefault = WM_USER + 0x50;

}  // namespace project
