// Disc writers over libburn, the layout and the image over libisofs.
//
// Writers are the optical drives burn_drive_scan finds, then the disc-image
// writer (a folder that receives "<label>.iso"), then any image-file targets a
// setting names. Image writers burn through libburn's "stdio:" drive on a
// temporary file beside the target, which is renamed into place only after a
// good write, so a failed or cancelled burn leaves no half image behind.
#include "padus/padus.h"

#include "paths_p.h"
#include "win32/registry.h"
#include "win32/shell.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

// libburn declares its C interface inside a C++ namespace; libisofs names the
// same source record at global scope.
using namespace burn;
using IsoSource = ::burn_source;
using BurnSource = burn::burn_source;

namespace {

// The kind decides the route: an optical writer works through the grabbed drive kept in State,
// while the two image kinds hold no drive between calls and open one on a temporary file for the
// length of a burn.
enum class WriterKind { Optical, ImageFolder, ImageFile };

struct Writer {
    WriterKind kind;
    std::string address;  // libburn address, or the image folder / file
    std::string vendor, product, revision;
    // Empty in State's list; PadusBurnDisc fills it in its own copy of the writer.
    std::string stem;  // the label of the burn under way, for the image's file name
};

struct Entry {
    std::string source;               // host path
    std::vector<std::string> folder;  // components below the root
    std::string name;
};

// Everything the calls share, guarded by gLock. PadusRelease puts it back to these defaults, which
// also empties the layout.
struct State {
    bool ready = false;
    std::vector<Writer> writers;
    // Index into writers. It may be out of range when the list is empty, so it is read through
    // currentWriter.
    int current = 0;
    int overwrite = 0;
    PadusTexts texts{};
    PadusProgressCallback callback = nullptr;
    void* context = nullptr;
    std::vector<Entry> layout;
    std::vector<int> speeds;  // kB/s of the current optical writer, fastest first
    int speedKBs = 0;         // chosen write speed, 0 the fastest
    // The grabbed optical drive of the current writer, if any.
    burn_drive_info* grabbed = nullptr;
};

// Recursive because an optical burn calls the progress callback with the lock held; a callback
// that asks for the drive status on the same thread would otherwise deadlock.
std::recursive_mutex gLock;
State gState;
// Atomic because PadusBurnDisc sets it before it takes gLock and clears it after letting the lock
// go.
std::atomic<bool> gBurning{false};

// Cuts the text to fit and closes it with a zero: a size of 16 holds 15 characters. A null buffer
// is skipped, so callers may leave out texts they do not want.
void copyText(char* out, size_t size, const std::string& s) {
    if (!out || size == 0)
        return;
    size_t n = std::min(size - 1, s.size());
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

// Nothing is returned when the key or value is absent or is not a plain string. An empty string is
// returned as such, and scanWriters needs the difference: absent means the pictures folder, empty
// means no image writer.
std::optional<std::string> setting(const char* value) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PADUS_SETTINGS_KEY, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<char> buf(4096, '\0');
    // One byte is held back, since a registry string may be stored without its closing zero. A
    // value that does not fit makes the query fail and counts as absent.
    DWORD size = static_cast<DWORD>(buf.size() - 1), type = 0;
    LONG r = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::string(buf.data());
}

// A path the caller gave: host paths stay, Windows paths are mapped.
std::optional<std::string> hostPath(const std::string& path) {
    // A leading slash marks a host path.
    if (!path.empty() && path[0] == '/')
        return path;
    return lh::win32::toHostPath(path.c_str());
}

// stat follows links, so a link to a folder counts as a folder.
bool isDirectory(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Does nothing when no drive is held, so it can be called at any time under the lock. Clearing the
// pointer lets opticalDrive grab afresh on the next need.
void releaseGrabbed(State& s) {
    if (s.grabbed) {
        burn_drive_release(s.grabbed[0].drive, 0);
        burn_drive_info_free(s.grabbed);
        s.grabbed = nullptr;
    }
}

// Rebuilds the list from nothing: optical drives, then the image folder, then the image files, so
// an index means the same kind of place after each scan. The held drive goes first, as it belongs
// to the old list.
void scanWriters(State& s) {
    releaseGrabbed(s);
    s.writers.clear();
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan runs in libburn's own thread: call it until it reports the end.
    int scanned = 0;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0)
        usleep(10000);
    if (scanned > 0) {
        for (unsigned int i = 0; i < count; ++i) {
            char adr[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_get_adr(&infos[i], adr) <= 0)
                continue;
            // Drives that can only read are left out of the list.
            if (!(infos[i].write_cdr || infos[i].write_cdrw || infos[i].write_dvdr))
                continue;
            // The address is copied, because the scan's records are freed below and opticalDrive
            // later finds the drive again by this text.
            s.writers.push_back({WriterKind::Optical, adr, infos[i].vendor, infos[i].product, infos[i].revision, ""});
        }
        // Each drive is let go before the array is freed, so that a later grab by address can open
        // it.
        for (unsigned int i = 0; i < count; ++i)
            burn_drive_info_forget(&infos[i], 0);
        burn_drive_info_free(infos);
    }
    std::optional<std::string> folder = setting("ImageFolder");
    if (!folder) {
        char pictures[MAX_PATH] = {};
        if (SHGetSpecialFolderPathA(nullptr, pictures, CSIDL_MYPICTURES, FALSE))
            folder = std::string(pictures);
    }
    // A folder that cannot be mapped to a host path adds no writer.
    if (folder && !folder->empty())
        if (auto host = hostPath(*folder))
            s.writers.push_back({WriterKind::ImageFolder, *host, "Lumenharbor", "Disc image writer", "1.0", ""});
    if (auto targets = setting("ImageTargets")) {
        size_t start = 0;
        // Goes through the pieces between semicolons and skips empty ones. For "a;" it takes "a",
        // then an empty piece at the very end, and stops as start passes the size.
        while (start <= targets->size()) {
            size_t end = targets->find(';', start);
            if (end == std::string::npos)
                end = targets->size();
            std::string one = targets->substr(start, end - start);
            if (!one.empty())
                if (auto host = hostPath(one))
                    s.writers.push_back({WriterKind::ImageFile, *host, "Lumenharbor", "Disc image file", "1.0", ""});
            start = end + 1;
        }
    }
    // A shorter list may leave the index behind its end. The first writer is then taken, and with
    // an empty list currentWriter answers null.
    if (s.current < 0 || s.current >= static_cast<int>(s.writers.size()))
        s.current = 0;
}

// The pointer leads into the writers vector, so it holds only while gLock is kept and until the
// next scan. Null before PadusInitialize or when there is no writer.
const Writer* currentWriter(State& s) {
    if (!s.ready || s.current < 0 || s.current >= static_cast<int>(s.writers.size()))
        return nullptr;
    return &s.writers[static_cast<size_t>(s.current)];
}

// The current optical drive, grabbed on first need; null when it cannot be.
burn_drive* opticalDrive(State& s) {
    const Writer* w = currentWriter(s);
    if (!w || w->kind != WriterKind::Optical)
        return nullptr;
    if (!s.grabbed) {
        // A copy, since libburn takes the address as a writable char array.
        std::string adr = w->address;
        // The 1 asks libburn to load the tray. The drive stays grabbed for later calls until the
        // writer changes, the list is rescanned or the device is closed.
        if (burn_drive_scan_and_grab(&s.grabbed, adr.data(), 1) != 1) {
            s.grabbed = nullptr;
            return nullptr;
        }
    }
    return s.grabbed[0].drive;
}

// Whether a file holds an ISO 9660 volume (its first volume descriptor).
bool holdsImage(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char id[6] = {};
    // The first 16 sectors of 2048 bytes are reserved, so the descriptor starts at byte 32768. Its
    // first byte is a type and the five after it are the identifier, hence the comparison from id
    // + 1.
    bool ok = std::fseek(f, 16 * 2048, SEEK_SET) == 0 && std::fread(id, 1, 6, f) == 6;
    std::fclose(f);
    return ok && std::memcmp(id + 1, "CD001", 5) == 0;
}

// An image file stands in for a disc: absent or empty is blank, one with a volume is full, and
// anything else is unsuitable, which burnImage refuses even with the overwrite flag.
int imageDiscStatus(const Writer& w) {
    if (w.kind == WriterKind::ImageFolder)
        return PADUS_DISC_BLANK;  // every burn makes a new file
    struct stat st {};
    if (stat(w.address.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0))
        return PADUS_DISC_BLANK;
    if (!S_ISREG(st.st_mode))
        return PADUS_DISC_UNSUITABLE;
    return holdsImage(w.address) ? PADUS_DISC_FULL : PADUS_DISC_UNSUITABLE;
}

// "/a/b.iso" gives "/a", "/b.iso" gives "/", and "b.iso" gives ".".
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// For an optical writer this may grab the drive, so the first question after a change of writer
// can take a while.
int discStatus(State& s) {
    const Writer* w = currentWriter(s);
    if (!w)
        return PADUS_DISC_NOT_GRABBED;
    if (w->kind != WriterKind::Optical)
        return imageDiscStatus(*w);
    burn_drive* d = opticalDrive(s);
    if (!d)
        return PADUS_DISC_NOT_GRABBED;
    switch (burn_disc_get_status(d)) {
    case BURN_DISC_BLANK: return PADUS_DISC_BLANK;
    case BURN_DISC_APPENDABLE: return PADUS_DISC_APPENDABLE;
    case BURN_DISC_FULL: return PADUS_DISC_FULL;
    case BURN_DISC_EMPTY: return PADUS_DISC_EMPTY;
    // Takes in every other libburn status, so a disc the library cannot place is not offered for
    // writing.
    default: return PADUS_DISC_UNSUITABLE;
    }
}

// A name that can stand in a folder of the image.
bool validName(const std::string& n) {
    // Dot names and separators are refused because they would lead to another folder than the one
    // asked for.
    return !n.empty() && n.size() <= 255 && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// Folder components of "\" or "\Dat\Sub" (either separator).
std::optional<std::vector<std::string>> folderParts(const char* folder) {
    // Empty pieces are dropped, so "\Dat\\Sub" gives Dat and Sub, while "\" and null give an empty
    // list, the root.
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = folder ? folder : ""; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    // One bad component refuses the whole path.
    for (const std::string& c : parts)
        if (!validName(c))
            return std::nullopt;
    return parts;
}

// The image's file name for a label: characters a file name cannot hold become '_'.
std::string fileStem(const std::string& label) {
    // "a/b:c" becomes "a_b_c". The cast to unsigned keeps bytes from 0x80 up from being taken for
    // control characters where char is signed. The volume id keeps the label as given.
    std::string s = label;
    for (char& c : s)
        if (std::strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (s.empty() || s == "." || s == "..")
        s = "Disc";
    return s;
}

// ---- the burn ---------------------------------------------------------------------------------

struct ImageBuild {
    IsoImage* image = nullptr;
    IsoWriteOpts* opts = nullptr;
    IsoSource* source = nullptr;
    // The members are tested one by one, so a build that stopped halfway is cleaned up too. The
    // source goes first, as it was made from the other two.
    ~ImageBuild() {
        if (source)
            burn::burn_source_free(reinterpret_cast<BurnSource*>(source));
        if (opts)
            iso_write_opts_free(opts);
        if (image)
            iso_image_unref(image);
    }
};

// Walks down from the root and makes the folders that are missing, so two files in \Dat share one
// folder. Null when a file already has the name of a needed folder.
IsoDir* ensureFolder(IsoImage* image, const std::vector<std::string>& parts) {
    IsoDir* dir = iso_image_get_root(image);
    for (const std::string& part : parts) {
        IsoNode* node = nullptr;
        if (iso_dir_get_node(dir, part.c_str(), &node) == 1) {
            if (iso_node_get_type(node) != LIBISO_DIR)
                return nullptr;
            dir = reinterpret_cast<IsoDir*>(node);
        } else {
            IsoDir* made = nullptr;
            if (iso_tree_add_new_dir(dir, part.c_str(), &made) < 0)
                return nullptr;
            dir = made;
        }
    }
    return dir;
}

// Puts the layout into an image and ends with a source that libburn can read from. On failure the
// parts made so far stay in b, whose destructor frees them.
bool buildImage(ImageBuild& b, const std::string& label, const std::vector<Entry>& layout) {
    if (iso_image_new(label.c_str(), &b.image) < 0)
        return false;
    iso_image_set_volume_id(b.image, label.c_str());
    // PadusAddFile accepts a link to a file, so the link's target has to be stored and not the
    // link.
    iso_tree_set_follow_symlinks(b.image, 1);
    for (const Entry& e : layout) {
        IsoDir* dir = ensureFolder(b.image, e.folder);
        if (!dir)
            return false;
        IsoNode* node = nullptr;
        // This records the file by its path. The contents are read while the image is written, so
        // the source files must stay in place until the burn is over.
        if (iso_tree_add_new_node(b.image, dir, e.name.c_str(), e.source.c_str(), &node) < 0)
            return false;
    }
    if (iso_write_opts_new(&b.opts, 0) < 0)
        return false;
    // Level 3 admits files of 4 GiB and more. Rock Ridge and Joliet carry the long names that
    // plain ISO 9660 cannot, and the relaxed volume attributes let the label keep lower case.
    iso_write_opts_set_iso_level(b.opts, 3);
    iso_write_opts_set_rockridge(b.opts, 1);
    iso_write_opts_set_joliet(b.opts, 1);
    iso_write_opts_set_joliet_long_names(b.opts, 1);
    iso_write_opts_set_relaxed_vol_atts(b.opts, 1);
    return iso_image_create_burn_source(b.image, b.opts, &b.source) >= 0;
}

struct BurnObjects {
    burn_disc* disc = nullptr;
    burn_session* session = nullptr;
    burn_track* track = nullptr;
    burn_write_opts* opts = nullptr;
    // Frees from the outermost user inwards. Each is tested for null, since writeToDrive can
    // return before all of them exist.
    ~BurnObjects() {
        if (opts)
            burn_write_opts_free(opts);
        if (track)
            burn_track_free(track);
        if (session)
            burn_session_free(session);
        if (disc)
            burn_disc_free(disc);
    }
};

// Writes the image source to a grabbed drive, reporting progress; true when
// libburn reports a good write.
bool writeToDrive(burn_drive* drive, BurnSource* source, int speedKBs, PadusProgressCallback cb, void* ctx,
                  bool multi) {
    BurnObjects o;
    o.disc = burn_disc_create();
    o.session = burn_session_create();
    o.track = burn_track_create();
    burn_disc_add_session(o.disc, o.session, BURN_POS_END);
    // A data track in mode 1, with 2048 bytes of data in a sector, the block size PadusGetCapacity
    // counts in.
    burn_track_define_data(o.track, 0, 0, 0, BURN_MODE1);
    if (burn_track_set_source(o.track, source) != BURN_SOURCE_OK)
        return false;
    burn_session_add_track(o.session, o.track, BURN_POS_END);
    o.opts = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(o.opts, 0);
    burn_write_opts_set_multi(o.opts, multi ? 1 : 0);
    char reasons[BURN_REASONS_LEN] = {};
    // The disc already holds its session and track here, because libburn picks the write type by
    // checking the whole job against the medium. It answers none when the medium cannot take the
    // job.
    if (burn_write_opts_auto_write_type(o.opts, o.disc, reasons, 0) == BURN_WRITE_NONE)
        return false;
    // With 0 no speed is set and the choice is left to the drive.
    if (speedKBs > 0)
        burn_drive_set_speed(drive, 0, speedKBs);
    while (burn_disc_get_status(drive) == BURN_DISC_UNREADY)
        usleep(10000);

    // The first report comes before any data is sent, so a cancel here leaves the disc untouched.
    bool cancelled = cb && cb(0.0f, ctx) == 0;
    if (cancelled)
        return false;
    // This returns at once and libburn writes in a thread of its own. The objects in o must
    // outlive that thread, which is why there is no return before the drive is idle.
    burn_disc_write(o.opts, o.disc);
    float last = 0.0f;
    burn_progress p{};
    // Waits for the writer thread to start before progress is read.
    while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
        usleep(10000);
    for (;;) {
        enum burn_drive_status st = burn_drive_get_status(drive, &p);
        if (st == BURN_DRIVE_IDLE)
            break;
        if (p.sectors > 0 && st == BURN_DRIVE_WRITING) {
            // Capped at 99, because the callers report 100 themselves once the write has proved
            // good: sector 500 of 1000 gives 50, sector 1000 gives 99.
            float pct = std::clamp(100.0f * static_cast<float>(p.sector) / static_cast<float>(p.sectors), 0.0f, 99.0f);
            // A new phase may count its sectors from the start again; the maximum keeps the figure
            // from running backwards.
            last = std::max(last, pct);
        }
        // Called on every round, about every 20 ms, even without a change, so a cancel is also
        // noticed while no sectors are counted. After a cancel the callback is not asked again,
        // but the loop still waits for the drive.
        if (cb && !cancelled && cb(last, ctx) == 0) {
            cancelled = true;
            burn_drive_cancel(drive);
        }
        usleep(20000);
    }
    return !cancelled && burn_drive_wrote_well(drive) == 1;
}

// The final name of an image-folder burn: "<stem>.iso", else "<stem> (2).iso", ...
// hard-linked from the written temporary file so an existing image is never replaced.
bool publishNumbered(const std::string& temp, const std::string& folder, const std::string& stem) {
    // If "Trip.iso" is there, the next try is "Trip (2).iso".
    for (int n = 1; n < 100000; ++n) {
        std::string name = folder + "/" + stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".iso";
        // link fails when the name exists, so testing and taking the name are one step and no
        // other program can slip in between.
        if (link(temp.c_str(), name.c_str()) == 0) {
            unlink(temp.c_str());
            return true;
        }
        // Another error, such as a file system without hard links, would meet the next number too,
        // so the search ends.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool burnImage(const Writer& w, BurnSource* source, int overwrite, PadusProgressCallback cb, void* ctx) {
    // A written image is replaced only with the overwrite flag; a file that is
    // no image is never replaced.
    if (w.kind == WriterKind::ImageFile) {
        int status = imageDiscStatus(w);
        if (status == PADUS_DISC_UNSUITABLE || (status != PADUS_DISC_BLANK && !overwrite))
            return false;
    }
    std::string folder = w.kind == WriterKind::ImageFolder ? w.address : parentOf(w.address);
    if (!isDirectory(folder))
        return false;
    // In the target's own folder, since neither link nor rename can cross from one file system to
    // another.
    std::string temp = folder + "/.padus-XXXXXX";
    // mkstemp puts the unique name into the string itself, so temp is the real path from here on.
    // It creates the file for the owner alone, hence the change of mode.
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0644);  // an image others may read, as a copied file would be
    close(fd);
    bool good = false;
    burn_drive_info* info = nullptr;
    std::string adr = "stdio:" + temp;
    if (burn_drive_scan_and_grab(&info, adr.data(), 0) == 1) {
        // The speed is left at 0, as a chosen speed has meaning for an optical drive only. The
        // drive is released before the file is moved into place.
        good = writeToDrive(info[0].drive, source, 0, cb, ctx, false);
        burn_drive_release(info[0].drive, 0);
        burn_drive_info_free(info);
    }
    // The last report comes before the image is put in place, so a cancel
    // there still leaves nothing behind.
    if (good && cb && cb(100.0f, ctx) == 0)
        good = false;
    if (good) {
        if (w.kind == WriterKind::ImageFolder)
            good = publishNumbered(temp, folder, fileStem(w.stem));
        else
            good = std::rename(temp.c_str(), w.address.c_str()) == 0;
    }
    // Removes the temporary file after a failure or a cancel. After a good burn the name is
    // already gone and the call has no effect.
    unlink(temp.c_str());
    return good;
}

bool burnOptical(State& s, BurnSource* source, int overwrite, PadusProgressCallback cb, void* ctx) {
    burn_drive* d = opticalDrive(s);
    if (!d)
        return false;
    // Blank and appendable discs are written as they are. A full one has to be erasable and
    // allowed to be overwritten, and any other state ends the burn.
    enum burn_disc_status st = burn_disc_get_status(d);
    if (st != BURN_DISC_BLANK && st != BURN_DISC_APPENDABLE) {
        // A used disc is only blanked when the caller allowed overwriting.
        if (st != BURN_DISC_FULL || !overwrite || !burn_disc_erasable(d))
            return false;
        // The 1 asks for a fast blanking, which runs in the background, so the drive is polled
        // until it is idle.
        burn_disc_erase(d, 1);
        burn_progress p{};
        while (burn_drive_get_status(d, &p) != BURN_DRIVE_IDLE)
            usleep(100000);
        // The outcome of the blanking is read from the disc itself before anything is written.
        if (burn_disc_get_status(d) != BURN_DISC_BLANK)
            return false;
    }
    bool good = writeToDrive(d, source, s.speedKBs, cb, ctx, false);
    // The answer is ignored, because the disc is already written and there is nothing left to
    // cancel.
    if (good && cb)
        cb(100.0f, ctx);
    return good;
}

}  // namespace

// ---- the calls --------------------------------------------------------------------------------

PADUS_API int PadusInitialize() {
    std::lock_guard g(gLock);
    // Calls are not counted: a second one changes nothing, and a single PadusRelease ends the
    // library's use.
    if (gState.ready)
        return 1;
    if (!burn_initialize())
        return 0;
    if (iso_init() < 0) {
        // libburn is already running at this point and has to be shut down again, so that a later
        // attempt starts from the beginning.
        burn_finish();
        return 0;
    }
    // Messages are not queued, and only fatal ones are printed.
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("FATAL"), const_cast<char*>("PadusDll: "));
    iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("FATAL"), const_cast<char*>("PadusDll: "));
    gState.ready = true;
    scanWriters(gState);
    return 1;
}

