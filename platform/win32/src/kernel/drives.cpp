// Removable volumes from the host's mount table, their drive letters and
// volume information, and the WM_DEVICECHANGE broadcast when they come and go.
#include "drives_p.h"

#include "win32/devices.h"
#include "win32/user.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace lh::win32 {

namespace {

// Turns the host's mount table into lettered removable volumes and tells windows when that set
// changes. refreshMounts parses the table when it differs from the last read, classifyMounts picks
// the removable mounts, and addRemovableDrives gives them letters and stores the result that
// removableVolumes hands out. The first addRemovableDrives call also starts a detached watcher,
// which calls driveTable after a change and compares the volumes before and after. Differences go
// through broadcast into one queue per window thread. The volume state has one lock and the queues
// have another; neither is held while a window handles a message.
constexpr const char* kProcMountInfo = "/proc/self/mountinfo";
// How often a mount-table file (not /proc) is looked at for changes.
constexpr int kTableFilePollMs = 100;
// The letters removable volumes may take.
constexpr char kFirstVolumeLetter = 'D', kLastVolumeLetter = 'Y';
// Lines of a mount table read at most (a damaged file must not exhaust memory).
constexpr std::size_t kMaxMountLines = 65536;

// One line of the mount table. The device text serves both as a folder name under /sys/dev/block
// and as the source of the major number.
struct Mount {
    std::string device;  // "259:3"
    std::string point;
    std::string fsType;
    std::string source;
};

// "\040" and the other octal escapes of mountinfo fields.
std::string unescapeOctal(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Three octal digits must follow the backslash; anything else is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::all_of(s.begin() + i + 1, s.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
            // "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space. Skipping three more characters,
            // plus the loop's own step, passes the whole escape.
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Mount> parseMountInfo(std::istream& in) {
    std::vector<Mount> mounts;
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line) && ++lines <= kMaxMountLines) {
        // Splitting at blanks works because blanks inside a field are still escaped here, so
        // unescaping has to come after the split.
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word)
            f.push_back(word);
        // The number of optional fields before the "-" varies, so the type and source are found
        // relative to it. In "36 35 8:17 / /media/usb rw - vfat /dev/sdb1 rw" the dash has index
        // 6, the device is f[2] = "8:17", the folder f[4], and the type and source follow the
        // dash. Lines with fewer than six fields before it or two after it are skipped.
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 7 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        Mount m{f[2], unescapeOctal(f[4]), *(dash + 1), unescapeOctal(*(dash + 2))};
        if (m.point.empty() || m.point[0] != '/')
            continue;
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// The variable replaces the default list rather than adding to it, and is read on each call.
// Relative and empty items are dropped.
std::vector<std::string> mediaFolders() {
    const char* env = std::getenv("LH_MEDIA_DIRS");
    std::string list = env ? env : "/media:/run/media";
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= list.size()) {
        auto j = list.find(':', i);
        if (j == std::string::npos)
            j = list.size();
        std::string f = list.substr(i, j - i);
        // strictlyInside expects the slash right after the folder's name, so "/media/" has to
        // become "/media" to match anything.
        while (f.size() > 1 && f.back() == '/')
            f.pop_back();
        if (!f.empty() && f[0] == '/')
            out.push_back(f);
        i = j + 1;
    }
    return out;
}

// "/media/usb" lies inside "/media", but "/media" itself and "/media2/usb" do not. At least one
// character must follow the slash.
bool strictlyInside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// Whether the block device (or the disk a partition lies on) says it is removable.
bool removableDevice(const std::string& device) {
    // The entry is a link to the device's own sysfs folder, and a partition's folder lies in that
    // of its disk, so ".." after the link reaches the disk. A file that cannot be read gives an
    // empty string and counts as not removable.
    std::string base = "/sys/dev/block/" + device;
    if (readSmallFile(base + "/removable") == "1")
        return true;
    return readSmallFile(base + "/../removable") == "1";
}

bool opticalDevice(const std::string& device, const std::string& fsType) {
    // The conversion stops at the colon, so "11:0" gives 11, the Linux major number of SCSI CD-ROM
    // drives. The type check also catches disc images mounted through other devices.
    unsigned major = static_cast<unsigned>(std::strtoul(device.c_str(), nullptr, 10));
    return major == 11 || fsType == "iso9660" || fsType == "udf";
}

// The file system's label from /dev/disk/by-label, else the mount folder's name.
std::string labelOf(const Mount& m) {
    // Entries here are links to device nodes, and the mount's source may be a link too, so both
    // are resolved before they are compared. A source that does not resolve, such as a network
    // share, falls through to the folder name.
    if (DIR* d = opendir("/dev/disk/by-label")) {
        char want[PATH_MAX];
        bool haveSource = realpath(m.source.c_str(), want) != nullptr;
        while (dirent* e = readdir(d)) {
            if (!haveSource || e->d_name[0] == '.')
                continue;
            char got[PATH_MAX];
            std::string link = std::string("/dev/disk/by-label/") + e->d_name;
            if (realpath(link.c_str(), got) && std::strcmp(got, want) == 0) {
                std::string label;
                // udev writes unusual characters as "\x20".
                for (const char* p = e->d_name; *p; ++p) {
                    // "MY\x20DISK" becomes "MY DISK". The tests run left to right and stop at the
                    // terminating zero, so a name ending in a lone backslash is not read past its
                    // end.
                    if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
                        std::isxdigit(static_cast<unsigned char>(p[3]))) {
                        label += static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16));
                        p += 3;
                    } else {
                        label += *p;
                    }
                }
                closedir(d);
                return label;
            }
        }
        closedir(d);
    }
    // parseMountInfo keeps only points that begin with a slash, so one is found here; "/media/usb"
    // gives "usb".
    auto slash = m.point.rfind('/');
    return m.point.substr(slash + 1);
}

