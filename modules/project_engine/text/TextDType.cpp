/*
 * Draws a text object as an 8-bit coverage mask with the DType engine. Starting the engine also
 * builds a sorted table of the installed font files. A render call then picks a table entry for
 * the text, loads that font if it is not the one in use, measures the lines, draws them into one
 * buffer and copies that into a new DIB. Engine, table and loaded font live in one shared state,
 * so the engine must be started first; until then, and after a shutdown, rendering answers null.
 */
#include "project_engine/TextDType.h"

#include "dib/PackedDib.h"
#include "dtype/DType.h"
#include "project_engine/TextLayer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxTextLength = 999;
constexpr BYTE kGb2312Charset = 134;
constexpr BYTE kBig5Charset = 136;

struct DTypeState {
    DTypeEngine engine = nullptr;
    std::vector<TextFontEntry> table;
    std::string defaultCjk;
    // Table row and engine handle of the font in use, both -1 while there is none. They must
    // change together, since the row decides whether the handle can be used again.
    int loadedIndex = -1;
    int loadedFont = -1;
    DTypeRenderInfo last;
};

DTypeState& state() {
    static DTypeState s;
    return s;
}

std::string fontsFolder() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\fonts\\";
}

std::string hostProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    const size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

TextFontEntry entryOf(const std::string& family, const char* file, int face) {
    TextFontEntry e{};
    std::snprintf(e.family, sizeof e.family, "%s", family.c_str());
    std::snprintf(e.file, sizeof e.file, "%s", file);
    e.face = face;
    return e;
}

