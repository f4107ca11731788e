/*
 * Keeps the module-wide state that the project code shares: names, current path, open view, flags
 * and page limit. The setters bring flags and limits into their valid range, so readers need no
 * checks of their own.
 */
#include "project_engine/ProjectModuleState.h"

#include "win32.h"

#include <cstring>

namespace {

ProjectModuleNames g_names;
int g_tempProjectMode = 0;
bool g_workspaceOpen = false;
char g_projectPath[MAX_PATH] = {};
int g_maxPages = 200;
int g_modified = 0;
int g_templateMode = 0;
ProjectEditWnd* g_workspaceView = nullptr;
// Only the pointer is kept: the array must live until another one, or null, is set.
const int* g_workPageNumbers = nullptr;

}  // namespace

const ProjectModuleNames& GetProjectModuleNames() { return g_names; }
void SetProjectModuleNames(const ProjectModuleNames& names) { g_names = names; }

int TempProjectMode() { return g_tempProjectMode; }
void SetTempProjectMode(int on) { g_tempProjectMode = on ? 1 : 0; }

bool ProjectWorkspaceOpen() { return g_workspaceOpen; }
void SetProjectWorkspaceOpen(bool open) { g_workspaceOpen = open; }

// The pointer stays the same for good, but the text behind it changes with the next
// SetCurrentProjectPath.
const char* GetCurrentProjectPath() { return g_projectPath; }
void SetCurrentProjectPath(const char* path) {
    std::strncpy(g_projectPath, path ? path : "", MAX_PATH - 1);
    g_projectPath[MAX_PATH - 1] = '\0';
}

ProjectEditWnd* GetWorkspaceEditWnd() { return g_workspaceView; }
void SetWorkspaceEditWnd(ProjectEditWnd* view) { g_workspaceView = view; }

int GetProjectTemplateMode() { return g_templateMode; }
// Only exactly 1 turns it on; 2 gives 0, unlike the other flags here.
void SetProjectTemplateMode(int mode) { g_templateMode = mode == 1 ? 1 : 0; }

int GetProjectModified() { return g_modified; }
void SetProjectModified(int modified) { g_modified = modified ? 1 : 0; }

int GetMaxProjectPageCount() { return g_maxPages; }
// Anything outside 2..2000 becomes 2000, not the nearest limit: 1 gives 2000 as well.
void SetMaxProjectPageCount(int count) { g_maxPages = count < 2 || count > 2000 ? 2000 : count; }

int ReadMaxProjectPageCount(const char* setPath) {
    SetMaxProjectPageCount(int(GetPrivateProfileIntA("USER", "MaxPrjNum", 200, setPath)));
    return g_maxPages;
}

void SetWorkPageNumbers(const int* numbers) { g_workPageNumbers = numbers; }
// Without a table, or for a negative page, the page itself is the answer. There is no upper check,
// so `page` must lie inside the array.
int WorkPageNumber(int page) { return g_workPageNumbers && page >= 0 ? g_workPageNumbers[page] : page; }
