/*
 * Looks up installed programs in the machine-wide registry and starts them with the user's photos
 * on the command line. Two walks share one value reader, one subkey loop and one kind of budget:
 * the first stops at a usable path, the second gathers paths into a list. The single search leaves
 * its result in a static buffer per program, so FindCreator has to succeed before StartCreator can
 * start anything. Listed programs keep no such state, as the caller passes the path back. Both
 * ways of starting end in LaunchCreatorProgram, which checks the file again and builds the command
 * line.
 */
#include "CreatorPrograms.h"

#include "ProjectManagerModule.h"

#include "project_engine/ModuleFolders.h"
#include "win32/process.h"

#include <array>
#include <cstring>

namespace project {

namespace {

struct CreatorInfo {
    const char* section;
    const char* defaultName;
};
// Index 0 is the greeting card and 1 the collage. infoOf and pathOf choose by the same test, so
// this order and that of g_paths must stay in step.
constexpr CreatorInfo kCreators[2] = {{"VTX", "Cardsmith"}, {"MTG", "Montagist"}};
// The greeting-card program's key: it has a button of its own, never a tile.
constexpr const char* kGreetingCardKey = "Cardsmith";

std::array<std::array<char, MAX_PATH>, 2> g_paths{};

const CreatorInfo& infoOf(Creator which) { return kCreators[which == Creator::GreetingCard ? 0 : 1]; }
char* pathOf(Creator which) { return g_paths[which == Creator::GreetingCard ? 0 : 1].data(); }

bool isFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One value's string data, when it is a REG_SZ named "AppName" (ignoring
// case) whose data fits a path buffer; the data is terminated here, as the
// store need not have done it.
bool appNameValue(HKEY key, DWORD index, char* data, LSTATUS* status) {
    char name[MAX_PATH] = "";
    // One byte is held back for the terminator: at most 259 bytes are read into the 260, so the
    // terminator lands on index 259 at the latest.
    DWORD nameLength = MAX_PATH, type = 0, dataLength = MAX_PATH - 1;
    *status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength);
    if (*status != ERROR_SUCCESS)
        return false;
    if (lstrcmpiA(name, "AppName") != 0 || type != REG_SZ || dataLength >= MAX_PATH)
        return false;
    data[dataLength] = 0;
    return data[0] != 0;
}

// Opens each subkey in order (but one named `skip`, ignoring case) and hands
// it to `visit`, closing it after; stops when `visit` answers true, which is
// then the answer.
template <class Visit>
bool eachSubkey(HKEY key, const char* skip, Visit visit) {
    for (DWORD i = 0;; ++i) {
        char name[MAX_PATH] = "";
        DWORD length = MAX_PATH;
        LSTATUS status = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        // The index still goes up, so an over-long name is passed over. Any other failure, the
        // normal end of the subkeys included, ends the loop with false.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return false;
        HKEY sub = nullptr;
        if (!name[0] || (skip && lstrcmpiA(name, skip) == 0) || RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        const bool done = visit(sub);
        RegCloseKey(sub);
        if (done)
            return true;
    }
}

// Depth and count bounds of one walk over outside data.
struct WalkBudget {
    int keys = 0;
    // Counts one key per call: with a limit of 2000 the 2000th key is still read and the 2001st is
    // refused.
    bool spent() { return ++keys > kMaxCreatorKeys; }
};

// The first "AppName" naming an existing file, in the key or else in its
// subkeys, depth first.
bool findIn(HKEY key, int depth, WalkBudget& budget, char* found) {
    // Depth is tested first, so a key that lies too deep uses up none of the budget. The starting
    // key has depth 0, which leaves eight levels below it.
    if (depth > kMaxCreatorKeyDepth || budget.spent())
        return false;
    LSTATUS status = ERROR_SUCCESS;
    for (DWORD i = 0; status != ERROR_NO_MORE_ITEMS; ++i) {
        char data[MAX_PATH] = "";
        if (appNameValue(key, i, data, &status) && isFile(data)) {
            lstrcpynA(found, data, MAX_PATH);
            return true;
        }
        // An unsuitable or over-long value is merely skipped, but another error could come back at
        // every index and keep the loop from ending.
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA && status != ERROR_NO_MORE_ITEMS)
            break;
    }
    // The budget goes down by reference, so all branches draw on one count. A hit travels up as
    // true and ends each enclosing loop.
    return eachSubkey(key, nullptr, [&](HKEY sub) { return findIn(sub, depth + 1, budget, found); });
}

// A program's folder (drive and folder, no final backslash).
std::string folderOf(const char* path) {
    // "C:\Apps\Card\card.exe" gives "C:\Apps\Card"; a bare "card.exe" gives an empty string.
    std::string p = path;
    size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

void listIn(HKEY key, int depth, WalkBudget& budget, const std::string& hostFolder, int limit,
            std::vector<std::string>& out) {
    if (depth > kMaxCreatorKeyDepth || budget.spent())
        return;
    LSTATUS status = ERROR_SUCCESS;
    for (DWORD i = 0; status != ERROR_NO_MORE_ITEMS && int(out.size()) < limit; ++i) {
        char data[MAX_PATH] = "";
        if (!appNameValue(key, i, data, &status)) {
            if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
                break;
            continue;
        }
        // The suite's own programs live beside the host program.
        if (!hostFolder.empty() && lstrcmpiA(folderOf(data).c_str(), hostFolder.c_str()) == 0)
            break;
        if (isFile(data))
            out.push_back(data);
    }
    // Leaving the loop above ends this key's values only; its subkeys are still walked. The
    // greeting-card name is skipped at every depth, and a full list stops each level in turn.
    eachSubkey(key, kGreetingCardKey, [&](HKEY sub) {
        listIn(sub, depth + 1, budget, hostFolder, limit, out);
        return int(out.size()) >= limit;
    });
}

// A top-level window of a running instance, by the title and class pairs of the program's section.
bool alreadyRunning(const CreatorInfo& info) {
    // The first incomplete pair ends the search as not running, so the numbering must have no
    // gaps: with pair 2 missing, pair 3 is not looked at.
    for (int i = 1; i <= 19; ++i) {
        char key[16], title[MAX_PATH] = "", windowClass[MAX_PATH] = "";
        wsprintfA(key, "window%d", i);
        GetPrivateProfileStringA(info.section, key, "", title, MAX_PATH, ProjectSetPath());
        wsprintfA(key, "class%d", i);
        GetPrivateProfileStringA(info.section, key, "", windowClass, MAX_PATH, ProjectSetPath());
        if (!title[0] || !windowClass[0])
            return false;
        if (FindWindowA(windowClass, title))
            return true;
    }
    return false;
}

}  // namespace

int FindCreator(Creator which) {
    const CreatorInfo& info = infoOf(which);
    char product[MAX_PATH] = "";
    GetPrivateProfileStringA(info.section, "RegName", "", product, MAX_PATH, ProjectSetPath());
    if (!product[0])
        lstrcpynA(product, info.defaultName, MAX_PATH);
    std::string name = std::string(kCreatorKey) + product + "\\";
    HKEY key = nullptr;
    if (name.size() >= MAX_PATH || RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    WalkBudget budget;
    // The search fills a local buffer, so a miss leaves the path of an earlier success in place.
    char found[MAX_PATH] = "";
    const bool hit = findIn(key, 0, budget, found);
    RegCloseKey(key);
    if (hit)
        lstrcpynA(pathOf(which), found, MAX_PATH);
    return hit ? 1 : 0;
}

// Points into the static buffer, so a later successful search for the same program changes the
// text under a caller that kept the pointer.
const char* CreatorPath(Creator which) { return pathOf(which); }

int StartCreator(Creator which) {
    const char* path = pathOf(which);
    if (!path[0] || !isFile(path))
        return 0;
    if (alreadyRunning(infoOf(which)))
        return LaunchCreatorProgram(path, {});
    return LaunchCreatorProgram(path, PhotosForCreator());
}

std::vector<std::string> ListCreatorPrograms(int limit) {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCreatorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    char host[MAX_PATH] = "";
    std::string hostFolder;
    if (GetProgramDir(host)) {
        hostFolder = host;
        // folderOf gives no final separator, so the host folder is trimmed to match: "C:\Suite\"
        // becomes "C:\Suite". Otherwise the comparison in listIn would not find them equal.
        while (!hostFolder.empty() && (hostFolder.back() == '\\' || hostFolder.back() == '/'))
            hostFolder.pop_back();
    }
    WalkBudget budget;
    listIn(key, 0, budget, hostFolder, limit, out);
    RegCloseKey(key);
    return out;
}

int StartListedProgram(const char* path) {
    if (!path || !isFile(path))
        return 0;
    return LaunchCreatorProgram(path, PhotosForCreator());
}

std::vector<std::string> PhotosForCreator() {
    std::vector<std::string> photos;
    // The handed list is final in this case: even when it is empty, the current project is not
    // asked.
    if (WizardShownByActivation()) {
        HandedPhotoList& handed = HandedPhotos();
        for (auto& p : handed.paths)
            photos.emplace_back(p.data());
        return photos;
    }
    ProjectModule* current = CurrentProjectModule();
    if (!current)
        return photos;
    // A null argument asks for the count alone; the call below then fills that many buffers.
    int count = current->GetProjectPhotos(nullptr);
    if (count <= 0)
        return photos;
    std::vector<std::array<char, MAX_PATH>> buffers(static_cast<size_t>(count));
    std::vector<char*> pointers;
    for (auto& b : buffers) {
        b[0] = 0;
        pointers.push_back(b.data());
    }
    int filled = current->GetProjectPhotos(pointers.data());
    // The two answers may differ, so both are bounds: with count 5 and filled 3, three photos are
    // taken; with filled 7, five, as there are only five buffers.
    for (int i = 0; i < count && i < filled; ++i) {
        buffers[size_t(i)][MAX_PATH - 1] = 0;
        photos.emplace_back(buffers[size_t(i)].data());
    }
    return photos;
}

int LaunchCreatorProgram(const char* path, const std::vector<std::string>& photos) {
    if (!path || !isFile(path))
        return 0;
    std::string line = lh::win32::quoteArgument(path);
    int added = 0;
    for (const std::string& photo : photos) {
        if (added == kMaxCreatorPhotos)
            break;
        // Empty names are passed over before the count, so they take no place in the limit.
        if (photo.empty())
            continue;
        line += ' ';
        line += lh::win32::quoteArgument(photo);
        ++added;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const command line, so the text goes into a writable array with
    // its own terminator.
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    if (!CreateProcessA(path, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0;
    // Closing the handles does not end the new process. It is not waited for, so 1 says only that
    // it was created.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

}  // namespace project