PADUS_API void PadusRelease() {
    std::lock_guard g(gLock);
    // Refused during a burn, which still needs both libraries.
    if (!gState.ready || gBurning)
        return;
    // The drive is given back while libburn still runs, and the libraries are shut down in the
    // reverse of their starting order.
    releaseGrabbed(gState);
    gState = State{};
    iso_finish();
    burn_finish();
}

PADUS_API void PadusGetWriterCount(int* count) {
    std::lock_guard g(gLock);
    if (count)
        *count = gState.ready ? static_cast<int>(gState.writers.size()) : 0;
}

PADUS_API int PadusSetCurrentWriter(int index) {
    std::lock_guard g(gLock);
    if (!gState.ready || gBurning || index < 0 || index >= static_cast<int>(gState.writers.size()))
        return 0;
    // The drive, speed list and chosen speed belong to the old writer. Choosing the current writer
    // again keeps all three.
    if (index != gState.current) {
        releaseGrabbed(gState);
        gState.speeds.clear();
        gState.speedKBs = 0;
    }
    gState.current = index;
    return 1;
}

PADUS_API void PadusRefreshWriters() {
    std::lock_guard g(gLock);
    if (gState.ready && !gBurning)
        scanWriters(gState);
}

PADUS_API void PadusGetWriterInfo(char* vendor, char* product, char* revision) {
    std::lock_guard g(gLock);
    const Writer* w = currentWriter(gState);
    // Without a writer the three texts come back empty.
    copyText(vendor, 260, w ? w->vendor : "");
    copyText(product, 260, w ? w->product : "");
    copyText(revision, 260, w ? w->revision : "");
}

