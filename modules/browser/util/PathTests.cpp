/*
 * Answers small questions about paths, edits texts in place or into the caller's buffer, and tells
 * the Windows family. The extension tests and GetFileExtension share one helper that finds the
 * extension inside the path, so they agree on what counts as one. No buffer size is passed: the
 * path outputs are written on the assumption of MAX_PATH bytes, and in-place edits never grow the
 * text.
 */
#include "PathTests.h"

#include "crt/crt.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace browser {

int IsInvalidFileNameChar(int c) {
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '*':
        return 1;
    default:
        return 0;
    }
}

int PathHasBackslash(const char* path, int position) {
    if (!path)
        return -1;
    if (!*path)
        return 0;
    // The test works on characters, so a trailing byte of a multi-byte
    // character is never taken for a backslash.
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    // The length of -1 makes the count include the terminator: "C:\" gives 4, and the resize below
    // leaves 3 characters, so that back() is the backslash and not the zero.
    if (units <= 0)
        return -1;
    std::u16string wide(std::size_t(units), u'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, reinterpret_cast<LPWSTR>(wide.data()), units);
    wide.resize(std::size_t(units - 1));
    if (wide.empty())
        return 0;
    char16_t c = position < 0 ? wide.back() : wide.front();
    return c == u'\\' ? 1 : 0;
}

int PathHasDrive(const char* path) {
    if (!path)
        return 0;
    char drive[MAX_PATH] = "";
    _splitpath(path, drive, nullptr, nullptr, nullptr);
    return drive[0] ? 1 : 0;
}

int GetPathPrefix(int n, int limit, const char* path, char* out) {
    if (n >= limit)
        return 0;
    if (!path || !out)
        return 0;
    // Past the n-th backslash, up to the next one.
    const char* p = path;
    // Leaves p just behind the n-th backslash. With n = 1, "C:\a\b" stops at "a\b", the next
    // backslash ends the prefix and the result is "C:\a"; n = 0 gives "C:". A path with too few
    // backslashes is copied whole.
    for (int seen = 0; seen < n && *p; ++p)
        if (*p == '\\')
            ++seen;
    const char* end = std::strchr(p, '\\');
    std::size_t length = end ? std::size_t(end - path) : std::strlen(path);
    if (length >= MAX_PATH)
        length = MAX_PATH - 1;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return 1;
}

int RemoveSubstring(char* text, const char* part) {
    if (!text || !part || !*text || !*part)
        return 0;
    std::size_t textLength = std::strlen(text), partLength = std::strlen(part);
    if (partLength > textLength)
        return 0;
    char* at = std::strstr(text, part);
    if (!at)
        return 0;
    // Source and target overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(at, at + partLength, std::strlen(at + partLength) + 1);
    return 1;
}

namespace {

// Returns a pointer into the path, or to a constant empty text, so nothing is to be freed. A dot
// in front of the last backslash belongs to a folder: "C:\a.b\c" has no extension.
const char* extensionOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    if (!dot || (slash && dot < slash))
        return "";
    return dot;
}

}  // namespace

int IsShortcutFile(const char* path) { return path && _stricmp(extensionOf(path), ".lnk") == 0 ? 1 : 0; }

int IsJpegFileName(const char* path) {
    if (!path)
        return 0;
    const char* ext = extensionOf(path);
    return _stricmp(ext, ".jpg") == 0 || _stricmp(ext, ".jpeg") == 0 ? 1 : 0;
}

void GetFileExtension(const char* path, char* out) {
    if (!out)
        return;
    out[0] = '\0';
    if (!path)
        return;
    const char* ext = extensionOf(path);
    std::size_t length = std::strlen(ext);
    // An extension that does not fit with its terminator is left out whole, and `out` stays empty.
    if (length < MAX_PATH)
        std::memcpy(out, ext, length + 1);
}

int IsWindowsNt() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
}

int IsWindowsXp() {
    // Computed on the first call and kept for the life of the process.
    static const int xp = [] {
        OSVERSIONINFOEXA info = {};
        // The size tells GetVersionExA that the longer structure is passed; the product type is
        // filled only in that one.
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return 0;
        return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 1 &&
                       info.wProductType == VER_NT_WORKSTATION
                   ? 1
                   : 0;
    }();
    return xp;
}

int TruncateTextToWidth(HDC dc, const LOGFONTA* font, int width, char* text) {
    if (!text || width < 1)
        return 0;
    // Without a font, the text is measured in whatever font the DC holds.
    HFONT made = font ? CreateFontIndirectA(font) : nullptr;
    HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
    auto widthOf = [dc](const std::string& s) {
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
        return size.cx;
    };
    std::string whole = text;
    if (widthOf(whole) > width) {
        // Step back whole characters until the cut text with "..." fits.
        std::string kept = whole;
        // Measures again after each character taken off, always with the dots added; CharPrevA
        // keeps a double-byte character from being split. When even the dots alone are too wide,
        // the loop ends with nothing kept.
        while (!kept.empty()) {
            const char* begin = kept.c_str();
            const char* last = CharPrevA(begin, begin + kept.size());
            kept.resize(std::size_t(last - begin));
            if (widthOf(kept + "...") <= width)
                break;
        }
        std::string cut = kept + "...";
        // The write is capped at the old length, as the caller's buffer may hold no more than
        // that. "ab" cut down to nothing would become "...", but only ".." is stored.
        std::memcpy(text, cut.c_str(), std::min(cut.size() + 1, whole.size() + 1));
        text[std::min(cut.size(), whole.size())] = '\0';
    }
    if (made) {
        // The old font goes back first, because a font still selected into a DC must not be
        // deleted.
        SelectObject(dc, old);
        DeleteObject(made);
    }
    return 1;
}

}  // namespace browser
