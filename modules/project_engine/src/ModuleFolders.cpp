/*
 * Finds the folder of the running program and assigns a picture to the image slots of a skin
 * button.
 */
#include "project_engine/ModuleFolders.h"

#include "trellui/Trellui.h"

#include <cstring>

int GetProgramDir(char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    char path[MAX_PATH];
    // A length of MAX_PATH means the path was cut, so it counts as a failure.
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    char* slash = std::strrchr(path, '\\');
    if (!slash)
        return 0;
    // Cuts after the last backslash, which is kept.
    slash[1] = '\0';
    std::strcpy(out, path);
    return 1;
}

void SetSkinButtonStateImage(HWND screen, const char* control, int state, int kind, HGLOBAL dib) {
    int image = state;
    int also = 0;
    // Some states fill two slots: state 3 sets images 3 and 2 for both kinds.
    if (kind == 3) {
        static constexpr int kThreeState[] = {0, 4, 1, 3, 3};
        if (state >= 1 && state <= 4)
            image = kThreeState[state];
        if (state == 3)
            also = 2;
    } else if (kind == 2) {
        static constexpr int kTwoState[] = {0, 4, 1, 3};
        if (state >= 1 && state <= 3)
            image = kTwoState[state];
        if (state == 1)
            also = 5;
        else if (state == 3)
            also = 2;
    }
    TrlSetButtonImage(screen, control, image, dib);
    if (also)
        TrlSetButtonImage(screen, control, also, dib);
}