PADUS_API void PadusGetWriterText(char* address) {
    std::lock_guard g(gLock);
    const Writer* w = currentWriter(gState);
    // Image writers have no drive address, so a fixed word tells the two kinds apart.
    std::string text = !w ? "" : w->kind == WriterKind::Optical ? w->address : w->kind == WriterKind::ImageFolder ? "image" : "file";
    copyText(address, 16, text);
}

PADUS_API int PadusGetDriveStatus() {
    std::lock_guard g(gLock);
    // Seen at once during an image burn. An optical burn keeps the lock, so another thread waits
    // above until it is over, while its own callback gets the busy answer.
    if (gBurning)
        return PADUS_DRIVE_BUSY;
    const Writer* w = currentWriter(gState);
    if (!w)
        return PADUS_DRIVE_NONE;
    // The folder must accept new files, so its write permission is tested as well.
    if (w->kind == WriterKind::ImageFolder)
        return isDirectory(w->address) && access(w->address.c_str(), W_OK) == 0 ? PADUS_DRIVE_READY : PADUS_DRIVE_NONE;
    if (w->kind == WriterKind::ImageFile)
        return isDirectory(parentOf(w->address)) ? PADUS_DRIVE_READY : PADUS_DRIVE_NONE;
    burn_drive* d = opticalDrive(gState);
    // A drive that cannot be grabbed counts as no drive.
    if (!d)
        return PADUS_DRIVE_NONE;
    if (burn_drive_get_status(d, nullptr) != BURN_DRIVE_IDLE)
        return PADUS_DRIVE_BUSY;
    return burn_disc_get_status(d) == BURN_DISC_EMPTY ? PADUS_DRIVE_NO_MEDIUM : PADUS_DRIVE_READY;
}

