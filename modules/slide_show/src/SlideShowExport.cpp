/*
 * Assembles a slide show either as a folder of copied files or as a list of files given to the
 * disc library. ExportSlideShow makes the folder, checks its space, starts the log and copies
 * everything in; BuildSlideShowDiscLayout writes the log and cfg to a staging folder and adds
 * photos and player from where they lie. Both take photos and options from the shared
 * SlideShowSession and use the same writers for AutoRun.inf, log and cfg. WriteExportLog must run
 * before the first AppendExportLog, since it deletes the old log. The dat and root paths are
 * joined straight to file names, so they must end with a backslash.
 */
#include "slide_show/SlideShowExport.h"

#include "slide_show/DiscRecorder.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/Transitions.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "project_engine/ModuleFolders.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace slide_show {

namespace {

// Hooks that replace system lookups; an empty hook means the real call is made.
ExportEnvironment g_environment;

// True for folders as well as files: either one blocks a new name in FreeOutputName and
// CreateExportFolder.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file name and extension of a path.
std::string fileNameOf(const char* path) {
    if (!path)
        return {};
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// The length of a file that opens for reading, 0 otherwise (64 bits: files
// of 2 GiB and more count whole).
uint64_t readableLength(const char* path) {
    // Sharing for reading alone means that a file another program holds open for writing fails to
    // open here and counts as 0.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size{};
    uint64_t length = GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
    CloseHandle(file);
    return length;
}

// Escape, after giving up the rest of the time slice so the key state is fresh.
bool escaped() {
    Sleep(0);
    return EscapeKeyState() != 0;
}

// Sent as 1 when CopySlideShowFiles starts work and as 0 on each way out after that, so a new
// early return there needs its own setBusy(0).
void setBusy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on, 0, 0); }

uint64_t freeBytes(const char* folder) {
    return g_environment.freeBytes ? g_environment.freeBytes(folder) : GetDiskFreeBytes(folder);
}

// Callers put file names directly after this value, so it has to end with a backslash. An empty
// result leaves them with relative names.
std::string hostFolder() {
    if (g_environment.hostFolder)
        return g_environment.hostFolder();
    char folder[MAX_PATH] = "";
    return GetProgramDir(folder) ? folder : "";
}

// Writes the lines, each ended by CR LF; `append` adds to an existing file,
// else the file is replaced.
bool writeText(const std::string& path, bool append, const std::vector<std::string>& lines) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (append)
        SetFilePointer(file, 0, nullptr, FILE_END);
    bool ok = true;
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        DWORD written = 0;
        // The trailing ok keeps an earlier failure: later lines are still written, but one short
        // or failed write makes the whole result false.
        ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
             written == text.size() && ok;
    }
    // CloseHandle comes first in the condition so that the file is closed even when a write
    // failed.
    return CloseHandle(file) && ok;
}

// Stores the low byte first on any machine: 0x00000102 becomes 02 01 00 00.
void putU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// "dat\" and the name, cut to fit the field with its NUL.
void putName(unsigned char* at, int size, const std::string& name) {
    // The field must be zeroed beforehand, because at most size - 1 bytes are copied and no NUL is
    // written. With a size of 16, the prefix leaves room for 11 bytes of the name.
    std::string text = "dat\\" + name;
    std::memcpy(at, text.data(), std::min<size_t>(text.size(), size - 1));
}

}  // namespace

// The name under which a player file lands in the root. An entry outside the table gives an empty
// string.
std::string PlayerTargetName(int entry) {
    if (entry < 0 || entry >= kPlayerFileCount)
        return {};
    std::string name = kPlayerFiles[entry];
    // Entry 0 is stored with another extension and gets "exe" in place of its last three
    // characters, so its table name must have at least three.
    if (entry == 0)
        name.replace(name.size() - 3, 3, "exe");
    return name;
}

