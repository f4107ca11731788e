// Directory search (FindFirstFileA and companions) and Windows wildcard matching.
#include "file_p.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace lh::win32 {

namespace {

// Lists the entries of one folder that match a Windows name pattern and hands them out one at a
// time through a search handle. FindFirstFileA splits the pattern, reads the whole folder at once,
// sorts it, filters it with matchesWildcard and stores the matches in a FindObject, whose first
// entry it returns itself. FindNextFileA then steps through that stored list, so later changes to
// the folder do not show up in a running search. Letter case is folded for ASCII only, in matching
// as in sorting.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Tok { Lit, Star, DosStar, Qm, DotOpt };
struct Token {
    Tok kind;
    // Upper-cased character to match, set for Lit only; the other kinds carry 0.
    char c;
};

// Windows reads a pattern with DOS rules: a '*' before a '.' stops before the
// name's last dot, a '.' before a wildcard or at the end may also match the end
// of the name, and '?' matches nothing at the end of the name or before a dot.
std::vector<Token> tokenize(const std::string& p) {
    std::vector<Token> t;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        char next = i + 1 < p.size() ? p[i + 1] : '\0';
        // One character of lookahead decides the kind: "*.*" becomes DosStar, DotOpt, Star, while
        // in "*.txt" the dot is a plain Lit because 't' follows it.
        if (c == '*')
            t.push_back({next == '.' ? Tok::DosStar : Tok::Star, 0});
        else if (c == '?')
            t.push_back({Tok::Qm, 0});
        else if (c == '.' && (next == '\0' || next == '*' || next == '?'))
            t.push_back({Tok::DotOpt, 0});
        else
            t.push_back({Tok::Lit, upper(c)});
    }
    return t;
}

}  // namespace

// Backtracks over the tokens, trying the lengths a star may take. For "*.*" and "readme" the first
// star runs to position 6, the optional dot matches the end and the last star matches nothing, so
// names without a dot are found too.
bool matchesWildcard(const std::string& pattern, const std::string& name) {
    auto toks = tokenize(pattern);
    const std::size_t T = toks.size(), N = name.size();
    const std::size_t lastDot = name.rfind('.');
    // Positions a DOS star may reach: up to the last dot, or the end when there is none.
    const std::size_t dosStarLimit = lastDot == std::string::npos ? N : lastDot;
    // memo[i * (N + 1) + j]: 0 unknown, 1 match, 2 no match, for token i at name position j.
    std::vector<char> memo((T + 1) * (N + 1), 0);
    // Each pair of token and position is worked out once, which keeps patterns with many stars
    // from taking exponential time. The reference m stays valid through the recursion because memo
    // is never resized.
    auto match = [&](auto&& self, std::size_t i, std::size_t j) -> bool {
        char& m = memo[i * (N + 1) + j];
        if (m)
            return m == 1;
        bool r = false;
        if (i == T) {
            r = j == N;
        } else {
            const Token& tk = toks[i];
            switch (tk.kind) {
            case Tok::Lit:
                r = j < N && upper(name[j]) == tk.c && self(self, i + 1, j + 1);
                break;
            case Tok::Star:
                for (std::size_t k = j; k <= N && !r; ++k)
                    r = self(self, i + 1, k);
                break;
            case Tok::DosStar:
                // The empty match is tried outside the limit, since j may already lie past the
                // last dot.
                r = self(self, i + 1, j);
                for (std::size_t k = j + 1; k <= dosStarLimit && !r; ++k)
                    r = self(self, i + 1, k);
                break;
            case Tok::Qm:
                // Staying put on a dot lets "a?.txt" match "a.txt": the literal '.' that follows
                // consumes it.
                if (j == N || name[j] == '.')
                    r = self(self, i + 1, j);
                else
                    r = self(self, i + 1, j + 1);
                break;
            case Tok::DotOpt:
                r = (j == N && self(self, i + 1, j)) || (j < N && name[j] == '.' && self(self, i + 1, j + 1));
                break;
            }
        }
        m = r ? 1 : 2;
        return r;
    };
    return match(match, 0, 0);
}

