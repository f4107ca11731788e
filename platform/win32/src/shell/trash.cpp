// Moving items into the freedesktop trash.
#include "trash_p.h"

#include "file_p.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

// "/a/b" gives "/a"; "/a" and a name without a slash give "/". Repeated calls therefore end at
// "/", which is what stops the loop in deviceOf.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}
// Without a slash, rfind returns npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string homeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of the default below the home folder.
    const std::string base = data && data[0] == '/' ? data : homeFolder() + "/.local/share";
    return base + "/Trash";
}

// The device of the nearest existing folder at or above `path`.
std::optional<dev_t> deviceOf(std::string path) {
    struct stat st;
    for (;;) {
        if (stat(path.c_str(), &st) == 0)
            return st.st_dev;
        if (path == "/")
            return std::nullopt;
        // Climbing lets the caller ask about a folder that is still to be made, such as the home
        // trash before its first use.
        path = parentOf(path);
    }
}

// The top folder of the file system that holds `folder` (its mount point).
std::string topFolder(std::string folder, dev_t dev) {
    struct stat st;
    while (folder != "/") {
        const std::string up = parentOf(folder);
        // Stops where the parent lies on another device. With a file system mounted at /mnt/usb,
        // "/mnt/usb/a/b" climbs to "/mnt/usb" and stays there, since /mnt belongs to another one.
        if (stat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        folder = up;
    }
    return folder;
}

// A folder of this user only: made when missing, refused when a link, not a
// folder or someone else's.
bool privateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Checked whether mkdir made the folder or found it. lstat reports a link as a link, so a link
    // to a folder is refused.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

struct TrashFolder {
    std::string root;    // holds files/ and info/
    std::string topdir;  // empty for the home trash (Path= is absolute there)
};

// Picks a trash on the item's own device, because moveToTrash relies on rename, which cannot cross
// file systems. If the home trash is on that device but cannot be used, no other folder is tried.
std::optional<TrashFolder> trashFor(const std::string& item, dev_t dev) {
    const std::string home = homeTrash();
    if (deviceOf(parentOf(home)) == dev) {
        if (!makeFolders(home, 0700) || !privateFolder(home))
            return std::nullopt;
        return TrashFolder{home, {}};
    }
    const std::string top = topFolder(parentOf(item), dev);
    const std::string uid = std::to_string(geteuid());
    // Left empty for the root so that the names below start with one slash.
    const std::string prefix = top == "/" ? "" : top;
    struct stat st;
    const std::string shared = prefix + "/.Trash";
    // If any of these conditions fails, including the making of the user's folder inside, the
    // search moves on to the separate folder for this user.
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        privateFolder(shared + "/" + uid))
        return TrashFolder{shared + "/" + uid, top};
    const std::string own = prefix + "/.Trash-" + uid;
    if (privateFolder(own))
        return TrashFolder{own, top};
    return std::nullopt;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// Continues after a short write; false means that part of the text may already be in the file.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string trashEscape(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so each byte of a UTF-8 character is encoded on its own: "é" becomes %C3%A9
    // and a space %20. The type must be unsigned, or a byte of 0x80 and above would give a
    // negative index into hex.
    for (unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                          c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
                          c == '(' || c == ')';
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

TrashResult moveToTrash(const std::string& hostPath) {
    struct stat st;
    // lstat accepts a dangling link and gives the device of the link itself, which is what gets
    // moved.
    if (lstat(hostPath.c_str(), &st) != 0)
        return TrashResult::Unavailable;
    // The trash must not lie inside what is trashed (a trash folder itself or its parents).
    auto trash = trashFor(hostPath, st.st_dev);
    // The added slashes make the prefix test match whole components: "/home/u/.local" contains
    // "/home/u/.local/share/Trash", but "/home/u/.loc" does not. Trashing the trash folder itself
    // also matches.
    if (!trash || (trash->root + "/").rfind(hostPath + "/", 0) == 0)
        return TrashResult::Unavailable;
    const std::string files = trash->root + "/files", info = trash->root + "/info";
    if (!privateFolder(files) || !privateFolder(info))
        return TrashResult::Unavailable;

    std::string original = hostPath;
    // Outside the home trash the path is stored relative to the top folder. With "/mnt/usb" as the
    // top, "/mnt/usb/a/b.txt" is cut at 8 + 1 and becomes "a/b.txt". The root has no extra slash
    // to skip, so there the cut is at 1.
    if (!trash->topdir.empty())
        original = trash->topdir == "/" ? hostPath.substr(1) : hostPath.substr(trash->topdir.size() + 1);
    const std::string body = "[Trash Info]\nPath=" + trashEscape(original) + "\nDeletionDate=" + deletionDate() + "\n";

    const std::string base = nameOf(hostPath);
    // Tries "a.txt", then "a.txt.2" and so on up to "a.txt.9999".
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoPath = info + "/" + name + ".trashinfo";
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return TrashResult::Unavailable;
        }
        // The record is flushed before the item moves, so that a crash does not leave a trashed
        // item without its original path.
        const bool written = writeAll(fd, body) && fsync(fd) == 0;
        const bool closed = close(fd) == 0;
        // A name left in files/ by something else is never overwritten.
        const std::string target = files + "/" + name;
        if (written && closed &&
            renameat2(AT_FDCWD, hostPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return TrashResult::Trashed;
        // Saved at once because unlink may change errno.
        const int err = errno;
        unlink(infoPath.c_str());
        // Only a name already taken in files/ is worth another number. The other two conditions
        // matter because after a failed write or close err does not come from the rename.
        if (written && closed && err == EEXIST)
            continue;
        return TrashResult::Unavailable;
    }
    return TrashResult::Unavailable;
}

}  // namespace lh::win32
