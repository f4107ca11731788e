/*
 * Keeps the choices that steer the photo book's content in plain globals behind getters and
 * setters, and builds paths below the program folder. The string setters copy into fixed MAX_PATH
 * buffers, so the caller keeps its own string, and a null path clears the stored value.
 */
#include "ContentState.h"

#include "project_engine/ModuleFolders.h"
#include "win32.h"

#include <cstdio>

namespace folivra {

// Module-wide; the program folder is empty unless a test stands one in.
int g_orientation = 0;
unsigned g_kind = kKindThemes;
int g_clipArt = 0;
char g_chosenItem[MAX_PATH] = "";
char g_programFolder[MAX_PATH] = "";
char g_chosenBackground[MAX_PATH] = "";

int GetPageOrientation() { return g_orientation; }
void SetPageOrientation(int orientation) { g_orientation = orientation; }
// Any value other than 1 counts as landscape.
const char* OrientationFolder() { return g_orientation == 1 ? "Port" : "Land"; }

unsigned GetContentKind() { return g_kind; }
void SetContentKind(unsigned kind) { g_kind = kind; }

int GetClipArtMode() { return g_clipArt; }
void SetClipArtMode(int on) { g_clipArt = on; }

const char* GetChosenPageItem() { return g_chosenItem; }
void SetChosenPageItem(const char* path) { std::snprintf(g_chosenItem, sizeof g_chosenItem, "%s", path ? path : ""); }

const char* GetChosenBackgroundItem() { return g_chosenBackground; }
void SetChosenBackgroundItem(const char* path) {
    std::snprintf(g_chosenBackground, sizeof g_chosenBackground, "%s", path ? path : "");
}

// Joins the two parts without adding a separator, so "C:\App\" and "Contents\" give
// "C:\App\Contents\". A result of MAX_PATH characters or more is emptied, because a cut path could
// name something else.
void ProgramPath(const char* rest, char* out) {
    char program[MAX_PATH] = "";
    if (*g_programFolder)
        std::snprintf(program, sizeof program, "%s", g_programFolder);
    else
        GetProgramDir(program);
    const int n = std::snprintf(out, MAX_PATH, "%s%s", program, rest ? rest : "");
    if (n < 0 || n >= MAX_PATH)
        *out = '\0';
}

}  // namespace folivra

namespace folivra_testing {
void SetProgramFolder(const char* folder) {
    std::snprintf(folivra::g_programFolder, sizeof folivra::g_programFolder, "%s", folder ? folder : "");
}
}  // namespace folivra_testing
