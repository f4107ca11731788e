// A scripted browse-source plug-in for the tests. One source file makes
// every variant; the variant's define decides the exports and the name:
//   TEST_SOURCE_ALBUM      "My Albums", no bHaveChild and no bRefresh
//   TEST_SOURCE_REMOVABLE  "Removable Disk", no bHaveSubFolder and no SaveAlbum
//   TEST_SOURCE_REFUSED    ConfirmPhotoSourceID answers 2
//   TEST_SOURCE_EMPTY      bHaveChild answers 0
//   TEST_SOURCE_SELECTED2  exports ItemSelected2 and not ItemSelected
//   TEST_SOURCE_NOT_A_PLUGIN  no ConfirmPhotoSourceID
// The environment scripts it (K = ALBUM, REMOVABLE, ...):
//   TESTSOURCE_K_NAME      the name given (default above)
//   TESTSOURCE_K_CHILDREN  "name[*][=path]|..."; '*' marks a child with children
//   TESTSOURCE_K_PRESENT   what bHaveChild answers (default 1)
//   TESTSOURCE_K_ROOTPATH  the folder of the plug-in's own node
//   TESTSOURCE_LOG         host path of a file that gets one line per call
#include "sources/SourcePluginExports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define SOURCE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Not every variant uses every helper.
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"

#if defined(TEST_SOURCE_ALBUM)
constexpr const char* kKind = "ALBUM";
constexpr const char* kName = "My Albums";
constexpr const char* kIcons[2] = {"TestAlbum.ico", "TestAlbumOpen.ico"};
#elif defined(TEST_SOURCE_REMOVABLE)
constexpr const char* kKind = "REMOVABLE";
constexpr const char* kName = "Removable Disk";
constexpr const char* kIcons[2] = {"TestCard.ico", "TestCardOpen.ico"};
#elif defined(TEST_SOURCE_REFUSED)
constexpr const char* kKind = "REFUSED";
constexpr const char* kName = "Refused Source";
#elif defined(TEST_SOURCE_EMPTY)
constexpr const char* kKind = "EMPTY";
constexpr const char* kName = "Empty Source";
#elif defined(TEST_SOURCE_NOT_A_PLUGIN)
constexpr const char* kKind = "NOTAPLUGIN";
constexpr const char* kName = "Not A Source";
#else
constexpr const char* kKind = "SELECTED2";
constexpr const char* kName = "Second Source";
#endif

// Joins the variant's kind into the variable name, so setting("NAME") reads TESTSOURCE_ALBUM_NAME
// in the album variant. A variable that is unset and one set to nothing both give "", and callers
// take either as "use the default".
std::string setting(const char* what) {
    std::string key = std::string("TESTSOURCE_") + kKind + "_" + what;
    const char* value = std::getenv(key.c_str());
    return value ? value : "";
}

// Opens, appends and closes for each line, so several variants can share one log in call order and
// a test can read it while they are still loaded. Without a log path, or when the file can't be
// opened, the line is dropped silently.
void log(const std::string& line) {
    const char* file = std::getenv("TESTSOURCE_LOG");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s %s\n", kKind, line.c_str());
        std::fclose(f);
    }
}

// The buffer must hold MAX_PATH bytes whatever the text's length, because strncpy fills the unused
// rest with zeros. Longer text is cut to MAX_PATH - 1 characters, and strncpy then writes no
// terminator, hence the explicit one.
void copyOut(char* out, const std::string& text) {
    if (!out)
        return;
    std::strncpy(out, text.c_str(), MAX_PATH - 1);
    out[MAX_PATH - 1] = '\0';
}

struct Child {
    std::string name, path;
    int hasChildren;
};

// Parses the list anew on each call, so a test can change the environment between calls.
// "A*|B=C:\p||C*=D:\q" gives A with children and no path, B with path C:\p, and C with children
// and path D:\q; the empty entry between the two bars is skipped.
std::vector<Child> children() {
    std::vector<Child> out;
    std::string list = setting("CHILDREN");
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('|', at);
        std::string entry = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        if (entry.empty())
            continue;
        Child c{entry, "", 0};
        // The first '=' divides name from path; later ones stay in the path. The split comes
        // before the star test, so the star belongs at the end of the name, not of the whole
        // entry.
        if (size_t eq = entry.find('='); eq != std::string::npos) {
            c.name = entry.substr(0, eq);
            c.path = entry.substr(eq + 1);
        }
        if (!c.name.empty() && c.name.back() == '*') {
            c.name.pop_back();
            c.hasChildren = 1;
        }
        out.push_back(c);
    }
    return out;
}