// The mutex guards the other fields. The mounts are the parsed table, the candidates are derived
// from them, and the letters and volumes are the outcome of the last addRemovableDrives call.
struct VolumeState {
    std::mutex mutex;
    std::string source;
    bool loaded = false;
    // What stat said about a table file at the last refresh, or zeros when it failed, so a file
    // that appears or vanishes also counts as a change.
    struct stat lastStat {};
    int procFd = -1;
    // The watcher saw the kernel's mark: the next refresh reads the table again
    // (each poll takes the mark, so only one of the two sees it).
    bool reload = false;
    std::vector<Mount> mounts;
    std::vector<Volume> candidates;       // the removable mounts, without letters
    std::map<std::string, char> letters;  // mount point -> letter, while mounted
    std::vector<Volume> volumes;
    bool watching = false;
};

// The object is never freed, because the detached watcher may still use it while the process
// exits. The fork handlers are registered once, with the first call; in a child, the next
// addRemovableDrives starts a new watcher.
VolumeState& state() {
    static auto* s = [] {
        auto* v = new VolumeState;
        // A program that forks while the watcher holds the lock must not hand the
        // child a lock nobody will release: take it around the fork.
        pthread_atfork([] { state().mutex.lock(); }, [] { state().mutex.unlock(); },
                       [] {
                           auto& st = state();
                           st.watching = false;  // the child has no watcher thread
                           st.mutex.unlock();
                       });
        return v;
    }();
    return *s;
}

// Read anew each time, so a changed variable takes effect at the next refresh. An empty value
// counts as unset.
std::string tableSource() {
    const char* env = std::getenv("LH_MOUNTINFO");
    return env && *env ? env : kProcMountInfo;
}

void classifyMounts(VolumeState& s);