PADUS_API int PadusGetDiscStatus() {
    std::lock_guard g(gLock);
    return discStatus(gState);
}

PADUS_API int PadusGetDiscType() {
    return 0;
}

PADUS_API int PadusGetSessionState() {
    std::lock_guard g(gLock);
    return discStatus(gState) == PADUS_DISC_BLANK ? 1 : 0;
}

PADUS_API int PadusCheckSession() {
    std::lock_guard g(gLock);
    const Writer* w = currentWriter(gState);
    if (!w)
        return 0;
    // Blank and appendable discs need no overwriting and count as usable for every kind. A full
    // one counts for an image file, and for an optical disc only when it can be erased.
    int st = discStatus(gState);
    if (st == PADUS_DISC_BLANK || st == PADUS_DISC_APPENDABLE)
        return 1;
    if (w->kind == WriterKind::ImageFile)
        return st == PADUS_DISC_FULL ? 1 : 0;
    burn_drive* d = opticalDrive(gState);
    return d && st == PADUS_DISC_FULL && burn_disc_erasable(d) ? 1 : 0;
}

PADUS_API uint64_t PadusGetCapacity() {
    std::lock_guard g(gLock);
    const Writer* w = currentWriter(gState);
    if (!w)
        return 0;
    if (w->kind != WriterKind::Optical) {
        struct statvfs vfs {};
        std::string folder = w->kind == WriterKind::ImageFolder ? w->address : parentOf(w->address);
        if (statvfs(folder.c_str(), &vfs) != 0)
            return 0;
        // f_bavail is what an ordinary user may fill, counted in f_frsize units: 1000 units of
        // 4096 bytes give 2000 blocks. The cast comes first, so the product is formed in 64 bits.
        return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / 2048;
    }
    burn_drive* d = opticalDrive(gState);
    if (!d)
        return 0;
    // libburn measures free space against write options, so a default set is made for the question
    // and freed again.
    burn_write_opts* o = burn_write_opts_new(d);
    off_t bytes = burn_disc_available_space(d, o);
    burn_write_opts_free(o);
    return bytes > 0 ? static_cast<uint64_t>(bytes) / 2048 : 0;
}