// The cursor shared by FindChild, which rewinds it, and FindNextChild, which advances it.
size_t g_next = 0;

// Answers 1 only when a non-empty folder was copied. The plug-in's own name is tried first, so a
// child of the same name can't be reached. An unknown text or a child without a path leaves the
// buffer as it was.
int selected(const char* text, char* path) {
    if (!text || !path)
        return 0;
    std::string name = setting("NAME").empty() ? kName : setting("NAME");
    if (name == text) {
        copyOut(path, setting("ROOTPATH"));
        return path[0] != '\0';
    }
    for (const Child& c : children())
        if (c.name == text && !c.path.empty()) {
            copyOut(path, c.path);
            return 1;
        }
    return 0;
}

}  // namespace

#if !defined(TEST_SOURCE_NOT_A_PLUGIN)
SOURCE_EXPORT int ConfirmPhotoSourceID(HWND, int, int) {
#if defined(TEST_SOURCE_REFUSED)
    return 2;
#else
    return 1;
#endif
}
#endif

SOURCE_EXPORT int GetDescripationName(char* name) {
    copyOut(name, setting("NAME").empty() ? kName : setting("NAME"));
    return 1;
}

#if defined(TEST_SOURCE_ALBUM) || defined(TEST_SOURCE_REMOVABLE)

SOURCE_EXPORT int GetICONFileName(char* name, int which) {
    // Any nonzero number picks the second icon, so the index stays within the two entries.
    copyOut(name, kIcons[which ? 1 : 0]);
    return 1;
}

SOURCE_EXPORT int Register() {
    log("Register");
    return 1;
}

SOURCE_EXPORT int UnRegister() {
    log("UnRegister");
    return 1;
}

SOURCE_EXPORT int FindChild(const char* nodeText, HWND, TVITEMA*) {
    log(std::string("FindChild ") + (nodeText ? nodeText : ""));
    g_next = 0;
    return 1;
}

// The cursor indexes a list parsed again here, so the bound is checked against the present list.
// At the end the outputs stay untouched and further calls keep answering 0 until FindChild
// rewinds.
SOURCE_EXPORT int FindNextChild(int, int* hasChildren, char* name) {
    std::vector<Child> list = children();
    if (g_next >= list.size())
        return 0;
    const Child& c = list[g_next++];
    copyOut(name, c.name);
    if (hasChildren)
        *hasChildren = c.hasChildren;
    return 1;
}

SOURCE_EXPORT int ItemSelected(const char* text, void* node, char* path) {
    // The node is logged as present or null and is not read, so a test may pass any pointer.
    log(std::string("ItemSelected ") + (text ? text : "") + (node ? " node" : " null"));
    return selected(text, path);
}

#endif

#if defined(TEST_SOURCE_ALBUM)
SOURCE_EXPORT int bHaveSubFolder() { return 1; }

SOURCE_EXPORT int SaveAlbum(const char* text) {
    log(std::string("SaveAlbum ") + (text ? text : ""));
    return 1;
}
#endif

#if defined(TEST_SOURCE_REMOVABLE) || defined(TEST_SOURCE_EMPTY)
SOURCE_EXPORT int bHaveChild() {
#if defined(TEST_SOURCE_EMPTY)
    return 0;
#else
    std::string present = setting("PRESENT");
    // Unset answers 1, "0" answers 0, and text without a leading number also gives 0 through atoi.
    return present.empty() ? 1 : std::atoi(present.c_str());
#endif
}
#endif

#if defined(TEST_SOURCE_REMOVABLE)
SOURCE_EXPORT int bRefresh(LPARAM, LPARAM, LPARAM) {
    log("bRefresh");
    return 1;
}
#endif

#if defined(TEST_SOURCE_SELECTED2)
SOURCE_EXPORT int ItemSelected2(const char* text, void*, char* path, LPARAM extra) {
    log(std::string("ItemSelected2 ") + (text ? text : "") + " " + std::to_string(static_cast<long>(extra)));
    return selected(text, path);
}
#endif