// Reads the table again when it changed. Called with the state's lock held.
void refreshMounts(VolumeState& s) {
    std::string source = tableSource();
    bool changed = !s.loaded || source != s.source || s.reload;
    s.reload = false;
    if (source == kProcMountInfo) {
        // The descriptor stays open between calls because the kernel keeps the change mark per
        // open file. If opening fails, each call counts as a change and the table is read through
        // the stream further down.
        if (s.procFd < 0 || source != s.source) {
            if (s.procFd >= 0)
                close(s.procFd);
            s.procFd = open(kProcMountInfo, O_RDONLY | O_CLOEXEC);
            changed = true;
        }
        // The kernel marks the file with POLLPRI whenever a mount comes or goes.
        pollfd p{s.procFd, POLLPRI, 0};
        if (s.procFd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)))
            changed = true;
    } else {
        if (s.procFd >= 0) {
            close(s.procFd);
            s.procFd = -1;
        }
        struct stat st {};
        if (stat(source.c_str(), &st) != 0)
            st = {};
        // Replacing the file changes the inode, and editing it in place changes its size or times,
        // so either way it is read again.
        if (st.st_ino != s.lastStat.st_ino || st.st_size != s.lastStat.st_size ||
            st.st_mtim.tv_sec != s.lastStat.st_mtim.tv_sec || st.st_mtim.tv_nsec != s.lastStat.st_mtim.tv_nsec ||
            st.st_ctim.tv_nsec != s.lastStat.st_ctim.tv_nsec)
            changed = true;
        s.lastStat = st;
    }
    if (!changed)
        return;
    s.source = source;
    s.loaded = true;
    if (s.procFd >= 0) {
        // Reading the file again from the start clears the POLLPRI mark.
        std::string all;
        char buf[8192];
        lseek(s.procFd, 0, SEEK_SET);
        ssize_t n;
        // Reading ends once 64 MiB (64 << 20 = 67108864 bytes) have been gathered.
        while ((n = read(s.procFd, buf, sizeof buf)) > 0 && all.size() < (64u << 20))
            all.append(buf, static_cast<std::size_t>(n));
        std::istringstream in(all);
        s.mounts = parseMountInfo(in);
    } else {
        std::ifstream in(source);
        // A table file that cannot be opened counts as empty, so its volumes go away.
        s.mounts = in ? parseMountInfo(in) : std::vector<Mount>{};
    }
    classifyMounts(s);
}

void classifyMounts(VolumeState& s) {
    auto media = mediaFolders();
    s.candidates.clear();
    for (auto& m : s.mounts) {
        bool underMedia = std::any_of(media.begin(), media.end(), [&](auto& f) { return strictlyInside(m.point, f); });
        bool optical = opticalDevice(m.device, m.fsType);
        // The sysfs lookup comes last, so it is done only for mounts the two cheaper tests did not
        // settle.
        if (!underMedia && !optical && !removableDevice(m.device))
            continue;
        // A later mount on the same folder hides the earlier one.
        std::erase_if(s.candidates, [&](const Volume& v) { return v.root == m.point; });
        // Letter 0 means none given yet. Candidates keep the order of the table, which decides who
        // gets the lower letter among newcomers.
        s.candidates.push_back(
            Volume{0, m.point, optical ? DriveKind::CdRom : DriveKind::Removable, labelOf(m), m.fsType});
    }
}

void startWatching(VolumeState& s);

}  // namespace

void addRemovableDrives(std::vector<Drive>& drives) {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    refreshMounts(s);
    // Bit 0 stands for A, so D is 1 << 3 = 8. The letters passed in must be upper case, or the
    // shift leaves its range.
    uint32_t taken = 0;
    for (auto& d : drives)
        taken |= 1u << (d.letter - 'A');

    // Letters stay with their mounts; a mount that went frees its letter.
    std::map<std::string, char> kept;
    uint32_t used = taken;
    // Known mounts claim their letters before any newcomer is served. With D and E mounted,
    // removing D leaves the other at E, and the next new volume gets D. A letter that the given
    // drives now use is lost, and the second pass finds another.
    for (auto& v : s.candidates) {
        auto it = s.letters.find(v.root);
        if (it != s.letters.end() && !(used & (1u << (it->second - 'A')))) {
            kept[v.root] = it->second;
            used |= 1u << (it->second - 'A');
        }
    }
    std::vector<Volume> volumes;
    for (auto v : s.candidates) {
        if (auto it = kept.find(v.root); it != kept.end()) {
            v.letter = it->second;
        } else {
            // Stops at the first free letter; D to Y leaves room for 22 volumes at most.
            for (char c = kFirstVolumeLetter; c <= kLastVolumeLetter && !v.letter; ++c)
                if (!(used & (1u << (c - 'A'))))
                    v.letter = c;
            if (!v.letter)
                continue;  // no letter left
            used |= 1u << (v.letter - 'A');
            kept[v.root] = v.letter;
        }
        volumes.push_back(std::move(v));
    }
    s.letters = std::move(kept);
    s.volumes = volumes;
    // Done under the lock and after the volumes are stored, so only one watcher starts, and its
    // first look already contains them; they are not announced as arrivals.
    if (!s.watching)
        startWatching(s);
    lock.unlock();

    // Works on the local copy, since another thread may replace the stored list once the lock is
    // released.
    for (auto& v : volumes)
        drives.push_back(Drive{v.letter, v.root, v.kind});
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

std::vector<Volume> removableVolumes() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.volumes;
}

