// INI files. A file is read into lines, kept in a small cache keyed by its host
// path and checked against the file's identity, size and change time on every
// call; writes edit the lines and replace the whole file atomically.
//
// A damaged file is read as far as it makes sense: every line is taken on its
// own, a NUL byte or a lone CR ends a line like LF does, a header without its
// ']' names the section up to the end of the line, and lines before the first
// header belong to no section.
#include "file_p.h"
#include "win32/profile.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace lh::win32 {

namespace {

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    std::string text;  // as in the file, without its line break
    LineKind kind;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed, quotes kept
};

Line classify(std::string text) {
    Line l{std::move(text), LineKind::Blank, {}, {}};
    std::string t = trim(l.text);
    if (t.empty())
        return l;
    if (t[0] == ';') {
        l.kind = LineKind::Comment;
    } else if (t[0] == '[') {
        l.kind = LineKind::Section;
        auto close = t.find(']');
        l.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
        l.kind = LineKind::Key;
        auto eq = t.find('=');
        l.name = trim(t.substr(0, eq));
        if (eq != std::string::npos)
            l.value = trim(t.substr(eq + 1));
    }
    return l;
}

struct IniData {
    std::string bom;  // the bytes before the first line, written back as they were
    std::vector<Line> lines;
    std::string eol = "\r\n";
};

IniData parse(const std::string& bytes) {
    IniData d;
    std::size_t start = 0;
    // A UTF-8 byte order mark is no part of the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
        d.bom = bytes.substr(0, 3);
    }
    auto lf = bytes.find('\n');
    if (lf != std::string::npos)
        d.eol = (lf > 0 && bytes[lf - 1] == '\r') ? "\r\n" : "\n";
    std::string cur;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\n' || c == '\r' || c == '\0') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            d.lines.push_back(classify(std::move(cur)));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        d.lines.push_back(classify(std::move(cur)));
    return d;
}

std::string serialise(const IniData& d) {
    std::string out = d.bom;
    for (const auto& l : d.lines) {
        out += l.text;
        out += d.eol;
    }
    return out;
}

// Range of lines [begin, end) of a section's body; begin is the line after its header.
struct SectionRange {
    std::size_t header, begin, end;
};

std::vector<SectionRange> sections(const IniData& d) {
    std::vector<SectionRange> out;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        if (d.lines[i].kind != LineKind::Section)
            continue;
        if (!out.empty())
            out.back().end = i;
        out.push_back({i, i + 1, d.lines.size()});
    }
    return out;
}

// Names given by a caller are trimmed as the file's names are.
std::optional<SectionRange> findSection(const IniData& d, const std::string& given) {
    std::string name = trim(given);
    for (auto& s : sections(d))
        if (namesEqualIgnoringCase(d.lines[s.header].name, name))
            return s;
    return std::nullopt;
}

std::optional<std::size_t> findKey(const IniData& d, const SectionRange& s, const std::string& given) {
    std::string key = trim(given);
    for (std::size_t i = s.begin; i < s.end; ++i)
        if (d.lines[i].kind == LineKind::Key && namesEqualIgnoringCase(d.lines[i].name, key))
            return i;
    return std::nullopt;
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// ---- the cache ----

struct CacheEntry {
    std::string host;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    std::shared_ptr<const IniData> data;
};

constexpr std::size_t kCacheEntries = 16;

std::mutex& iniMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::list<CacheEntry>& cache() {
    static auto* c = new std::list<CacheEntry>;
    return *c;
}

bool sameStamp(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file's lines (empty when it does not exist); `error` is ERROR_FILE_NOT_FOUND then.
std::shared_ptr<const IniData> load(const std::string& host, DWORD& error) {
    error = ERROR_SUCCESS;
    struct stat st;
    auto& c = cache();
    if (stat(host.c_str(), &st) != 0) {
        c.remove_if([&](const CacheEntry& e) { return e.host == host; });
        error = ERROR_FILE_NOT_FOUND;
        return std::make_shared<IniData>();
    }
    // A handle of this process that does not share reading keeps it from being read.
    if (openDeniesAccess({st.st_dev, st.st_ino}, kAccessRead)) {
        error = ERROR_SHARING_VIOLATION;
        return std::make_shared<IniData>();
    }
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (it->host == host && it->dev == st.st_dev && it->ino == st.st_ino && it->size == st.st_size &&
            sameStamp(it->mtime, st.st_mtim) && sameStamp(it->ctime, st.st_ctim)) {
            c.splice(c.begin(), c, it);
            return c.front().data;
        }
    }
    DWORD readError;
    auto bytes = readWholeFile(host, readError);
    if (!bytes) {
        error = readError;
        return std::make_shared<IniData>();
    }
    auto data = std::make_shared<const IniData>(parse(*bytes));
    c.remove_if([&](const CacheEntry& e) { return e.host == host; });
    c.push_front({host, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, data});
    if (c.size() > kCacheEntries)
        c.pop_back();
    return data;
}

DWORD store(const std::string& host, const IniData& d) {
    // Nor is one written that a handle holds open against writing.
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && openDeniesAccess({st.st_dev, st.st_ino}, kAccessWrite))
        return ERROR_SHARING_VIOLATION;
    DWORD e = writeFileAtomically(host, serialise(d));
    cache().remove_if([&](const CacheEntry& x) { return x.host == host; });
    return e;
}

