/*
 * Fills the catalog combo boxes from XML catalogs and remembers the user's choice in the module's
 * ini file. A screen's name decides the kind, the kind decides the catalog file and also serves as
 * the key in the ini's DEFAULT section. Users see an entry's Name while the ini holds its Path, so
 * saving turns Name into Path and filling looks for the stored Path to select its Name again.
 * Strings go out through char buffers that callers must size to MAX_PATH.
 */
#include "Catalogs.h"

#include "ContentState.h"

#include "msxml/DomDocument.h"
#include "project_engine/ProjectDialogs.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace folivra {

namespace {

// Text of nothing but spaces gives an empty string: the first loop brings a up to b, and the
// second then has nothing to do.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    // The cast matters: isspace is undefined for the negative values a plain char can hold above
    // 0x7F.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool named(const msxml::DOMNode& node, const char* tag) { return lstrcmpiA(node.nodeName().c_str(), tag) == 0; }

// The catalog's "Theme" entries, or null when it cannot be read.
std::unique_ptr<msxml::DOMDocument> load(const char* path) {
    if (!path || !*path)
        return nullptr;
    std::unique_ptr<msxml::DOMDocument> xml = msxml::CreateDOMDocument("MSXML.DOMDocument");
    if (!xml || !xml->load(path))
        return nullptr;
    return xml;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

// out must hold MAX_PATH chars. Text that does not fit with its terminator becomes an empty string
// instead of a cut path: with MAX_PATH at 260, 259 characters are copied and 260 are not.
void copyOut(char* out, const std::string& text) {
    if (text.size() >= MAX_PATH)
        *out = '\0';
    else
        std::memcpy(out, text.c_str(), text.size() + 1);
}

bool isThemeScreen(const char* screen) {
    for (const char* s : {"folivra_wizardb", "folivra_selectthemes", "folivra_wizardb_tarn"})
        if (lstrcmpiA(screen, s) == 0)
            return true;
    return false;
}

}  // namespace

// Returns 1 with the Path of the first entry that has both the wanted Name and a Path, else 0 with
// buffer empty. Case is ignored, and spaces are trimmed from the catalog's text but not from name.
int FindCatalogPath(const char* catalogPath, char* buffer, const char* name) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    std::unique_ptr<msxml::DOMDocument> xml = name ? load(catalogPath) : nullptr;
    if (!xml)
        return 0;
    const msxml::DOMNodeList entries = xml->getElementsByTagName("Theme");
    for (long i = 0; i < entries.length(); ++i) {
        const msxml::DOMNodeList children = entries.item(i).childNodes();
        bool matched = false;
        for (long c = 0; c < children.length(); ++c) {
            const msxml::DOMNode child = children.item(c);
            if (!child)
                break;
            if (named(child, "Name")) {
                if (lstrcmpiA(trimmed(child.text()).c_str(), name) != 0)
                    break;
                // Restarting just once per entry keeps the loop finite, since the second pass
                // meets the same Name again.
                if (!matched) {
                    // Walk the entry again so that a Path before the Name is found too.
                    matched = true;
                    // The loop's ++c makes this 0, the entry's first child.
                    c = -1;
                }
            } else if (matched && named(child, "Path")) {
                const std::string path = trimmed(child.text());
                // Refused here because copyOut would empty the buffer and the caller would still
                // be told 1.
                if (path.size() >= MAX_PATH)
                    return 0;
                copyOut(buffer, path);
                return 1;
            }
        }
    }
    return 0;
}

// Returns true for a readable catalog even if it yields no names; selected then keeps its default.
// Otherwise selected is the first item whose Path equals remembered, or 0 when none does.
bool ReadCatalogItems(const char* catalogPath, const char* remembered, CatalogItems* out) {
    if (!out)
        return false;
    *out = CatalogItems{};
    std::unique_ptr<msxml::DOMDocument> xml = load(catalogPath);
    if (!xml)
        return false;
    const msxml::DOMNodeList entries = xml->getElementsByTagName("Theme");
    int chosen = -1;
    for (long i = 0; i < entries.length(); ++i) {
        const msxml::DOMNodeList children = entries.item(i).childNodes();
        bool mark = false;
        for (long c = 0; c < children.length(); ++c) {
            const msxml::DOMNode child = children.item(c);
            if (!child)
                break;
            if (named(child, "Path")) {
                // An empty remembered value must not match an entry whose Path is empty.
                if (remembered && *remembered && lstrcmpiA(trimmed(child.text()).c_str(), remembered) == 0)
                    mark = true;
            } else if (named(child, "Name")) {
                out->names.push_back(trimmed(child.text()));
                // The item this entry added, not the entry's number: entries
                // without a Name add none.
                if (mark && chosen < 0)
                    chosen = int(out->names.size()) - 1;
                // The Name ends the entry's scan, so an entry adds one item at most and is marked
                // by a Path standing ahead of its Name.
                break;
            }
        }
    }
    if (!out->names.empty())
        out->selected = chosen >= 0 ? chosen : 0;
    return true;
}