std::string fileSystemOf(const std::string& hostFolder) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string best, type;
    for (auto& m : s.mounts) {
        bool holds = m.point == "/" || hostFolder == m.point || strictlyInside(hostFolder, m.point);
        // The deepest mount wins: for "/media/usb/a", "/media/usb" beats "/". With equal length
        // the later line wins, because it covers the earlier mount.
        if (holds && m.point.size() >= best.size()) {
            best = m.point;
            type = m.fsType;
        }
    }
    return type;
}

namespace {

// ---- the broadcast ----

// WM_DEVICECHANGE is sent to each window from a sender of its thread's own, so a
// thread that does not answer holds up only its own notices, which stay in order.
struct Notice {
    HWND window;
    WPARAM event;
    // Held by value, so the address passed with the message stays valid until the window has
    // answered.
    DEV_BROADCAST_VOLUME volume;
};

struct Senders {
    std::mutex mutex;
    std::map<DWORD, std::deque<Notice>> queues;  // by the window's thread; present while a sender runs
};

Senders& senders() {
    static auto* s = new Senders;
    return *s;
}

void runSender(DWORD tid) {
    auto& s = senders();
    while (true) {
        Notice n;
        {
            // The empty check and the erase share one lock with broadcast's push. A notice is
            // therefore either picked up by this sender or finds no queue and gets a new one. The
            // lock is released before sending, which may block for as long as the window takes.
            std::lock_guard lock(s.mutex);
            auto& q = s.queues[tid];
            if (q.empty()) {
                s.queues.erase(tid);
                return;
            }
            n = q.front();
            q.pop_front();
        }
        // The window may have been destroyed while its notice was waiting.
        if (IsWindow(n.window))
            SendMessageA(n.window, WM_DEVICECHANGE, n.event, reinterpret_cast<LPARAM>(&n.volume));
    }
}

void broadcast(WPARAM event, const Volume& v) {
    DEV_BROADCAST_VOLUME vol{};
    vol.dbcv_size = sizeof vol;
    vol.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    vol.dbcv_unitmask = 1u << (v.letter - 'A');
    vol.dbcv_flags = v.kind == DriveKind::CdRom ? DBTF_MEDIA : 0;
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    auto& s = senders();
    std::lock_guard lock(s.mutex);
    for (HWND h : windows) {
        // Zero means the window went away after it was listed.
        DWORD tid = GetWindowThreadProcessId(h, nullptr);
        if (!tid)
            continue;
        // Must be asked before the push, because indexing the map creates the entry.
        bool running = s.queues.count(tid) != 0;
        s.queues[tid].push_back(Notice{h, event, vol});
        if (!running)
            std::thread(runSender, tid).detach();
    }
}

void watchLoop() {
    std::vector<Volume> last = removableVolumes();
    auto& s = state();
    while (true) {
        int fd;
        {
            std::lock_guard lock(s.mutex);
            // Only the number is taken under the lock; waiting happens outside it, so other
            // threads are not held up for half a second. The timeout also lets a changed
            // LH_MOUNTINFO be noticed.
            fd = s.source == kProcMountInfo ? s.procFd : -1;
        }
        if (fd >= 0) {
            pollfd p{fd, POLLPRI, 0};
            if (poll(&p, 1, 500) > 0 && (p.revents & (POLLPRI | POLLERR))) {
                std::lock_guard lock(s.mutex);
                s.reload = true;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kTableFilePollMs));
        }
        // The drive table is read again only when the mount table changed (or another
        // thread already read the change), so the watcher rarely takes the table's locks.
        bool changed;
        {
            std::lock_guard lock(s.mutex);
            // Compares without storing the new values, so that refreshMounts still sees the
            // difference and reads the file.
            changed = s.reload || tableSource() != s.source;
            if (!changed && s.procFd < 0) {
                struct stat st {};
                if (stat(s.source.c_str(), &st) != 0)
                    st = {};
                changed = st.st_ino != s.lastStat.st_ino || st.st_size != s.lastStat.st_size ||
                          st.st_mtim.tv_sec != s.lastStat.st_mtim.tv_sec ||
                          st.st_mtim.tv_nsec != s.lastStat.st_mtim.tv_nsec ||
                          st.st_ctim.tv_nsec != s.lastStat.st_ctim.tv_nsec;
            }
        }
        std::vector<Volume> now = removableVolumes();
        if (changed) {
            // Runs outside the locked blocks, because addRemovableDrives takes the same mutex,
            // which is not recursive.
            driveTable();  // reads the table again and hands out letters
            now = removableVolumes();
        }
        auto same = [](const Volume& a, const Volume& b) { return a.letter == b.letter && a.root == b.root; };
        // Removals go out before arrivals, so when a letter passes to another folder its windows
        // hear that the old volume left first.
        for (auto& v : last)
            if (std::none_of(now.begin(), now.end(), [&](auto& n) { return same(n, v); }))
                broadcast(DBT_DEVICEREMOVECOMPLETE, v);
        for (auto& v : now)
            if (std::none_of(last.begin(), last.end(), [&](auto& o) { return same(o, v); }))
                broadcast(DBT_DEVICEARRIVAL, v);
        last = std::move(now);
    }
}

