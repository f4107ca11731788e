// The module-wide values of a project module that the page engine and the
// project file code read: the module's file and string names, the project
// that is open, the temporary-project switch and whether the workspace (and
// so the owner of warning boxes) exists. Each module library links its own
// copy, as every module keeps its own state.
#pragma once

// What differs between the photo-book and the calendar module.
struct ProjectModuleNames {
    const char* setFile = "Folivra.set";
    const char* resLibrary = "BookRes.dll";
    // Per-user folder of the working files, under the per-user data folder.
    const char* workFolder = "Fv";
    // The tool bar screen whose "Undo", "Redo" and "Remove" the page editor sets.
    const char* toolbarScreen = "folivra_toolbar";
    // "Can not locate the file %s!", "Failed to save file.", the module's
    // display name and "Untitled".
    int missingFileString = 1607;
    int saveFailedString = 1621;
    int moduleNameString = 1523;
    int untitledString = 1543;
};

const ProjectModuleNames& GetProjectModuleNames();
void SetProjectModuleNames(const ProjectModuleNames& names);

// On only while the module writes its temporary project and reads it back.
int TempProjectMode();
void SetTempProjectMode(int on);

// Missing-file warnings are shown only while the workspace exists.
bool ProjectWorkspaceOpen();
void SetProjectWorkspaceOpen(bool open);

// Path of the project file that is open; empty for none.
const char* GetCurrentProjectPath();
void SetCurrentProjectPath(const char* path);

// The workspace's page edit window, null while there is none.
class ProjectEditWnd;
ProjectEditWnd* GetWorkspaceEditWnd();
void SetWorkspaceEditWnd(ProjectEditWnd* view);

// The template mode of the project: 0 theme-based, 1 custom.
int GetProjectTemplateMode();
void SetProjectTemplateMode(int mode);

// The project's unsaved-changes mark.
int GetProjectModified();
void SetProjectModified(int modified);

// Slots of the working page files: "MaxPrjNum" of section "USER" of the
// module's settings file (default 200; below 2 or above 2000 reads as 2000).
int GetMaxProjectPageCount();
void SetMaxProjectPageCount(int count);
// Reads the key from the settings file at `setPath` and keeps the result.
int ReadMaxProjectPageCount(const char* setPath);

// The working-file number of each page in book order (the workspace's page
// table, at least as many entries as pages); null numbers page i as file i.
void SetWorkPageNumbers(const int* numbers);
int WorkPageNumber(int page);
