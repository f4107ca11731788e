// Loading skins (layout and image file), the current skin, fonts and the
// delivery of notices.
#include "Internal.h"

#include "win32.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace trl {

namespace {

// Owns the loaded skins. Entries are only added until forgetSkins empties the list, and being held
// by unique_ptr they keep their address when the vector grows, which g_current and the pointers
// handed out rely on.
std::vector<std::unique_ptr<Skin>>& skins() {
    static std::vector<std::unique_ptr<Skin>> s;
    return s;
}
Skin* g_current = nullptr;
bool g_ready = false;
LOGFONTA g_defaultFont{};
bool g_hasDefaultFont = false;

// Paths of the system are Windows paths, read through the platform's files;
// a host path (starting with '/') is read directly, for tools and tests.
bool readFile(const char* path, std::vector<uint8_t>& out) {
    if (!path || !*path)
        return false;
    if (path[0] == '/') {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        out.assign(std::istreambuf_iterator<char>(in), {});
        return true;
    }
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(f, &high);
    // Refuses files above 64 MiB (64 << 20 = 67108864 bytes); a nonzero high half means 4 GiB or
    // more.
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= (64u << 20);
    if (ok) {
        out.resize(size);
        DWORD got = 0;
        // A short read counts as failure. An empty file succeeds without a read, and either way
        // control reaches CloseHandle.
        ok = size == 0 || (ReadFile(f, out.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(f);
    return ok;
}

// Little-endian. The top byte is widened to unsigned first, as shifting a value of 128 or more by
// 24 would reach the sign bit of an int.
uint32_t rd32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The "ui.ufz" archive: entry count at 108, directory of 268-byte entries
// (name[260], offset, size) from 120. Anything past the end refuses the file.
bool readArchive(const std::vector<uint8_t>& file, std::map<std::string, std::vector<uint8_t>>& out) {
    if (file.size() < 120)
        return false;
    uint32_t count = rd32(file.data() + 108);
    // Dividing the space avoids the overflow that count * 268 could have in 32 bits. A file of 656
    // bytes has 536 after the header, room for two entries.
    if (count > (file.size() - 120) / 268)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = file.data() + 120 + 268 * std::size_t(i);
        std::size_t len = strnlen(reinterpret_cast<const char*>(e), 260);
        // No terminator within the field, so the name is malformed.
        if (len == 260)
            return false;
        uint32_t off = rd32(e + 260), size = rd32(e + 264);
        // Compares size with what remains after off, because off + size could wrap around in 32
        // bits.
        if (off > file.size() || size > file.size() - off)
            return false;
        // A name that occurs twice keeps the data of its later entry.
        out[std::string(reinterpret_cast<const char*>(e), len)] =
            std::vector<uint8_t>(file.begin() + off, file.begin() + off + size);
    }
    return true;
}

// All or nothing: an unreadable or unparsable layout, or a bad archive, gives null. A null or
// empty image path is accepted and yields a skin without image files.
std::unique_ptr<Skin> readSkin(const char* layoutPath, const char* imagePath) {
    std::vector<uint8_t> text, images;
    if (!layoutPath || !readFile(layoutPath, text))
        return nullptr;
    std::string error;
    auto layout = parseLayout(std::string(text.begin(), text.end()), error);
    if (!layout)
        return nullptr;
    auto skin = std::make_unique<Skin>();
    skin->layoutPath = layoutPath;
    skin->imagePath = imagePath ? imagePath : "";
    skin->layouts.push_back(std::make_unique<Layout>(std::move(*layout)));
    skin->layout = skin->layouts.back().get();
    if (imagePath && *imagePath) {
        if (!readFile(imagePath, images) || !readArchive(images, skin->files))
            return nullptr;
    }
    return skin;
}

// The layout path alone identifies a skin; the image path plays no part in the match.
Skin* findLoaded(const char* layoutPath) {
    if (!layoutPath)
        return nullptr;
    for (auto& s : skins())
        if (sameName(s->layoutPath, layoutPath))
            return s.get();
    return nullptr;
}

// Replaces the skin's rows with copies of the caller's table, so the table need not outlive the
// call. A null or empty table leaves the skin without handlers.
void takeRows(Skin* skin, const TrlEventRow* table, int rows) {
    skin->rows.clear();
    if (!table || rows <= 0)
        return;
    for (int i = 0; i < rows; ++i) {
        TrlEventRow r = table[i];
        // Forces a terminator on both names, since the table comes from the caller and the names
        // are later compared as strings.
        r.screen[kTrlNameSize - 1] = 0;
        r.control[kTrlNameSize - 1] = 0;
        // Rows with no screen, code and handler are treated as blank filler.
        if (r.screen[0] == 0 && r.code == 0 && !r.handler)
            continue;
        skin->rows.push_back(r);
    }
}

// Makes a skin current, reading it if it is new or a reload is asked for. Selecting one that is
// already loaded ignores imagePath but still replaces its rows. If reading fails, the current skin
// and its rows stay as they were.
int loadOrSelect(const TrlEventRow* table, int rows, const char* layoutPath, const char* imagePath, bool reload) {
    registerClasses();
    Skin* skin = findLoaded(layoutPath);
    if (!skin || reload) {
        auto fresh = readSkin(layoutPath, imagePath);
        if (!fresh)
            return 0;
        if (skin) {
            // Open screens point into the old layout: keep it, and read the new one beside it.
            skin->layouts.push_back(std::move(fresh->layouts.back()));
            skin->layout = skin->layouts.back().get();
            skin->files = std::move(fresh->files);
            // The cached pixmaps were decoded from the files just replaced, so keeping them would
            // go on showing the old images.
            skin->decoded.clear();
            skin->imagePath = fresh->imagePath;
        } else {
            skins().push_back(std::move(fresh));
            skin = skins().back().get();
        }
    }
    takeRows(skin, table, rows);
    g_current = skin;
    return 1;
}

}  // namespace

// Decodes an image on first use and caches it under the name asked for. The pointer leads into
// that cache, which a reload clears, so don't keep it for later. Null for an empty or unknown name
// or undecodable data; failures are not cached.
const Pixmap* Skin::image(const std::string& name) {
    if (name.empty())
        return nullptr;
    auto d = decoded.find(name);
    if (d != decoded.end())
        return &d->second;
    for (auto& [entry, bytes] : files) {
        if (!sameName(entry, name))
            continue;
        auto p = decodeBmp(bytes.data(), bytes.size());
        if (!p)
            return nullptr;
        return &decoded.emplace(name, std::move(*p)).first->second;
    }
    return nullptr;
}

Skin* currentSkin() { return g_current; }

// Finds or loads the skin for a layout without making it current. An empty path means the current
// skin.
Skin* skinForLayout(const char* layoutPath) {
    if (!layoutPath || !*layoutPath)
        return g_current;
    if (Skin* s = findLoaded(layoutPath))
        return s;
    // A layout not loaded yet comes with the current skin's images.
    auto fresh = readSkin(layoutPath, g_current ? g_current->imagePath.c_str() : nullptr);
    if (!fresh)
        return nullptr;
    // The newly loaded skin gets a copy of the current rows, so the same handlers serve its
    // screens; later changes to either table do not reach the other.
    if (g_current)
        fresh->rows = g_current->rows;
    skins().push_back(std::move(fresh));
    return skins().back().get();
}

LOGFONTA defaultFont() {
    if (g_hasDefaultFont)
        return g_defaultFont;
    LOGFONTA f{};
    // A negative height asks for the character height, not the cell height.
    f.lfHeight = -12;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

// Overlays a layout's font on a base font. An empty face, a height or weight of 0 and a negative
// italic each keep the base's value.
LOGFONTA resolveFont(const FontSpec& spec, const LOGFONTA& base) {
    LOGFONTA f = base;
    if (!spec.face.empty()) {
        // Clearing the field first and copying at most its size less one guarantees a terminator
        // for long names too.
        std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
        std::strncpy(f.lfFaceName, spec.face.c_str(), sizeof f.lfFaceName - 1);
    }
    if (spec.height)
        f.lfHeight = spec.height;
    if (spec.weight)
        f.lfWeight = spec.weight;
    if (spec.italic >= 0)
        f.lfItalic = BYTE(spec.italic);
    return f;
}

bool pointerNoticesReady() { return g_ready; }

static bool isLibraryWindow(HWND h) { return screenOf(h) || controlOf(h); }

// Offers a notice to the skin's table first, then to the host window. Only the first row matching
// code, screen and control is used; a nonzero answer from its handler ends the matter, while 0, or
// a row without a handler, lets the notice go on.
LRESULT notify(Screen* s, const std::string& control, UINT code, WPARAM w, LPARAM l) {
    if (!s)
        return 0;
    // Saved before any handler runs, because the screen may be gone afterwards; from then on only
    // the handle is used.
    HWND screenWindow = s->hwnd;
    if (s->skin) {
        // Handlers may reselect skins or close screens: walk a copy.
        std::vector<TrlEventRow> rows = s->skin->rows;
        for (auto& r : rows) {
            if (r.code != code || !sameName(r.screen, s->name) || !sameName(r.control, control))
                continue;
            if (r.handler) {
                int answer = r.handler(w, l);
                if (answer)
                    return answer;
            }
            break;
        }
    }
    if (!IsWindow(screenWindow))
        return 0;
    HWND h = screenWindow;
    // Climbs from the screen to the first window that is not the library's own: children lead to
    // their parent, popups to their owner. A dialog owned by a screen that sits in a host window
    // thus reports to that host. With no such window the answer is 0.
    while (h && isLibraryWindow(h)) {
        LONG style = GetWindowLongA(h, GWL_STYLE);
        h = (style & WS_CHILD) ? GetParent(h) : GetWindow(h, GW_OWNER);
    }
    return h ? SendMessageA(h, code, w, l) : 0;
}

}  // namespace trl

using namespace trl;

extern "C" {

TRL_API int TrlSetDefaultFont(LOGFONTA font) {
    g_defaultFont = font;
    // Forces a terminator, whatever the caller's structure holds.
    g_defaultFont.lfFaceName[LF_FACESIZE - 1] = 0;
    g_hasDefaultFont = true;
    return 1;
}

// Reads the files again even when the layout is already loaded; TrlSelectSkin differs only in
// reusing the loaded skin. The last parameter is ignored in both.
TRL_API int TrlLoadSkin(const TrlEventRow* table, int rows, const char* layoutPath, const char* imagePath,
                        const char*) {
    return loadOrSelect(table, rows, layoutPath, imagePath, true);
}

TRL_API int TrlSelectSkin(const TrlEventRow* table, int rows, const char* layoutPath, const char* imagePath,
                          const char*) {
    return loadOrSelect(table, rows, layoutPath, imagePath, false);
}

TRL_API int TrlSetReady(int ready) {
    g_ready = ready != 0;
    return 1;
}

}  // extern "C"

namespace trl {
// Frees the skins and with them the pointers given out by currentSkin and skinForLayout, so
// nothing may still be using one. The stored default font can stay, as it is not read once its
// flag is off.
void forgetSkins() {
    skins().clear();
    g_current = nullptr;
    g_ready = false;
    g_hasDefaultFont = false;
}
}  // namespace trl