// Drops the last folder of a path and keeps the backslash before it: "C:\Out\Show\dat\" gives
// "C:\Out\Show\". A path with no backslash left after the trailing one is removed gives an empty
// string.
std::string ExportRootOf(const char* dat) {
    if (!dat)
        return {};
    // Done on the wide form so that a trail byte is never read as a backslash.
    int length = MultiByteToWideChar(CP_ACP, 0, dat, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::u16string wide(length, u'\0');
    MultiByteToWideChar(CP_ACP, 0, dat, -1, wide.data(), length);
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    if (!wide.empty() && wide.back() == u'\\')
        wide.pop_back();
    size_t slash = wide.rfind(u'\\');
    wide.resize(slash == std::u16string::npos ? 0 : slash + 1);
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string root(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, root.data(), bytes, nullptr, nullptr);
    root.resize(std::strlen(root.c_str()));
    return root;
}

// Tries the name itself, then numbers it from 0 before the extension: with "a.jpg" and "a_0.jpg"
// in the folder, the result is "a_1.jpg". Nothing is reserved, so the caller has to create the
// file before asking for the next name.
std::string FreeOutputName(const char* folder, const char* name) {
    std::string candidate = name;
    const char* dot = std::strrchr(name, '.');
    std::string stem = dot ? std::string(name, dot) : std::string(name);
    std::string extension = dot ? dot : "";
    for (int n = 0; exists(std::string(folder) + candidate); ++n) {
        char numbered[MAX_PATH * 2];
        std::snprintf(numbered, sizeof numbered, "%s_%d%s", stem.c_str(), n, extension.c_str());
        candidate = numbered;
    }
    return candidate;
}

// Takes the parent folder in path and replaces it with the new root, so path must hold MAX_PATH
// characters. If base is taken, numbers from 1 are added: "Show", "Show1", "Show2".
int CreateExportFolder(char* path, const char* base) {
    if (!path || !path[0] || !base || !base[0])
        return 0;
    std::string join = path;
    if (browser::PathHasBackslash(path, -1) != 1)
        join += '\\';
    join += base;
    std::string candidate = join;
    for (int n = 1; exists(candidate); ++n)
        candidate = join + std::to_string(n);
    // The 5 is the length of "\dat\". The longest name let through has 254 characters, which makes
    // 259 with the subfolder and leaves one place for the NUL.
    if (candidate.size() + 5 >= MAX_PATH || !CreateDirectoryA(candidate.c_str(), nullptr))
        return 0;
    // Path is changed before the dat folder is made, so that after a failure there the caller can
    // see from the new value that a root exists and remove it.
    lstrcpynA(path, (candidate + "\\").c_str(), MAX_PATH);
    return CreateDirectoryA((candidate + "\\dat\\").c_str(), nullptr) ? 1 : 0;
}

// Adds up photos and, if switched on, music. A photo listed twice counts twice, as it is also
// copied twice; a file that can't be read adds nothing.
uint64_t GetSlideShowDataSize() {
    SlideShowSession* session = SlideShowSession::Instance();
    uint64_t total = 0;
    for (const std::string& photo : session->Photos())
        total += readableLength(photo.c_str());
    const SlideShowOptions& options = session->Options();
    if (options.playAudio && options.audioFile[0])
        total += readableLength(options.audioFile);
    return total;
}

int WriteAutoRunInf(const char* playerBase, const char* root) {
    if (!playerBase || !root)
        return 0;
    std::string base = playerBase;
    return writeText(std::string(root) + "AutoRun.inf", false,
                     {"[AutoRun]", "open=" + base + ".EXE", "icon=" + base + ".EXE"})
               ? 1
               : 0;
}

// Starts a new log with the two root files that AppendExportLog is not used for. The result tells
// about the log alone; a failed AutoRun.inf does not change it.
int WriteExportLog(const char* playerBase, const char* dat) {
    if (!playerBase || !dat)
        return 0;
    std::string root = ExportRootOf(dat);
    WriteAutoRunInf(playerBase, root.c_str());
    std::string log = std::string(dat) + playerBase + ".log";
    DeleteFileA(log.c_str());
    return writeText(log, false, {root + "AutoRun.inf", root + playerBase + ".exe"}) ? 1 : 0;
}

// Adds one full path to the log, creating the log if it is absent.
int AppendExportLog(const char* name, const char* logBase, const char* dat) {
    if (!name || !logBase || !logBase[0] || !dat)
        return 0;
    const char* dot = std::strrchr(name, '.');
    // The extension decides the folder: a .dll is listed under the root, where the player files
    // go, and anything else under dat.
    std::string prefix = dot && lstrcmpiA(dot, ".dll") == 0 ? ExportRootOf(dat) : std::string(dat);
    return writeText(std::string(dat) + logBase + ".log", true, {prefix + name}) ? 1 : 0;
}

// Writes a fixed block and then one record per photo, in session order. Entry i of names belongs
// to photo i; if names is shorter, the photo's own file name is used. Without photos the file
// holds just the fixed block.
int WriteSlideShowCfg(const char* dat, const std::vector<std::string>& names) {
    SlideShowSession* session = SlideShowSession::Instance();
    if (!dat)
        return 0;
    const std::vector<std::string>& photos = session->Photos();
    std::string path = std::string(dat) + "slideshow.cfg";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    auto put = [file](const unsigned char* data, DWORD size) {
        DWORD written = 0;
        return WriteFile(file, data, size, &written, nullptr) && written == size;
    };
    // Zeroed so that the unused ends of the fields and the NUL that putName leaves out are already
    // there.
    unsigned char fixed[kCfgFixedSize] = {};
    std::memcpy(fixed, kCfgHeader, sizeof kCfgHeader);
    const SlideShowOptions& options = session->Options();
    putU32(fixed + kCfgHeaderSize, static_cast<uint32_t>(options.playAudio));
    putName(fixed + kCfgHeaderSize + 4, kCfgMusicNameSize, fileNameOf(options.audioFile));
    bool ok = put(fixed, sizeof fixed);
    for (size_t i = 0; ok && i < photos.size(); ++i) {
        unsigned char record[kCfgPhotoRecordSize] = {};
        putName(record, kCfgPhotoNameSize, i < names.size() ? names[i] : fileNameOf(photos[i].c_str()));
        // The last field says whether another record follows: for three photos the values are 1,
        // 1, 0.
        putU32(record + kCfgPhotoNameSize, i + 1 < photos.size() ? 1 : 0);
        ok = put(record, sizeof record);
    }
    CloseHandle(file);
    if (!ok)
        return 0;
    // Logged after the file is closed and complete, so a failed write leaves no log line.
    AppendExportLog("slideshow.cfg", kPlayerBaseName, dat);
    return 1;
}

// Copies photos, writes the cfg, then copies the player, and looks for Escape between these steps.
// A cancelled run returns with the partial files in place; ExportSlideShow deletes the tree.
int CopySlideShowFiles(const char* dat) {
    SlideShowSession* session = SlideShowSession::Instance();
    const std::vector<std::string>& photos = session->Photos();
    if (!dat || photos.empty())
        return kExportNothing;
    const std::string root = ExportRootOf(dat);
    auto cancel = [] {
        setBusy(0);
        return kExportCancelled;
    };
    setBusy(1);
    // Runs parallel to photos: one name is pushed for each, even a skipped one, because
    // WriteSlideShowCfg matches the two lists by index.
    std::vector<std::string> names;
    int copied = 0;
    for (const std::string& photo : photos) {
        if (escaped())
            return cancel();
        std::string own = fileNameOf(photo.c_str());
        names.push_back(own);
        if (!session->IsSupportedPhoto(photo.c_str()) || !isFile(photo))
            continue;
        // Looked up right before the copy, so photos already copied count as taken: two "a.jpg"
        // from different folders become "a.jpg" and "a_0.jpg".
        std::string name = FreeOutputName(dat, own.c_str());
        if (CopyFileA(photo.c_str(), (dat + name).c_str(), FALSE)) {
            AppendExportLog(name.c_str(), kPlayerBaseName, dat);
            ++copied;
            // The cfg must hold the name the copy really got, which may carry a number.
            names.back() = name;
        }
    }
    if (escaped())
        return cancel();
    // The cfg comes after the photo loop because the final names are known only then.
    const bool cfgWritten = WriteSlideShowCfg(dat, names) == 1;

    // The player cannot run without any of its files, so a missing one fails the export.
    bool playerComplete = true;
    const std::string host = hostFolder();
    for (int entry = 0; entry < kPlayerFileCount; ++entry) {
        std::string source = host + kPlayerFiles[entry];
        // The first two player files may lie in the browser module's folder instead of beside the
        // host program.
        if (entry <= 1 && !isFile(source))
            source = host + "modules\\browser\\" + kPlayerFiles[entry];
        std::string target = PlayerTargetName(entry);
        if (!CopyFileA(source.c_str(), (root + target).c_str(), FALSE)) {
            playerComplete = false;
            continue;
        }
        // Entry 0 is left out because WriteExportLog has already put an .exe line under the root;
        // here it would be listed under dat, not being a .dll.
        if (entry > 0)
            AppendExportLog(target.c_str(), kPlayerBaseName, dat);
    }
    if (escaped())
        return cancel();
    setBusy(0);
    if (!cfgWritten || copied == 0 || !playerComplete)
        return kExportNothing;

    // From here on nothing changes the result: if the music or a page file can't be copied, it
    // merely gets no log line. The music keeps its plain file name, as that is what the cfg holds.
    const SlideShowOptions& options = session->Options();
    if (options.playAudio && options.audioFile[0]) {
        std::string name = fileNameOf(options.audioFile);
        if (CopyFileA(options.audioFile, (dat + name).c_str(), FALSE))
            AppendExportLog(name.c_str(), kPlayerBaseName, dat);
    }
    for (const char* page : {"page1.800", "page2.800"}) {
        std::string source = std::string(browser::GetUiFolder()) + page;
        if (CopyFileA(source.c_str(), (dat + std::string(page)).c_str(), FALSE))
            AppendExportLog(page, kPlayerBaseName, dat);
    }
    return kExportDone;
}

// Gives one name per photo, in the same order, with an empty string for a photo that stays off the
// disc. Names are checked against each other in memory, since no copies exist to test for.
std::vector<std::string> DiscPhotoNames() {
    SlideShowSession* session = SlideShowSession::Instance();
    std::vector<std::string> names;
    std::set<std::string> taken;  // in upper case: disc names ignore case
    auto upper = [](std::string text) {
        CharUpperA(text.data());
        return text;
    };
    int counter = 0;
    for (const std::string& photo : session->Photos()) {
        if (!session->IsSupportedPhoto(photo.c_str()) || !isFile(photo)) {
            names.emplace_back();
            continue;
        }
        const std::string own = fileNameOf(photo.c_str());
        const size_t dot = own.rfind('.');
        std::string stem = dot == std::string::npos ? own : own.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : own.substr(dot);
        std::string name = own;
        // Stems over 50 bytes are cut and always numbered. The counter runs across all long names,
        // so two equal 60-byte stems end in "_0" and "_1".
        if (stem.size() > 50) {
            stem = stem.substr(0, 50);
            name = stem + "_" + std::to_string(counter++) + extension;
        }
        // Short names that clash are numbered from 0 for each photo: "a.jpg" and then "A.JPG"
        // gives "a.jpg" and "A_0.JPG".
        for (int n = 0; taken.count(upper(name)); ++n)
            name = stem + "_" + std::to_string(n) + extension;
        taken.insert(upper(name));
        names.push_back(name);
    }
    return names;
}

// Fills staging, if given, before the first check that can fail on the folders, so the caller
// knows the dat path and whether the root is new even when 0 is returned.
int BuildSlideShowDiscLayout(DiscStaging* staging) {
    SlideShowSession* session = SlideShowSession::Instance();
    std::string base;
    if (g_environment.userDataFolder) {
        base = g_environment.userDataFolder();
    } else {
        char folder[MAX_PATH] = "";
        SetVersionPartCount(3);
        if (BuildUserDataFolder(folder))
            base = folder;
    }
    if (base.empty())
        return 0;
    if (base.back() != '\\')
        base += '\\';
    const std::string root = base + "Browser\\" + kExportFolderName + "\\";
    const std::string dat = root + "Dat\\";
    CreateDirectoryA((base + "Browser\\").c_str(), nullptr);
    const bool madeRoot = !exists(root) && CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(dat.c_str(), nullptr);
    if (staging) {
        staging->dat = dat;
        // Once true it stays true: a second call finds the root already there, yet it was still
        // made for this staging.
        staging->madeRoot = staging->madeRoot || madeRoot;
    }
    // The folder itself is tested rather than the CreateDirectoryA results, which also report
    // failure when the folders are left from an earlier run.
    DWORD attributes = GetFileAttributesA(dat.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;

    const std::vector<std::string> discNames = DiscPhotoNames();
    const std::vector<std::string>& photos = session->Photos();
    if (!WriteExportLog(kPlayerBaseName, dat.c_str()))
        return 0;
    std::vector<std::string> cfgNames;
    // A photo left off the disc still needs a cfg record, so its empty disc name is replaced with
    // its own file name.
    for (size_t i = 0; i < photos.size(); ++i)
        cfgNames.push_back(discNames[i].empty() ? fileNameOf(photos[i].c_str()) : discNames[i]);
    if (!WriteSlideShowCfg(dat.c_str(), cfgNames))
        return 0;

    // A file the library refuses ends the layout: a disc without it would not play.
    bool added = true;
    auto add = [&added](const std::string& source, const char* folder, const std::string& name) {
        if (added && !Disc().AddFile(source.c_str(), folder, name.c_str(), 0))
            added = false;
    };
    const std::string host = hostFolder();
    for (int entry = 0; entry < kPlayerFileCount; ++entry) {
        std::string source = host + kPlayerFiles[entry];
        if (entry <= 1 && !isFile(source))
            source = host + "modules\\browser\\" + kPlayerFiles[entry];
        const std::string target = PlayerTargetName(entry);
        add(source, "\\", target);
        if (entry > 0)
            AppendExportLog(target.c_str(), kPlayerBaseName, dat.c_str());
    }
    if (photos.empty())
        return 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        if (discNames[i].empty())
            continue;
        AppendExportLog(discNames[i].c_str(), kPlayerBaseName, dat.c_str());
        add(photos[i], "\\Dat", discNames[i]);
    }
    const SlideShowOptions& options = session->Options();
    // An unreadable or empty music file is passed over here, because a refused AddFile would fail
    // the whole layout.
    if (options.playAudio && options.audioFile[0] && readableLength(options.audioFile) > 0) {
        const std::string name = fileNameOf(options.audioFile);
        AppendExportLog(name.c_str(), kPlayerBaseName, dat.c_str());
        add(options.audioFile, "\\Dat", name);
    }
    // Unlike in the folder export, these pages are required: if one is refused, the result is 0.
    for (const char* page : {"page1.800", "page2.800"}) {
        AppendExportLog(page, kPlayerBaseName, dat.c_str());
        add(std::string(browser::GetUiFolder()) + page, "\\Dat", page);
    }
    // Comes after the last append, when the log has all its lines. The name is fixed here while
    // the log was created from kPlayerBaseName, so the two must agree apart from case.
    add(dat + "SlideShow.log", "\\Dat", "SlideShow.log");
    add(dat + "slideshow.cfg", "\\Dat", "SlideShow.cfg");
    add(root + "AutoRun.inf", "\\", "AutoRun.inf");
    return added ? 1 : 0;
}

void SetExportEnvironmentForTesting(ExportEnvironment environment) { g_environment = std::move(environment); }

}  // namespace slide_show