// Passes bare file names, so callers put the folder in front again. Directories are skipped, and a
// pattern without matches makes no calls.
template <typename Each>
void listFonts(const char* pattern, Each each) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((fontsFolder() + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            each(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// Copies the first font reported and stops by returning 0. The enumeration hands that 0 on, which
// is how buildTable knows the family was found.
int CALLBACK charsetOfFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM out) {
    *reinterpret_cast<LOGFONTA*>(out) = *font;
    return 0;
}

void buildTable(DTypeState& s) {
    s.table.clear();
    s.defaultCjk.clear();
    auto add = [&](const TextFontEntry& e) {
        // Files beyond the table's size are dropped without notice. The single fonts are listed
        // first, so collections are the ones to lose out.
        if (s.table.size() < size_t(kTextFontTableSize))
            s.table.push_back(e);
    };
    listFonts("*.ttf", [&](const char* name) {
        char family[32] = {};
        if (DTypeFontFamily(s.engine, (fontsFolder() + name).c_str(), 0, family, sizeof family))
            add(entryOf(family, name, 0));
    });
    listFonts("*.ttc", [&](const char* name) {
        const std::string path = fontsFolder() + name;
        const int faces = DTypeFontFaceCount(s.engine, path.c_str());
        for (int face = 0; face < faces; ++face) {
            char family[32] = {};
            // The name is read one byte shorter to make up for the '@' put in front of it.
            if (DTypeFontFamily(s.engine, path.c_str(), face, family, sizeof family - 1))
                add(entryOf(std::string("@") + family, name, face));
        }
    });
    HDC screen = GetDC(nullptr);
    for (TextFontEntry& e : s.table) {
        LOGFONTA found{};
        // For Chinese fonts the table takes over the name the system reports, because text objects
        // are looked up by that name. The first such font in listing order becomes the default, so
        // this has to run before the sort.
        if (!EnumFontFamiliesA(screen, e.family, charsetOfFamily, reinterpret_cast<LPARAM>(&found)) &&
            (found.lfCharSet == kGb2312Charset || found.lfCharSet == kBig5Charset)) {
            if (s.defaultCjk.empty())
                s.defaultCjk = e.file;
            std::snprintf(e.family, sizeof e.family, "%s", found.lfFaceName);
        }
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    // Rows are remembered by number once a font is loaded, so the order must not change after this
    // point.
    std::stable_sort(s.table.begin(), s.table.end(),
                     [](const TextFontEntry& a, const TextFontEntry& b) { return lstrcmpiA(a.family, b.family) < 0; });
}

int findFamily(const DTypeState& s, const char* face) {
    if (!face || !*face || lstrcmpiA(face, "Untitled") == 0 || lstrcmpiA(face, "@Untitled") == 0)
        return -1;
    for (size_t i = 0; i < s.table.size(); ++i)
        if (lstrcmpiA(s.table[i].family, face) == 0)
            return int(i);
    return -1;
}

// For a collection this gives whichever of its faces sorts first.
int findFile(const DTypeState& s, const std::string& file) {
    for (size_t i = 0; i < s.table.size(); ++i)
        if (lstrcmpiA(s.table[i].file, file.c_str()) == 0)
            return int(i);
    return -1;
}

std::u16string stringOf(const OrloTextObject* text) {
    std::u16string out;
    HGLOBAL block = OrloHandleFromField(text->string);
    const auto* chars = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!chars)
        return out;
    // The length is bounded by the block's size in case the terminator is missing. Conversion
    // never yields more characters than bytes, so a buffer of that many is enough; a failed
    // conversion gives an empty string.
    const int bytes = int(strnlen(chars, std::min<SIZE_T>(GlobalSize(block), 4 * kMaxTextLength)));
    out.resize(size_t(bytes));
    const int n = bytes ? MultiByteToWideChar(CP_ACP, 0, chars, bytes, out.data(), bytes) : 0;
    GlobalUnlock(block);
    out.resize(size_t(std::clamp(n, 0, kMaxTextLength)));
    return out;
}

struct Line {
    std::u16string text;
    int width = 0, height = 0, ascent = 0;
};

}  // namespace

bool DTypeTextHasCjk(const std::u16string& text) {
    // The high byte decides, which covers U+3000 to U+9FFF: U+4E2D counts, U+00E9 does not.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return (c >> 8) >= 0x30 && (c >> 8) <= 0x9F; });
}

std::u16string PrepareDTypeText(const std::u16string& text, bool symbolFont) {
    if (!symbolFont || DTypeTextHasCjk(text))
        return text;
    std::u16string out = text;
    for (char16_t& c : out)
        if (c != u'\r' && c != u'\n')
            c = char16_t(c - 0x1000);
    return out;
}

bool InitDTypeEngine() {
    DTypeState& s = state();
    if (s.engine)
        return true;
    char old[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof old, old);
    const std::string folder = hostProgramFolder() + "\\DType";
    // The engine is given a bare file name, so the current folder has to be its own while it
    // starts. The old folder is restored whether or not that works.
    if (SetCurrentDirectoryA(folder.c_str()))
        s.engine = DTypeEngineStart("dtype.inf");
    SetCurrentDirectoryA(old);
    if (!s.engine)
        return false;
    DTypeEngineSetOption(s.engine, 0, 1.0);
    buildTable(s);
    return true;
}

bool UseDTypeFromSettings(const char* settingsFile) {
    // The setting can only switch the path on. Once it is on, the file is not read again, and a
    // failed start leaves it off.
    if (!IsTextDTypePath() && settingsFile && GetPrivateProfileIntA("USER", "UseDType", 0, settingsFile) != 0)
        SetTextDTypePath(InitDTypeEngine());
    return IsTextDTypePath();
}

void ShutdownDTypeEngine() {
    DTypeState& s = state();
    DTypeEngineStop(s.engine);
    s = DTypeState{};
}

const std::vector<TextFontEntry>& GetTextFontTable() { return state().table; }
const std::string& GetDefaultCjkFont() { return state().defaultCjk; }
const DTypeRenderInfo& LastDTypeRender() { return state().last; }

HGLOBAL RenderTextDType(const OrloTextObject* text, int, int) {
    DTypeState& s = state();
    if (!s.engine || !text)
        return nullptr;
    const bool cjkFont = text->font.lfCharSet == kGb2312Charset || text->font.lfCharSet == kBig5Charset;
    // The style below holds the same two 100s for each size, so the point size reaches the engine
    // only here: 24 points set a scale of 0.24.
    DTypeEngineSetOutputScale(s.engine, text->pointSize * 0.01);
    const int embolden = text->font.lfWeight > 400 ? -200 : 0;
    const int skew = text->font.lfItalic ? -16 : 0;

    const std::u16string chars = stringOf(text);
    const bool hasCjk = DTypeTextHasCjk(chars);
    int index = findFamily(s, text->font.lfFaceName);
    std::string file = index >= 0 ? s.table[size_t(index)].file : std::string();
    // A font without Chinese characters cannot show such text, so the default one replaces it.
    // Clearing the index forces a new lookup by file name.
    if (hasCjk && !cjkFont && !s.defaultCjk.empty())
        file = s.defaultCjk, index = -1;
    if (file.empty())
        file = hasCjk ? s.defaultCjk : std::string("arial.ttf");
    if (index < 0)
        index = findFile(s, file);
    if (index < 0)
        return nullptr;

    int font = s.loadedFont;
    const bool fresh = index != s.loadedIndex;
    if (fresh) {
        const TextFontEntry& e = s.table[size_t(index)];
        font = DTypeFontLoad(s.engine, (fontsFolder() + e.file).c_str(), e.face);
        if (font < 0) {
            // The engine is given up, so later calls answer none at once.
            ShutdownDTypeEngine();
            return nullptr;
        }
    }
    // After a successful load each exit goes through here, even a failed one. Otherwise the new
    // handle would be lost and the old font never released.
    auto finish = [&](HGLOBAL result) {
        if (fresh) {
            if (s.loadedFont >= 0)
                DTypeFontRelease(s.engine, s.loadedFont);
            s.loadedIndex = index;
            s.loadedFont = font;
        }
        return result;
    };
    const DTypeStyle style{font, 100, 100, embolden, skew};
    const bool symbol = DTypeFontProperty(s.engine, font, kDTypePropertyEncoding) == kDTypeEncodingSymbol;
    const std::u16string prepared = PrepareDTypeText(chars, symbol);

    // There is at least one line, even for empty text. A carriage return starts a new one and a
    // newline is dropped, so "a\r\nb" gives two lines, not three.
    std::vector<Line> lines(1);
    for (char16_t c : prepared) {
        if (c == u'\r')
            lines.emplace_back();
        else if (c != u'\n')
            lines.back().text.push_back(c);
    }
    int width = 0, height = 0;
    for (Line& l : lines) {
        if (!DTypeLineMeasure(s.engine, &style, l.text.data(), int(l.text.size()), &l.width, &l.height, &l.ascent))
            return finish(nullptr);
        width = std::max(width, l.width);
        height += l.height;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The product is taken in 64 bits so that it cannot overflow before the comparison, and the
    // check comes before the buffer is allocated.
    if (int64_t(width) * height > kOrloMaxPixels || width > kOrloMaxDimension || height > kOrloMaxDimension)
        return finish(nullptr);
    std::vector<unsigned char> coverage(size_t(width) * size_t(height));
    int y = 0, x = 0;
    const uint32_t align = text->flags & kOrloTextAlignMask;
    for (const Line& l : lines) {
        if (align == kOrloTextAlignLeft)
            x = 0;
        else if (align == kOrloTextAlignCentre)
            x = (width - l.width) / 2;
        else if (align == kOrloTextAlignRight)
            x = width - l.width;
        DTypeLineDraw(s.engine, &style, l.text.data(), int(l.text.size()), x, y + l.ascent, coverage.data(), width,
                      height, width);
        // Lines advance by 0.8 of their height, though the mask has room for the full sum: with
        // two lines of 50 the mask is 100 high and the second line starts at 40.
        y += int(l.height * 0.8);
    }
    s.last = {s.table[size_t(index)].file, symbol && prepared != chars, int(lines.size()), lines[0].height};
    HGLOBAL mask = OrloDibNew(width, height, 8, 0, 0);
    {
        DibView rows(mask);
        // GlobalFree answers null on success, so both branches report failure.
        if (!rows)
            return finish(mask ? GlobalFree(mask) : nullptr);
        // The buffer is packed and runs from the top, while DIB rows are padded to four bytes, so
        // the copy goes row by row.
        for (int r = 0; r < height; ++r)
            std::memcpy(rows.rowFromTop(r), coverage.data() + size_t(r) * width, size_t(width));
    }
    return finish(mask);
}