namespace {

// Write speeds of the current optical writer in kB/s, fastest first.
void loadSpeeds(State& s) {
    // Cleared before the drive is asked for, so an image writer or an unreachable drive leaves an
    // empty list and a count of 0.
    s.speeds.clear();
    burn_drive* d = opticalDrive(s);
    burn_speed_descriptor* list = nullptr;
    if (!d || burn_drive_get_speedlist(d, &list) != 1)
        return;
    // A drive may list the same speed more than once; each value is kept once, and entries without
    // a write speed are skipped.
    for (burn_speed_descriptor* p = list; p; p = p->next)
        if (p->write_speed > 0 && std::find(s.speeds.begin(), s.speeds.end(), p->write_speed) == s.speeds.end())
            s.speeds.push_back(p->write_speed);
    burn_drive_free_speedlist(&list);
    // Sorting through reverse iterators puts the fastest first, the order PadusSelectSpeed's index
    // refers to.
    std::sort(s.speeds.rbegin(), s.speeds.rend());
}

// kB/s of one times the speed of the medium in the current drive.
int baseSpeed(State& s) {
    burn_drive* d = opticalDrive(s);
    int profile = 0;
    char name[80] = {};
    if (d)
        burn_disc_get_profile(d, &profile, name);
    // The profile numbers of the MMC standard rise from CD through DVD to BD, so the highest range
    // is tested first. Without a drive the profile stays 0 and the CD speed is used.
    if (profile >= 0x40)
        return 4496;  // BD
    if (profile >= 0x10)
        return 1385;  // DVD
    return 176;       // CD
}

}  // namespace

