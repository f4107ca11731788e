// SHFileOperationA: copy, move, rename and delete over lists of paths, with
// the shell's prompts as message boxes and a progress window for long runs.
#include "copyhook_p.h"
#include "file_p.h"
#include "trash_p.h"
#include "win32/dialog.h"
#include "win32/shell.h"
#include "win32/sync.h"
#include "win32/user.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lh::win32 {

namespace {

// A run that lasts longer than this shows a progress window (LH_FILEOP_PROGRESS_MS overrides it).
constexpr DWORD kProgressDelayMs = 1000;

// Carries out one shell file operation from the caller's structure to its result code. Both path
// lists become Items, a Windows path for messages, prompts and hooks paired with the host path for
// the file system calls. Copy and move send each source and target through transferTop() and
// transfer(), which comes back to itself for the children of a folder; delete and rename have
// their own paths. An error code from a step ends the run, and items already finished stay as they
// are. A refusal by the user or a hook sets aborted_, which run() passes on in
// fAnyOperationsAborted.
struct Item {
    std::string windows;
    std::string host;
};

std::string hostChild(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}
std::string windowsChild(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The list must end with an extra null, because an empty string is what stops the loop: a, null,
// b, null, null gives the two paths a and b.
std::vector<std::string> splitList(LPCSTR list) {
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// Looks at the item itself and not behind a link, so a symbolic link whose target is gone still
// counts as existing.
bool lstatOk(const std::string& host, struct stat& st) { return lstat(host.c_str(), &st) == 0; }

// Names of a host folder (no "." and ".."); nullopt when it cannot be read.
std::optional<std::vector<std::string>> entriesOf(const std::string& host) {
    DIR* dir = opendir(host.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    // The listing is complete and closed before a caller changes the folder, so deleting or adding
    // entries cannot disturb it. Sorting makes the order of work the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a host item for good; a symbolic link goes itself, nothing behind it.
bool removeTree(const std::string& host) {
    struct stat st;
    // An item that is already gone counts as removed; any other failure to look at it does not.
    if (!lstatOk(host, st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlink(host.c_str()) == 0;
    auto names = entriesOf(host);
    if (!names)
        return false;
    bool ok = true;
    // The call stands before "&& ok" so that the remaining entries are still removed after one has
    // failed. The folder itself goes only when all of them went.
    for (const auto& n : *names)
        ok = removeTree(hostChild(host, n)) && ok;
    return ok && rmdir(host.c_str()) == 0;
}

// The real path of an existing host path, or of its nearest existing parent
// with the rest appended, so that links in a destination cannot hide that it
// lies inside the source.
std::string realHost(const std::string& host) {
    std::string rest;
    std::string at = host;
    for (;;) {
        // Each failed try moves the last component from at to rest. With /a/link pointing to /b
        // and nothing named new in it, /a/link/new/x fails twice, rest becomes /new/x, then
        // /a/link resolves and the answer is /b/new/x.
        if (char* real = realpath(at.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            // A root result is left out before rest, which already starts with a slash; otherwise
            // the path would begin with two.
            return r == "/" ? (rest.empty() ? "/" : rest) : r + rest;
        }
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos || at == "/")
            return host;
        rest = at.substr(slash) + rest;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

bool insideOrSame(const std::string& inner, const std::string& outer) {
    // The added slash makes the match end at a component: /a/bc is not inside /a/b, while /a/b/c
    // is.
    return inner == outer || inner.rfind(outer == "/" ? "/" : outer + "/", 0) == 0;
}

// Shows what a run is working on once it has lasted long enough. Only step() looks at the clock,
// so a single long file brings up no window while it is being copied; the window comes with the
// next item. It keeps a reference to the caller's structure, which must outlive it.
class Progress {
public:
    explicit Progress(const SHFILEOPSTRUCTA& op) : op_(op), start_(GetTickCount()) {
        delay_ = kProgressDelayMs;
        // An empty value keeps the default. Text that is no number reads as 0, which shows the
        // window at the first step.
        if (const char* v = std::getenv("LH_FILEOP_PROGRESS_MS"); v && *v)
            delay_ = DWORD(std::strtoul(v, nullptr, 10));
    }
    ~Progress() {
        if (window_)
            DestroyWindow(window_);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Called before each item; shows the window once the run has taken long enough.
    void step(const char* verb, const std::string& name) {
        if (op_.fFlags & FOF_SILENT)
            return;
        // The unsigned difference stays right when the tick count wraps round to 0. Once the
        // window is open the delay no longer matters.
        if (!window_ && GetTickCount() - start_ < delay_)
            return;
        // FOF_SIMPLEPROGRESS hides the item names: the caller's title is shown alone, or just the
        // verb when there is no title.
        const std::string title = (op_.fFlags & FOF_SIMPLEPROGRESS) && op_.lpszProgressTitle ? op_.lpszProgressTitle : verb;
        const std::string text = (op_.fFlags & FOF_SIMPLEPROGRESS) ? title : std::string(verb) + " " + name;
        if (!window_) {
            const int w = 360, h = 90;
            window_ = CreateWindowExA(0, "Static", text.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                      (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                                      w, h, op_.hwnd && IsWindow(op_.hwnd) ? op_.hwnd : nullptr, nullptr, nullptr,
                                      nullptr);
        } else {
            SetWindowTextA(window_, text.c_str());
        }
        if (window_) {
            // Nothing here pumps messages, so the window is painted at once instead of waiting for
            // a paint message.
            InvalidateRect(window_, nullptr, TRUE);
            UpdateWindow(window_);
        }
    }

private:
    const SHFILEOPSTRUCTA& op_;
    DWORD start_;
    DWORD delay_;
    HWND window_ = nullptr;
};

// One object serves one call. The progress clock starts when it is constructed, so time spent in
// prompts counts towards the delay.
class FileOperation {
public:
    explicit FileOperation(SHFILEOPSTRUCTA& op) : op_(op), progress_(op) {}

    int run() {
        // Cleared before the function code is checked, so a refused call also leaves a defined
        // value.
        op_.fAnyOperationsAborted = FALSE;
        if (op_.wFunc < FO_MOVE || op_.wFunc > FO_RENAME)
            return ERROR_INVALID_PARAMETER;
        // Created after the check, so an unknown function code loads no COM objects. They live as
        // long as this object and serve all items of the run.
        hooks_ = std::make_unique<CopyHooks>();
        int rc = 0;
        switch (op_.wFunc) {
        case FO_COPY: rc = transferAll(false); break;
        case FO_MOVE: rc = transferAll(true); break;
        case FO_DELETE: rc = deleteAll(); break;
        case FO_RENAME: rc = rename(); break;
        default: return ERROR_INVALID_PARAMETER;
        }
        // This can be set while rc is 0, as when the user declines to replace one file and the
        // others are copied.
        if (aborted_)
            op_.fAnyOperationsAborted = TRUE;
        return rc;
    }

private:
    FILEOP_FLAGS flags() const { return op_.fFlags; }
    // A window that has been destroyed is dropped here, and the message boxes then have no owner.
    HWND owner() const { return op_.hwnd && IsWindow(op_.hwnd) ? op_.hwnd : nullptr; }
    int ask(const std::string& text, const char* caption, UINT type) { return MessageBoxA(owner(), text.c_str(), caption, type); }

    // Reports an error (unless FOF_NOERRORUI) and answers its code.
    int fail(int code, const std::string& what) {
        // FOF_NOERRORUI silences this box only; the questions put through ask() depend on other
        // flags.
        if (!(flags() & FOF_NOERRORUI))
            ask(what, caption_, MB_OK | MB_ICONERROR);
        return code;
    }

    int cancelled() {
        aborted_ = true;
        return ERROR_CANCELLED;
    }

    // A Windows path made full and checked; the error code when refused.
    int resolve(const std::string& path, Item& out) {
        auto full = fullWindowsPath(path.c_str());
        if (!full) {
            const DWORD e = GetLastError();
            return e == ERROR_FILENAME_EXCED_RANGE ? DE_FILENAMETOOLONG : DE_INVALIDFILES;
        }
        if (full->size() >= kMaxWindowsPath)
            return DE_FILENAMETOOLONG;
        auto host = toHostPath(full->c_str());
        if (!host)
            return GetLastError() == ERROR_FILENAME_EXCED_RANGE ? DE_FILENAMETOOLONG : DE_INVALIDFILES;
        // Success says only that the path has a valid form in both systems. Whether the item
        // exists is left to the caller, since destinations may still have to be made.
        out = {*full, *host};
        return 0;
    }

    // The sources: each must exist; a wildcard in the last component matches
    // the folder's entries (files only with FOF_FILESONLY).
    int sources(std::vector<Item>& out) {
        const auto list = splitList(op_.pFrom);
        if (list.empty())
            return DE_INVALIDFILES;
        for (const auto& s : list) {
            const size_t cut = s.find_last_of("\\/");
            const std::string last = cut == std::string::npos ? s : s.substr(cut + 1);
            if (last.find_first_of("*?") != std::string::npos) {
                Item folder;
                if (int rc = resolve(cut == std::string::npos ? "." : s.substr(0, cut + 1), folder))
                    return fail(rc, "Cannot read the file names of " + s + ".");
                auto names = entriesOf(folder.host);
                if (!names)
                    return fail(ERROR_PATH_NOT_FOUND, "Cannot find the folder of " + s + ".");
                // A pattern that matches nothing adds nothing and is no error here, unlike a plain
                // name that does not exist.
                for (const auto& n : *names) {
                    if (!matchesWildcard(last, n))
                        continue;
                    Item it{windowsChild(folder.windows, n), hostChild(folder.host, n)};
                    struct stat st;
                    // An entry that vanished after the listing is passed over quietly. With
                    // FOF_FILESONLY a link to a folder stays in, because lstat sees the link.
                    if (!lstatOk(it.host, st) || ((flags() & FOF_FILESONLY) && S_ISDIR(st.st_mode)))
                        continue;
                    // These paths were joined by hand and did not go through resolve(), so its
                    // length limit is applied again.
                    if (it.windows.size() >= kMaxWindowsPath)
                        return fail(DE_FILENAMETOOLONG, "The name of " + it.windows + " is too long.");
                    out.push_back(it);
                }
                continue;
            }
            Item it;
            if (int rc = resolve(s, it))
                return fail(rc, "Cannot read " + s + ": the name is not valid or too long.");
            struct stat st;
            if (!lstatOk(it.host, st))
                return fail(ERROR_FILE_NOT_FOUND, "Cannot find " + it.windows + ".");
            out.push_back(it);
        }
        return 0;
    }

    // Makes a destination folder, asking first unless told not to.
    int makeDestination(const Item& folder) {
        struct stat st;
        if (lstatOk(folder.host, st))
            return S_ISDIR(st.st_mode) ? 0 : fail(DE_FLDDESTISFILE, folder.windows + " is not a folder.");
        // Either flag suppresses the question. Answering No cancels the whole operation, not just
        // one item.
        if (!(flags() & (FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION)) &&
            ask("The folder \"" + folder.windows + "\" does not exist.\n\nDo you want to create it?", "Confirm Folder Create",
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return cancelled();
        if (!makeFolders(folder.host, 0777))
            return fail(ERROR_PATH_NOT_FOUND, "Cannot create the folder " + folder.windows + ".");
        return 0;
    }

    // Works out all targets before the first item is touched, so a bad destination ends the call
    // with nothing copied, though a destination folder may have been made by then. from and
    // targets run in parallel: entry i of one belongs to entry i of the other.
    int transferAll(bool move) {
        caption_ = move ? "Error Moving File or Folder" : "Error Copying File or Folder";
        std::vector<Item> from;
        if (int rc = sources(from))
            return rc;
        const auto to = splitList(op_.pTo);
        if (to.empty())
            return fail(DE_INVALIDFILES, "No destination was given.");
        std::vector<Item> targets;
        // A single destination is taken as an ordinary one even when FOF_MULTIDESTFILES is set.
        if ((flags() & FOF_MULTIDESTFILES) && to.size() > 1) {
            if (to.size() != from.size())
                return fail(DE_INVALIDFILES, "The destinations do not match the sources.");
            for (size_t i = 0; i < from.size(); ++i) {
                Item t;
                if (int rc = resolve(to[i], t))
                    return fail(rc, "The destination " + to[i] + " is not valid or too long.");
                struct stat st;
                // An existing folder receives the source inside it: a.txt sent to D:\out becomes
                // D:\out\a.txt. A target equal to the source or inside it is kept as given;
                // otherwise a folder copied onto itself would aim at its own subfolder and be
                // refused instead of getting a free name.
                if (lstatOk(t.host, st) && S_ISDIR(st.st_mode) && !insideOrSame(t.host, from[i].host))
                    t = into(t, from[i]);
                targets.push_back(t);
            }
        } else {
            Item dest;
            if (int rc = resolve(to[0], dest))
                return fail(rc, "The destination " + to[0] + " is not valid or too long.");
            struct stat st;
            const bool folder = (lstatOk(dest.host, st) && S_ISDIR(st.st_mode)) || from.size() > 1 ||
                                to[0].back() == '\\' || to[0].back() == '/';
            if (folder) {
                if (int rc = makeDestination(dest))
                    return rc;
                for (const auto& f : from)
                    targets.push_back(into(dest, f));
            } else {
                const auto [parent, name] = splitLastComponent(dest.windows);
                Item p;
                if (int rc = resolve(parent, p))
                    return fail(rc, "The destination " + parent + " is not valid.");
                // The last component is the new name of the item, so only the folder above it has
                // to exist or be made.
                if (int rc = makeDestination(p))
                    return rc;
                targets.push_back(dest);
            }
        }
        for (size_t i = 0; i < from.size(); ++i) {
            if (int rc = transferTop(from[i], targets[i], move))
                return rc;
        }
        return 0;
    }

    static Item into(const Item& folder, const Item& source) {
        // The name comes from the host path, which carries the case found on the disk and not the
        // case the caller typed.
        const std::string name = source.host.substr(source.host.rfind('/') + 1);
        return {windowsChild(folder.windows, name), hostChild(folder.host, name)};
    }

    // A free name for a copy in the target's folder: "Copy of x", "Copy (2) of x", ...
    std::optional<Item> collisionName(const Item& target) {
        const size_t slash = target.host.rfind('/');
        const std::string folderHost = slash == 0 ? "/" : target.host.substr(0, slash);
        const std::string name = target.host.substr(slash + 1);
        const std::string folderWin = splitLastComponent(target.windows).first;
        // Stops after n = 999 and answers nullopt, which the callers turn into an error.
        for (int n = 1; n < 1000; ++n) {
            const std::string fresh = n == 1 ? "Copy of " + name : "Copy (" + std::to_string(n) + ") of " + name;
            Item it{windowsChild(folderWin, fresh), hostChild(folderHost, fresh)};
            struct stat st;
            if (!lstatOk(it.host, st))
                return it;
        }
        return std::nullopt;
    }

    // Asks the copy hooks about a folder: 0 to go on, 1 when a hook skips it,
    // ERROR_CANCELLED when one ends the operation.
    int askHooks(const Item& from, const Item* to, const struct stat& src) {
        // Hooks are asked about folders only, and only about those named by the operation; folders
        // met further down go through transfer() without a question.
        if (!S_ISDIR(src.st_mode))
            return 0;
        const UINT answer = hooks_->ask(op_.hwnd, op_.wFunc, op_.fFlags, from.windows.c_str(),
                                        to ? to->windows.c_str() : nullptr);
        if (answer == IDCANCEL)
            return cancelled();
        if (answer == IDNO) {
            // A skipped folder counts as an aborted part. The 1 is a signal between these methods,
            // and callers turn it into success or go on to the next item.
            aborted_ = true;
            return 1;
        }
        return 0;
    }

    int transferTop(const Item& from, Item to, bool move) {
        if (to.windows.size() >= kMaxWindowsPath)
            return fail(DE_FILENAMETOOLONG, "The name of " + to.windows + " would be too long.");
        struct stat src;
        if (!lstatOk(from.host, src))
            return fail(ERROR_FILE_NOT_FOUND, "Cannot find " + from.windows + ".");
        // A link is copied or moved as a link, so it is compared by its own path and not by the
        // place it points to.
        const std::string realFrom = S_ISLNK(src.st_mode) ? from.host : realHost(from.host);
        const std::string realTo = realHost(to.host);
        if (realTo == realFrom) {
            if (move)
                return fail(DE_SAMEFILE, "Cannot move " + from.windows + ": the source and destination are the same.");
            // Copying C:\a\x into C:\a reaches this point with equal paths and becomes C:\a\Copy
            // of x. A move has nothing to do in that case and is refused above.
            auto fresh = collisionName(to);
            if (!fresh)
                return fail(DE_SAMEFILE, "Cannot copy " + from.windows + " onto itself.");
            to = *fresh;
        } else if (S_ISDIR(src.st_mode) && insideOrSame(realTo, realFrom)) {
            // Going on would make the copy meet its own output: with C:\a copied into C:\a\b,
            // walking b would find the new folder a inside it and go deeper each time.
            return fail(DE_DESTSUBTREE, "Cannot " + std::string(move ? "move " : "copy ") + from.windows +
                                            ": the destination folder is a subfolder of the source folder.");
        }
        if (int rc = askHooks(from, &to, src))
            return rc == 1 ? 0 : rc;
        return transfer(from, to, move);
    }

    // Decides what a collision with an existing target becomes. Answers 0 to go
    // on (with `skip` set when the item is left out), else an error code.
    int collision(Item& to, const struct stat& src, bool& skip, bool& merge) {
        struct stat dst;
        skip = merge = false;
        if (!lstatOk(to.host, dst))
            return 0;
        // Tested before the merge case, so with this flag a folder that meets a folder gets a new
        // name and is not merged. to is changed in place, and transfer() goes on with the new
        // name.
        if (flags() & FOF_RENAMEONCOLLISION) {
            auto fresh = collisionName(to);
            if (!fresh)
                return fail(ERROR_ALREADY_EXISTS, "Cannot find a free name for " + to.windows + ".");
            to = *fresh;
            return 0;
        }
        const bool srcFolder = S_ISDIR(src.st_mode), dstFolder = S_ISDIR(dst.st_mode);
        if (srcFolder && dstFolder) {
            // Two folders merge without a question; the files inside are asked about one by one as
            // transfer() reaches them.
            merge = true;
            return 0;
        }
        if (srcFolder != dstFolder)
            return fail(srcFolder ? DE_FLDDESTISFILE : DE_FILEDESTISFLD,
                        "Cannot replace " + to.windows + ": one of the two is a folder.");
        if (flags() & FOF_NOCONFIRMATION)
            return 0;
        const int answer = ask("This folder already contains a file named \"" +
                                   to.windows.substr(to.windows.rfind('\\') + 1) +
                                   "\".\n\nWould you like to replace the existing file?",
                               "Confirm File Replace", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES)
            return 0;
        if (answer == IDNO) {
            // No leaves out this file and lets the rest go on, but the caller still learns that
            // something was aborted. Cancel ends the run.
            aborted_ = true;
            skip = true;
            return 0;
        }
        return cancelled();
    }

    int transfer(const Item& from, Item to, bool move) {
        // Checked at each level, because a longer destination folder can push a child over the
        // limit even when the top item fitted.
        if (to.windows.size() >= kMaxWindowsPath)
            return fail(DE_FILENAMETOOLONG, "The name of " + to.windows + " would be too long.");
        struct stat src;
        if (!lstatOk(from.host, src))
            return fail(ERROR_FILE_NOT_FOUND, "Cannot find " + from.windows + ".");
        bool skip = false, merge = false;
        if (int rc = collision(to, src, skip, merge))
            return rc;
        if (skip)
            return 0;
        // Comes after the collision check, so an item left out is not announced.
        progress_.step(move ? "Moving" : "Copying", from.windows);
        if (merge)
            return mergeFolder(from, to, src, move);
        if (move) {
            struct stat dst;
            const bool replace = lstatOk(to.host, dst);
            // If nothing was at the target, RENAME_NOREPLACE makes the rename fail should
            // something appear there in the meantime. If a replacement was agreed on, a plain
            // rename swaps the file in one step.
            if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0)
                return 0;
            if (errno != EXDEV)
                return fail(int(errorFromErrno(errno, to.host)), "Cannot move " + from.windows + " to " + to.windows + ".");
            // Another file system: copy whole, then remove the source; a copy
            // that fails half way is taken back and the source stays.
            if (int rc = copyItem(from, to, src)) {
                // Only a target that this move made is removed. One that stood there before is
                // kept, since a failed copy has not yet put its result in the old file's place.
                if (!replace)
                    removeTree(to.host);
                return rc;
            }
            // The copy has succeeded by now, so a failure here can leave parts of the source
            // beside the finished copy.
            if (!removeTree(from.host))
                return fail(ERROR_ACCESS_DENIED, "Moved " + from.windows + " but could not remove it.");
            return 0;
        }
        return copyItem(from, to, src);
    }

    int mergeFolder(const Item& from, const Item& to, const struct stat&, bool move) {
        auto names = entriesOf(from.host);
        if (!names)
            return fail(ERROR_ACCESS_DENIED, "Cannot read the folder " + from.windows + ".");
        for (const auto& n : *names) {
            const Item child{windowsChild(from.windows, n), hostChild(from.host, n)};
            if (int rc = transfer(child, Item{windowsChild(to.windows, n), hostChild(to.host, n)}, move))
                return rc;
        }
        // A folder that is not empty is no error: a file the user chose not to replace is still in
        // it.
        if (move && rmdir(from.host.c_str()) != 0 && errno != ENOTEMPTY)
            return fail(ERROR_ACCESS_DENIED, "Cannot remove the folder " + from.windows + ".");
        return 0;
    }

    // Copies one item that does not exist at `to` (or a file that may be replaced).
    int copyItem(const Item& from, const Item& to, const struct stat& src) {
        if (S_ISLNK(src.st_mode))
            return copyLink(from, to);
        if (S_ISDIR(src.st_mode)) {
            // The owner's full rights are added so that a read-only folder can be filled: mode
            // 0555 is requested as 0755 here, and the chmod after the loop sets 0555 again.
            if (mkdir(to.host.c_str(), (src.st_mode & 07777) | 0700) != 0 && errno != EEXIST)
                return fail(int(errorFromErrno(errno, to.host)), "Cannot create the folder " + to.windows + ".");
            auto names = entriesOf(from.host);
            if (!names)
                return fail(ERROR_ACCESS_DENIED, "Cannot read the folder " + from.windows + ".");
            // The children are copied even during a move to another file system. The source is
            // then removed as a whole by transfer(), so it is still complete if a child fails.
            for (const auto& n : *names) {
                const Item child{windowsChild(from.windows, n), hostChild(from.host, n)};
                if (int rc = transfer(child, Item{windowsChild(to.windows, n), hostChild(to.host, n)}, false))
                    return rc;
            }
            // Done last, when nothing more has to be written inside. It also brings back bits the
            // umask held off at mkdir.
            chmod(to.host.c_str(), src.st_mode & 07777);
            return 0;
        }
        if (!S_ISREG(src.st_mode))
            return fail(ERROR_NOT_SUPPORTED, "Cannot copy " + from.windows + ": it is no file or folder.");
        // CopyFileA writes beside the target and renames, so a failure leaves no half file.
        if (!CopyFileA(from.windows.c_str(), to.windows.c_str(), FALSE))
            return fail(int(GetLastError()), "Cannot copy " + from.windows + " to " + to.windows + ".");
        return 0;
    }

    // A symbolic link is copied as a link, made under a temporary name and renamed into place.
    int copyLink(const Item& from, const Item& to) {
        std::string target(4096, '\0');
        const ssize_t n = readlink(from.host.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return fail(int(errorFromErrno(errno, from.host)), "Cannot read the link " + from.windows + ".");
        // readlink writes no terminating null and answers the length, so the string is cut to that
        // length.
        target.resize(size_t(n));
        const std::string temp = to.host + ".lhlink-" + std::to_string(getpid());
        unlink(temp.c_str());
        // symlink fails when the name is taken, whereas rename replaces an existing file in one
        // step; the old file stays until the new link is ready.
        if (symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), to.host.c_str()) != 0) {
            unlink(temp.c_str());
            return fail(ERROR_ACCESS_DENIED, "Cannot copy the link " + from.windows + ".");
        }
        return 0;
    }

    int deleteAll() {
        caption_ = "Error Deleting File or Folder";
        std::vector<Item> items;
        if (int rc = sources(items))
            return rc;
        const bool undo = flags() & FOF_ALLOWUNDO;
        for (const auto& it : items) {
            if (it.windows.size() <= 3)
                return fail(DE_INVALIDFILES, "Cannot delete " + it.windows + ": it is the root of a drive.");
        }
        // One question covers the whole list; the hooks are asked about each folder later, in the
        // loop.
        if (!(flags() & FOF_NOCONFIRMATION)) {
            const std::string what = items.size() == 1 ? "\"" + items[0].windows.substr(items[0].windows.rfind('\\') + 1) + "\""
                                                       : "these " + std::to_string(items.size()) + " items";
            const std::string text = undo ? "Are you sure you want to send " + what + " to the Recycle Bin?"
                                          : "Are you sure you want to permanently delete " + what + "?";
            if (ask(text, items.size() == 1 ? "Confirm File Delete" : "Confirm Multiple File Delete",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
                return cancelled();
        }
        for (const auto& it : items) {
            struct stat st;
            // An item that has gone since the list was made is not put to the hooks; removeTree()
            // counts it as done.
            if (lstatOk(it.host, st)) {
                if (int rc = askHooks(it, nullptr, st)) {
                    if (rc == 1)
                        continue;
                    return rc;
                }
            }
            progress_.step("Deleting", it.windows);
            if (undo) {
                // Any result but Trashed leads to the question below. No is its default button,
                // and choosing it ends the run, with items already in the bin staying there.
                if (moveToTrash(it.host) == TrashResult::Trashed)
                    continue;
                // Never lost without consent: this prompt shows whatever the flags say.
                if (ask("\"" + it.windows + "\" cannot be moved to the Recycle Bin.\n\nDo you want to delete it permanently?",
                        "Confirm File Delete", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                    return cancelled();
            }
            // Reached without FOF_ALLOWUNDO or after the user agreed to a permanent deletion.
            if (!removeTree(it.host))
                return fail(ERROR_ACCESS_DENIED, "Cannot delete " + it.windows + ".");
        }
        return 0;
    }

    int rename() {
        caption_ = "Error Renaming File or Folder";
        const auto from = splitList(op_.pFrom), to = splitList(op_.pTo);
        // Wildcards are not expanded here, unlike in the other operations, and the name goes to
        // resolve() as it stands.
        if (from.size() != 1 || to.size() != 1)
            return fail(DE_INVALIDFILES, "Rename takes one source and one new name.");
        Item src;
        if (int rc = resolve(from[0], src))
            return fail(rc, "Cannot rename " + from[0] + ": the name is not valid or too long.");
        struct stat st;
        if (!lstatOk(src.host, st))
            return fail(ERROR_FILE_NOT_FOUND, "Cannot find " + src.windows + ".");
        const std::string folder = splitLastComponent(src.windows).first;
        // For C:\a\x.txt, the new name y.txt becomes C:\a\y.txt. A name with a separator is taken
        // as a path and must end up in the same folder, so C:\b\y.txt is refused below with
        // DE_DIFFDIR.
        const std::string wanted = to[0].find_first_of("\\/") == std::string::npos ? windowsChild(folder, to[0]) : to[0];
        Item dst;
        if (int rc = resolve(wanted, dst))
            return fail(rc, "Cannot rename " + src.windows + " to " + to[0] + ": the name is not valid or too long.");
        if (!namesEqualIgnoringCase(splitLastComponent(dst.windows).first, folder))
            return fail(DE_DIFFDIR, "Cannot rename " + src.windows + " into another folder.");
        // The case of an existing component is the disk's: keep the new name as it was typed.
        dst.host = dst.host.substr(0, dst.host.rfind('/') + 1) + splitLastComponent(dst.windows).second;
        // The same name counts as success and the hooks are not asked. A change from readme to
        // README differs here and goes on.
        if (dst.host == src.host)
            return 0;
        if (int rc = askHooks(src, &dst, st))
            return rc == 1 ? 0 : rc;
        struct stat other;
        // On a disk that ignores case, the new spelling finds the source itself. Equal device and
        // inode numbers show this, and RENAME_NOREPLACE is then left off, as it would fail with
        // EEXIST.
        const bool sameFile = lstatOk(dst.host, other) && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
        if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), sameFile ? 0 : RENAME_NOREPLACE) != 0)
            return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : int(errorFromErrno(errno, dst.host)),
                        "Cannot rename " + src.windows + ": " + dst.windows + " already exists or cannot be made.");
        return 0;
    }

    SHFILEOPSTRUCTA& op_;
    Progress progress_;
    std::unique_ptr<CopyHooks> hooks_;
    const char* caption_ = "Error";
    // Set but not cleared during a run, so one declined item marks the whole operation.
    bool aborted_ = false;
};

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op) {
    if (!op)
        return ERROR_INVALID_PARAMETER;
    tellFileOperationListeners(true);
    int rc = 0;
    {
        // The inner scope ends the FileOperation before the listeners hear of the end: by then the
        // progress window is closed and the hooks are released.
        FileOperation run(*op);
        rc = run.run();
    }
    // Sent after a failed or cancelled run as well, so each start has its end. A null structure
    // returns before either notice.
    tellFileOperationListeners(false);
    return rc;
}

}  // extern "C"