// Folding to upper case puts '_' after the letters, as 0x5F is above 'Z'. The last comparison
// separates names that differ only in case, which a host folder can hold side by side, so the
// order does not depend on readdir.
bool nameLessIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(upper(a[i])), y = static_cast<unsigned char>(upper(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

namespace {

// State of one search: a fixed list and the index of the next entry to hand out. The lock makes
// reading and advancing the index one step, so two threads sharing a handle do not get the same
// entry.
class FindObject : public HandleObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAA> entries)
        : HandleObject(HandleKind::FindFile), entries_(std::move(entries)) {}
    bool next(WIN32_FIND_DATAA& out) {
        std::lock_guard lock(mutex_);
        if (index_ >= entries_.size())
            return false;
        out = entries_[index_++];
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<WIN32_FIND_DATAA> entries_;
    std::size_t index_ = 0;
};

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Takes an unsigned char so that bytes from 0x80 up do not turn negative and count as control
// characters. '*' and '?' pass, being wildcards.
bool badPatternChar(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':';
}

WIN32_FIND_DATAA findData(const std::string& folderHost, const std::string& name) {
    WIN32_FIND_DATAA d;
    std::memset(&d, 0, sizeof d);
    std::string host = folderHost == "/" ? "/" + name : folderHost + "/" + name;
    if (name == ".")
        host = folderHost;
    struct stat st;
    // The lstat covers a dangling link. If the entry has vanished since readdir, both calls fail
    // and the zeroed status yields size 0 instead of stale stack contents.
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0)
        std::memset(&st, 0, sizeof st);
    d.dwFileAttributes = attributesFromStat(st, name);
    d.ftCreationTime = creationTimeOf(-1, host, st.st_mtim);
    d.ftLastAccessTime = fileTimeFromTimespec(st.st_atim);
    d.ftLastWriteTime = fileTimeFromTimespec(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // A size of 5 GiB (0x140000000) is stored as high 1, low 0x40000000.
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size);
    // The copy has no bound of its own; it relies on FindFirstFileA dropping names of
    // kMaxWindowsPath bytes or more.
    std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
    return d;
}

HANDLE failFind(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData)
        return failFind(ERROR_INVALID_PARAMETER);
    if (std::strlen(lpFileName) >= kMaxWindowsPath)
        return failFind(ERROR_FILENAME_EXCED_RANGE);
    std::string pattern = lpFileName;
    std::replace(pattern.begin(), pattern.end(), '/', '\\');

    // Split off the last component, the only one that may hold wildcards.
    std::string folder, last;
    auto slash = pattern.rfind('\\');
    if (slash != std::string::npos) {
        folder = pattern.substr(0, slash);
        last = pattern.substr(slash + 1);
        // The backslash must come back for a root: "C:\*.txt" splits into "C:", which on Windows
        // means the current folder of that drive, not its root.
        if (folder.empty() || (folder.size() == 2 && folder[1] == ':'))
            folder += '\\';
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        // "C:*.txt" searches the drive's current folder, written here as "C:.".
        folder = pattern.substr(0, 2) + ".";
        last = pattern.substr(2);
    } else {
        folder = ".";
        last = pattern;
    }
    if (last.empty())
        return failFind(ERROR_FILE_NOT_FOUND);  // "C:\folder\" names no entry
    if (!hasWildcard(last)) {
        // A plain name: "." and ".." resolve as in any path, then the entry itself is looked up.
        auto full = fullWindowsPath(pattern.c_str());
        if (!full)
            return INVALID_HANDLE_VALUE;
        std::tie(folder, last) = splitLastComponent(*full);
    }
    if (last.empty())
        return failFind(ERROR_FILE_NOT_FOUND);
    for (unsigned char c : last)
        if (badPatternChar(c))
            return failFind(ERROR_INVALID_NAME);
    auto folderFull = fullWindowsPath(folder.c_str());
    if (!folderFull)
        return INVALID_HANDLE_VALUE;
    auto folderHost = toHostPath(folderFull->c_str());
    if (!folderHost)
        return INVALID_HANDLE_VALUE;

    DIR* dir = opendir(folderHost->c_str());
    if (!dir)
        return failFind(ERROR_PATH_NOT_FOUND);
    std::vector<std::string> names;
    // A drive's root has no "." and ".." entries; other folders list them first.
    if (folderFull->size() > 3) {
        names.push_back(".");
        names.push_back("..");
    }
    std::vector<std::string> found;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        // The dot entries were added above where they apply, so the host's own are skipped to
        // avoid listing them twice.
        if (n == "." || n == ".." || n.size() >= kMaxWindowsPath)
            continue;
        found.push_back(std::move(n));
    }
    closedir(dir);
    // Only the real entries are sorted; they are appended afterwards, which keeps "." and ".." in
    // front.
    std::sort(found.begin(), found.end(), nameLessIgnoringCase);
    names.insert(names.end(), found.begin(), found.end());

    std::vector<WIN32_FIND_DATAA> entries;
    // Matching comes first, so only entries that will be returned cost a stat.
    for (const auto& n : names)
        if (matchesWildcard(last, n))
            entries.push_back(findData(*folderHost, n));
    if (entries.empty())
        return failFind(ERROR_FILE_NOT_FOUND);
    auto obj = std::make_shared<FindObject>(std::move(entries));
    // Cannot fail, as entries was checked to be non-empty. It also advances the index, so
    // FindNextFileA starts at the second match.
    obj->next(*lpFindFileData);
    HANDLE h = handles().insert(obj);
    if (!h)
        return failFind(ERROR_TOO_MANY_OPEN_FILES);
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto obj = handleObject<FindObject>(hFindFile, HandleKind::FindFile);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // At the end the index stays put, so further calls give the same error and the handle stays
    // open until FindClose.
    if (!obj->next(*lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!handles().remove(hFindFile, HandleKind::FindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