const char* CatalogKindOfScreen(const char* screen) {
    if (!screen)
        return "Layout";
    if (isThemeScreen(screen))
        return "Theme";
    if (lstrcmpiA(screen, "folivra_selectclipart") == 0)
        return "ClipArts";
    return "Layout";
}

// Clip art has one catalog for both orientations; other kinds name both folder and file, so
// "Theme" ends in Theme\Theme.xml below the orientation's folder.
void CatalogFileOfKind(const char* kind, char* out) {
    char rest[MAX_PATH];
    if (lstrcmpiA(kind, "ClipArts") == 0)
        std::snprintf(rest, sizeof rest, "Contents\\Common\\ClipArts\\ClipArts.xml");
    else
        std::snprintf(rest, sizeof rest, "Contents\\Fv\\%s\\%s\\%s.xml", OrientationFolder(), kind, kind);
    ProgramPath(rest, out);
}

std::string ReadDefaultSetting(const char* key) {
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA("DEFAULT", key, "", value, sizeof value, iniPath().c_str());
    return value;
}

namespace {

// Returns 0 when the catalog cannot be read. With empty set, the combo has already been cleared by
// then and stays without items.
int fillCombo(const char* screen, const char* combo, const char* kind, bool empty) {
    HWND window = TrlFindScreen(screen);
    char catalog[MAX_PATH];
    CatalogFileOfKind(kind, catalog);
    const std::string remembered = ReadDefaultSetting(kind);
    if (empty)
        TrlComboResetContent(window, combo);
    CatalogItems items;
    if (!ReadCatalogItems(catalog, remembered.c_str(), &items))
        return 0;
    for (const std::string& name : items.names)
        TrlComboAddString(window, combo, name.c_str());
    if (items.selected >= 0)
        TrlComboSetItemSelected(window, combo, items.selected, 1);
    LOGFONTA font{};
    if (HWND edit = TrlGetComboListWindow(window, combo); edit && ResLibrary::GetLogFont(&font, 0)) {
        // The font goes with the edit window, which keeps using it.
        static HFONT interfaceFont = CreateFontIndirectA(&font);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(interfaceFont), 1);
    }
    return 1;
}

}  // namespace

int FillCatalogCombo(const char* screen, const char* combo) {
    if (!screen || !combo)
        return 0;
    return fillCombo(screen, combo, isThemeScreen(screen) ? "Theme" : "Layout", true);
}

int FillClipArtCombo() { return fillCombo("folivra_selectclipart", "Themes", "ClipArts", false); }

void SaveCatalogDefault(const char* screen, const char* combo) {
    if (!screen || !combo)
        return;
    // Unlike filling, which falls back to "Layout" for unknown screens, saving leaves the ini
    // untouched for them.
    const char* kind = nullptr;
    if (isThemeScreen(screen))
        kind = "Theme";
    else if (lstrcmpiA(screen, "folivra_wizardc") == 0)
        kind = "Layout";
    else if (lstrcmpiA(screen, "folivra_selectclipart") == 0)
        kind = "ClipArts";
    if (!kind)
        return;
    char text[MAX_PATH] = "";
    TrlGetComboText(TrlFindScreen(screen), combo, text, sizeof text);
    StoreCatalogChoice(kind, text);
}

void StoreCatalogChoice(const char* kind, const char* text) {
    if (!kind || !text)
        return;
    char catalog[MAX_PATH];
    CatalogFileOfKind(kind, catalog);
    char path[MAX_PATH] = "";
    // Text that names no entry is stored as it stands. If it is no entry's Path either, the next
    // fill selects item 0.
    if (!FindCatalogPath(catalog, path, text))
        copyOut(path, text);
    WritePrivateProfileStringA("DEFAULT", kind, path, iniPath().c_str());
}

}  // namespace folivra
