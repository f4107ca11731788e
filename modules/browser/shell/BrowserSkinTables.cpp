#include "BrowserSkinTables.h"

#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

namespace browser {

namespace {

// The archive's plain pictures; the composed buttons and dialog parts come
// with the screens that use them.
const SkinNameRecord kImages[] = {
    {"thumbframe", 1},
    {"thumbselect", 1},
    {"subfolderbox", 3},
};

const SkinModuleTables kTables = {kImages, static_cast<int>(sizeof kImages / sizeof kImages[0]),
                                  nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

int LoadBrowserSkinTables() {
    SetModuleSkinFolderName("UI\\");
    SetSkinModuleTables(&kTables);
    return LoadModuleSkinTables();
}

}  // namespace browser

namespace browser {

void OnBrowserSkinStyleChanged() { TheSkinImageTable().FreeAll(); }

}  // namespace browser