// Host path of an INI file name; a bare name lies in the Windows folder.
std::optional<std::string> iniHostPath(const char* fileName) {
    std::string name = fileName ? fileName : "win.ini";
    if (name.find_first_of("\\/:") == std::string::npos) {
        std::string folder = toWindowsPath(windowsFolderHost());
        name = folder + "\\" + name;
    }
    return toHostPath(name.c_str());
}

// Copies a value as the string calls do: truncated to size - 1, zero-ended.
DWORD copyValue(const std::string& v, LPSTR buf, DWORD size) {
    if (!buf || size == 0)
        return 0;
    std::size_t n = std::min<std::size_t>(v.size(), size - 1);
    std::memcpy(buf, v.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a list of strings, each zero-ended, with one more zero at the end. When it
// does not fit, the list is cut, ended by two zeros, and size - 2 answered.
DWORD copyList(const std::vector<std::string>& items, LPSTR buf, DWORD size) {
    if (!buf || size == 0)
        return 0;
    std::string content;
    for (const auto& s : items) {
        content += s;
        content += '\0';
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    if (content.size() + 1 <= size) {
        std::memcpy(buf, content.data(), content.size());
        buf[content.size()] = '\0';
        if (content.empty())
            buf[1] = '\0';
        return static_cast<DWORD>(content.size());
    }
    std::memcpy(buf, content.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

void addUnique(std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (namesEqualIgnoringCase(x, s))
            return;
    v.push_back(s);
}

bool hasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

bool validSectionName(const char* s) { return s && !hasLineBreak(s) && !std::strchr(s, ']'); }

bool validKeyName(const char* s) {
    if (!s || hasLineBreak(s) || std::strchr(s, '='))
        return false;
    std::string t = trim(s);
    return t.empty() || (t[0] != '[' && t[0] != ';');
}

// A key line as Windows writes it.
Line keyLine(const std::string& key, const std::string& value) { return classify(key + "=" + value); }

// Inserts a line at the end of a section's body (after its last non-blank line).
void appendToSection(IniData& d, const SectionRange& s, Line line) {
    std::size_t at = s.end;
    while (at > s.begin && d.lines[at - 1].kind == LineKind::Blank)
        --at;
    d.lines.insert(d.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

// A new section follows the last line as it stands: no blank line is added.
void appendSection(IniData& d, const std::string& name, std::vector<Line> body) {
    d.lines.push_back(classify("[" + name + "]"));
    for (auto& l : body)
        d.lines.push_back(std::move(l));
}

// Removes every section of the name with its body.
bool deleteSections(IniData& d, const std::string& name) {
    bool changed = false;
    for (;;) {
        auto s = findSection(d, name);
        if (!s)
            return changed;
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(s->header),
                      d.lines.begin() + static_cast<std::ptrdiff_t>(s->end));
        changed = true;
    }
}

BOOL fail(DWORD e) {
    SetLastError(e);
    return FALSE;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    // The default loses trailing blanks.
    std::string def = lpDefault ? lpDefault : "";
    def.erase(def.find_last_not_of(' ') + 1);
    auto host = iniHostPath(lpFileName);
    std::lock_guard lock(iniMutex());
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto data = host ? load(*host, error) : std::make_shared<const IniData>();
    if (!lpAppName) {
        std::vector<std::string> names;
        for (auto& s : sections(*data))
            addUnique(names, data->lines[s.header].name);
        SetLastError(error);
        return copyList(names, lpReturnedString, nSize);
    }
    auto section = findSection(*data, lpAppName);
    if (!lpKeyName) {
        std::vector<std::string> keys;
        if (section)
            for (std::size_t i = section->begin; i < section->end; ++i)
                // A line without "=" names no key.
                if (data->lines[i].kind == LineKind::Key && data->lines[i].text.find('=') != std::string::npos)
                    addUnique(keys, data->lines[i].name);
        SetLastError(error);
        return copyList(keys, lpReturnedString, nSize);
    }
    if (section) {
        if (auto key = findKey(*data, *section, lpKeyName)) {
            SetLastError(ERROR_SUCCESS);
            return copyValue(unquote(data->lines[*key].value), lpReturnedString, nSize);
        }
    }
    SetLastError(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error);
    return copyValue(def, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    char buf[64];
    GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
    if (!buf[0])
        return static_cast<UINT>(nDefault);
    // A sign, then decimal digits or "0x" and hex digits, up to the first other character.
    const char* p = buf;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    uint32_t v = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2;; ++p) {
            int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
                                                      : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                                                                 : -1;
            if (d < 0)
                break;
            v = v * 16 + static_cast<uint32_t>(d);
        }
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v * 10 + static_cast<uint32_t>(*p - '0');
    }
    return negative ? 0u - v : v;
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return copyList({}, lpReturnedString, nSize);
    }
    auto host = iniHostPath(lpFileName);
    std::lock_guard lock(iniMutex());
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto data = host ? load(*host, error) : std::make_shared<const IniData>();
    std::vector<std::string> lines;
    if (auto s = findSection(*data, lpAppName)) {
        for (std::size_t i = s->begin; i < s->end; ++i) {
            const Line& l = data->lines[i];
            if (l.kind != LineKind::Key)
                continue;
            lines.push_back(l.text.find('=') == std::string::npos ? l.name : l.name + "=" + l.value);
        }
    }
    SetLastError(error);
    return copyList(lines, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName) {
        // All null asks to flush a cache; every write here already reached the disk.
        if (!lpKeyName && !lpString && !lpFileName)
            return TRUE;
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!validSectionName(lpAppName) || (lpKeyName && !validKeyName(lpKeyName)) || hasLineBreak(lpString))
        return fail(ERROR_INVALID_PARAMETER);
    auto host = iniHostPath(lpFileName);
    if (!host)
        return FALSE;
    std::lock_guard lock(iniMutex());
    DWORD error;
    IniData d = *load(*host, error);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        return fail(error);
    bool changed = false;
    if (!lpKeyName) {
        changed = deleteSections(d, lpAppName);
    } else if (!lpString) {
        if (auto s = findSection(d, lpAppName)) {
            for (std::size_t i = s->end; i-- > s->begin;) {
                if (d.lines[i].kind == LineKind::Key && namesEqualIgnoringCase(d.lines[i].name, trim(lpKeyName))) {
                    d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                }
            }
        }
    } else {
        changed = true;
        if (auto s = findSection(d, lpAppName)) {
            if (auto k = findKey(d, *s, lpKeyName))
                d.lines[*k] = keyLine(d.lines[*k].name, lpString);  // the key keeps its spelling
            else
                appendToSection(d, *s, keyLine(trim(lpKeyName), lpString));
        } else {
            std::vector<Line> body;
            body.push_back(keyLine(trim(lpKeyName), lpString));
            appendSection(d, trim(lpAppName), std::move(body));
        }
    }
    if (!changed)
        return TRUE;
    if (DWORD e = store(*host, d))
        return fail(e);
    return TRUE;
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!validSectionName(lpAppName))
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<Line> body;
    if (lpString) {
        for (const char* p = lpString; *p; p += std::strlen(p) + 1) {
            if (hasLineBreak(p))
                return fail(ERROR_INVALID_PARAMETER);
            body.push_back(classify(p));
        }
    }
    auto host = iniHostPath(lpFileName);
    if (!host)
        return FALSE;
    std::lock_guard lock(iniMutex());
    DWORD error;
    IniData d = *load(*host, error);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        return fail(error);
    if (!lpString) {
        if (!deleteSections(d, lpAppName))
            return TRUE;
    } else if (auto s = findSection(d, lpAppName)) {
        // The new lines take the place of the old body, before any blank lines that end it.
        std::size_t end = s->end;
        while (end > s->begin && d.lines[end - 1].kind == LineKind::Blank)
            --end;
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(s->begin),
                      d.lines.begin() + static_cast<std::ptrdiff_t>(end));
        d.lines.insert(d.lines.begin() + static_cast<std::ptrdiff_t>(s->begin), body.begin(), body.end());
    } else {
        appendSection(d, trim(lpAppName), std::move(body));
    }
    if (DWORD e = store(*host, d))
        return fail(e);
    return TRUE;
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize) {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}

}  // extern "C"