using namespace slide_show;

// Makes the folder, checks space, starts the log and copies, in that order, and returns one of the
// kExport codes. Path starts as the chosen folder and becomes the new root inside it.
int ExportSlideShow(const char* folder) {
    if (!folder)
        return kExportNoFolder;
    char path[MAX_PATH];
    lstrcpynA(path, folder, MAX_PATH);
    if (!CreateExportFolder(path, kExportFolderName)) {
        // A root made without its dat folder goes again.
        if (std::strcmp(path, folder) != 0)
            browser::DeleteFolderTree(path, 1);
        return kExportNoFolder;
    }
    // Compared in units of 1000 bytes, with a small margin. For 10500 bytes of data, needed is
    // 14500 / 1000 = 14; since equality is refused, at least 15000 bytes must be free.
    const uint64_t needed = (GetSlideShowDataSize() + 4000) / 1000;
    const uint64_t free = freeBytes(path) / 1000;
    if (needed >= free) {
        browser::DeleteFolderTree(path, 1);
        return kExportNoSpace;
    }
    const std::string dat = std::string(path) + "dat\\";
    if (!WriteExportLog(kPlayerBaseName, dat.c_str())) {
        browser::DeleteFolderTree(path, 1);
        return kExportNoFolder;
    }
    const int result = CopySlideShowFiles(dat.c_str());
    // Cancelling removes the whole new root. The other results of the copy leave it in place.
    if (result == kExportCancelled)
        browser::DeleteFolderTree(path, 1);
    return result;
}