PADUS_API int PadusGetSpeedCount(int) {
    std::lock_guard g(gLock);
    // This is the call that loads the list. PadusGetSpeedList and PadusSelectSpeed work on what it
    // left, so it has to come first after a change of writer.
    loadSpeeds(gState);
    return static_cast<int>(gState.speeds.size());
}

PADUS_API void PadusGetSpeedList(int* speeds, int) {
    std::lock_guard g(gLock);
    // Fills as many entries as the last PadusGetSpeedCount reported.
    if (!speeds)
        return;
    int base = baseSpeed(gState);
    // Adding half the base rounds to the nearest multiple: 11080 kB/s on a DVD is (11080 + 692) /
    // 1385, which gives 8. The result is at least 1, so a very slow entry does not show as 0.
    for (size_t i = 0; i < gState.speeds.size(); ++i)
        speeds[i] = std::max(1, (gState.speeds[i] + base / 2) / base);
}

PADUS_API void PadusSelectSpeed(int index, int) {
    std::lock_guard g(gLock);
    // Any index outside the list, -1 included, gives 0, which leaves the speed to the drive.
    gState.speedKBs =
        index >= 0 && index < static_cast<int>(gState.speeds.size()) ? gState.speeds[static_cast<size_t>(index)] : 0;
}

PADUS_API void PadusEndSession() {
    std::lock_guard g(gLock);
    if (!gBurning)
        releaseGrabbed(gState);
}

