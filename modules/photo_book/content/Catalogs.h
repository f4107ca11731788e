// The content catalogs "Theme.xml", "Layout.xml" and "ClipArts.xml": display
// names for folders and albums, the skin combos filled from them and the
// choice remembered per kind in section "DEFAULT" of the settings file.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace folivra {

// The Path of the first entry whose Name equals `name` (letter case aside),
// wherever the Path stands in the entry. 1 with it in `buffer` (MAX_PATH
// bytes); 0 with an empty buffer.
int FindCatalogPath(const char* catalogPath, char* buffer, const char* name);

// What a combo shows of a catalog: the first Name of every entry in order, and
// the item preselected: the one added by the first entry whose Path, standing
// before its Name, equals `remembered`, else item 0. False when the catalog
// cannot be read.
struct CatalogItems {
    std::vector<std::string> names;
    int selected = -1;
};
bool ReadCatalogItems(const char* catalogPath, const char* remembered, CatalogItems* out);

// The catalog and "DEFAULT" key a screen uses: "Theme" for the theme
// screens, "ClipArts" for "folivra_selectclipart", "Layout" for the others.
const char* CatalogKindOfScreen(const char* screen);
// "<program>Contents\Fv\<orientation>\<kind>\<kind>.xml", or the clip-art
// catalog for "ClipArts".
void CatalogFileOfKind(const char* kind, char* out);

// Fills combo `combo` of screen `screen` from the theme or layout catalog.
int FillCatalogCombo(const char* screen, const char* combo);
// Fills "Themes" of "folivra_selectclipart" from the clip-art catalog.
int FillClipArtCombo();
// Remembers the combo's text, as its Path, under the screen's kind.
void SaveCatalogDefault(const char* screen, const char* combo);
// "DEFAULT" / kind := the Path of the entry named `text`, or `text` itself.
void StoreCatalogChoice(const char* kind, const char* text);

// "DEFAULT" / key of the settings file ("" when absent).
std::string ReadDefaultSetting(const char* key);

}  // namespace folivra