void startWatching(VolumeState& s) {
    s.watching = true;
    std::thread(watchLoop).detach();
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                  LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
    std::string root = lpRootPathName ? lpRootPathName : "";
    std::replace(root.begin(), root.end(), '/', '\\');
    // Only the exact form "D:\" passes, with "D:/" made equal to it above; null turns into an
    // empty string and fails.
    if (root.size() != 3 || root[1] != ':' || root[2] != '\\') {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    auto drive = findDrive(root[0]);
    struct stat st;
    if (!drive || stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(drive ? ERROR_NOT_READY : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Drives that are not removable volumes keep an empty label and the type of the mount that
    // holds their folder.
    std::string label, fsType = fileSystemOf(drive->root);
    for (auto& v : removableVolumes())
        if (v.letter == drive->letter) {
            label = v.label;
            fsType = v.fsType;
        }
    static const std::map<std::string, std::string> names{
        {"vfat", "FAT32"}, {"msdos", "FAT"}, {"exfat", "exFAT"}, {"ntfs", "NTFS"}, {"ntfs3", "NTFS"},
        {"fuseblk", "NTFS"}, {"iso9660", "CDFS"}, {"udf", "UDF"}};
    std::string fsName;
    if (auto it = names.find(fsType); it != names.end()) {
        fsName = it->second;
    } else {
        // Types without a Windows counterpart are shown in capitals, so "ext4" gives "EXT4".
        for (char c : fsType)
            fsName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Both sizes are checked before anything is written, so a failure leaves every output
    // untouched. An 11-character label needs a buffer of 12 for the terminating zero.
    if ((lpVolumeNameBuffer && label.size() >= nVolumeNameSize) ||
        (lpFileSystemNameBuffer && fsName.size() >= nFileSystemNameSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (lpVolumeNameBuffer)
        std::memcpy(lpVolumeNameBuffer, label.c_str(), label.size() + 1);
    if (lpFileSystemNameBuffer)
        std::memcpy(lpFileSystemNameBuffer, fsName.c_str(), fsName.size() + 1);
    // Folds the host's device number into 32 bits; 0x803 stays 0x803 because its upper half is
    // zero.
    if (lpVolumeSerialNumber)
        *lpVolumeSerialNumber = static_cast<DWORD>(st.st_dev ^ (st.st_dev >> 32));
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags) {
        *lpFileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        if (access(drive->root.c_str(), W_OK) != 0)
            *lpFileSystemFlags |= FILE_READ_ONLY_VOLUME;
    }
    return TRUE;
}

}  // extern "C"