PADUS_API void PadusCloseDevice(int) {
    std::lock_guard g(gLock);
    if (!gBurning)
        releaseGrabbed(gState);
}

PADUS_API void PadusSetOverwriteFlag(const int* flag) {
    std::lock_guard g(gLock);
    // The value is taken now and the pointer is not kept, so later changes to the caller's
    // variable have no effect.
    gState.overwrite = flag && *flag ? 1 : 0;
}

PADUS_API void PadusSetText(const PadusTexts* texts) {
    std::lock_guard g(gLock);
    if (texts) {
        std::memcpy(&gState.texts, texts, sizeof gState.texts);
        // The caller's arrays may be filled to the last character, so both are closed here.
        gState.texts.caption[sizeof gState.texts.caption - 1] = '\0';
        gState.texts.text[sizeof gState.texts.text - 1] = '\0';
    }
}

PADUS_API void PadusCleanup() {
    std::lock_guard g(gLock);
    // A burn leaves the layout as it was, so the same files can be burned again until this call.
    if (!gBurning)
        gState.layout.clear();
}

PADUS_API void PadusSetProgressCallback(PadusProgressCallback callback, void* context) {
    std::lock_guard g(gLock);
    // Used when PadusBurnDisc gets no callback of its own; callback and context are then taken
    // together.
    gState.callback = callback;
    gState.context = context;
}

PADUS_API int PadusAddFile(const char* source, const char* folder, const char* name, int) {
    if (!source || !name)
        return 0;
    // The path checks use no shared state and run before the lock is taken.
    auto host = hostPath(source);
    auto parts = folderParts(folder);
    if (!host || !parts || !validName(name))
        return 0;
    struct stat st {};
    // stat follows links, so a link to a readable file is accepted. Folders and devices are not.
    if (stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(host->c_str(), R_OK) != 0)
        return 0;
    std::lock_guard g(gLock);
    if (gBurning)
        return 0;
    // A second file of the same disc name replaces the first.
    std::erase_if(gState.layout, [&](const Entry& e) { return e.folder == *parts && e.name == name; });
    // The replacing entry goes to the end of the layout. Names are compared exactly, so "a.txt"
    // and "A.txt" are two files here.
    gState.layout.push_back({*host, *parts, name});
    return 1;
}

PADUS_API void PadusWaitReady() {
    std::lock_guard g(gLock);
    if (gBurning)
        return;
    // The lock is held while waiting, so calls from other threads wait as well. Image writers have
    // no drive and return at once.
    if (burn_drive* d = opticalDrive(gState))
        while (burn_drive_get_status(d, nullptr) != BURN_DRIVE_IDLE)
            usleep(100000);
}

PADUS_API int PadusBurnDisc(const char* label, PadusProgressCallback callback, void* context) {
    bool idle = false;
    // Claimed before the lock is taken, so a second burn is turned away at once instead of waiting
    // for the first to end.
    if (!gBurning.compare_exchange_strong(idle, true))
        return 0;  // one burn at a time
    // Clears the flag on every way out. It is declared before the lock, so it is destroyed after
    // it, and the flag falls once the shared state is free again.
    struct Done {
        ~Done() { gBurning = false; }
    } done;

    std::unique_lock g(gLock);
    const Writer* current = currentWriter(gState);
    if (!current)
        return 0;
    // Writer, layout and overwrite flag are copied, since the lock is let go during an image burn
    // and other calls may then change the settings.
    Writer w = *current;
    w.stem = label ? label : "";
    std::vector<Entry> layout = gState.layout;
    int overwrite = gState.overwrite;
    // The callback given here goes before the stored one, and its context comes along with it.
    if (!callback) {
        callback = gState.callback;
        context = gState.context;
    }
    // The volume id needs some text. An image file's name comes from the label itself, and
    // fileStem has its own word for an empty one.
    std::string volume = label && *label ? label : "DISC";

    ImageBuild image;
    if (!buildImage(image, volume, layout))
        return 0;
    bool good = false;
    if (w.kind == WriterKind::Optical) {
        // The lock stays held for the whole optical burn, because the grabbed drive lives in
        // gState.
        good = burnOptical(gState, reinterpret_cast<BurnSource*>(image.source), overwrite, callback, context);
    } else {
        g.unlock();  // the image writers touch no shared state while they write
        good = burnImage(w, reinterpret_cast<BurnSource*>(image.source), overwrite, callback, context);
    }
    return good ? 1 : 0;
}
