// The shell-link object: a ".lnk" reader (or a host symbolic link) behind
// IPersistFile::Load, a ".lnk" writer behind IPersistFile::Save, the target and
// the link's strings behind IShellLinkA.
#include "win32/shelllink.h"
#include "win32/text.h"
#include "win32/user.h"
#include "com_p.h"
#include "paths_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
// The same class id appears in parseLink and buildLink as kClsid, laid out in file order: the
// first three fields are little-endian, so 0x00021401 becomes 01 14 02 00.
const CLSID CLSID_ShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// Flags of the link header.
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kIsUnicode = 0x80;
// 0x4C is 76 bytes. The value is both the header's length and what its first field must hold, so
// parseLink compares against it twice.
constexpr uint32_t kHeaderSize = 0x4C;

// Reads without a bounds check, so the caller must have shown that at + 3 lies inside d. Each byte
// is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

// A zero-terminated narrow string inside [at, end); false when unterminated.
bool cstringAt(const std::vector<uint8_t>& d, size_t at, size_t end, std::string& out) {
    // When at is not below end the loop does not run, so the result is false and out keeps its old
    // value.
    for (size_t i = at; i < end; ++i)
        if (d[i] == 0) {
            out.assign(reinterpret_cast<const char*>(d.data() + at), i - at);
            return true;
        }
    return false;
}

// What a ".lnk" file holds that the object keeps.
struct LinkData {
    // Save fills local from the object's target and clears relative, so these two matter mainly as
    // the result of parsing.
    std::string local, relative;                           // the target
    std::string description, workingDir, arguments, icon;  // StringData, UTF-8
    WORD hotkey = 0;
    int iconIndex = 0;
    int showCmd = SW_SHOWNORMAL;
};

// Converts in two passes, one to measure and one to fill. The length is passed explicitly, so no
// terminator is counted and embedded zeros survive. Empty text returns early because
// WideCharToMultiByte reports a zero length as an error.
std::string narrowFromUtf16(const std::u16string& w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), text.data(), n, nullptr,
                            nullptr);
    return text;
}

// The reverse of narrowFromUtf16. The size of the result counts UTF-16 units, so a character
// outside the basic plane counts as two; setText and buildLink both depend on that count.
std::u16string utf16FromNarrow(const std::string& s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::u16string w(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), reinterpret_cast<LPWSTR>(w.data()), n);
    return w;
}

// Parses a ".lnk" file's bytes; the target is a Windows path, maybe relative
// to the link's folder. Every offset is checked before it is read.
bool parseLink(const std::vector<uint8_t>& d, LinkData& link) {
    static const uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // The size test has to come first: the comparisons here and the field reads below use fixed
    // offsets within the header and check nothing themselves.
    if (d.size() < kHeaderSize || le32(d, 0) != kHeaderSize || std::memcmp(d.data() + 4, kClsid, 16) != 0)
        return false;
    const uint32_t flags = le32(d, 20);
    // Stored unsigned and read back as signed, so 0xFFFFFFFF becomes index -1.
    link.iconIndex = int32_t(le32(d, 56));
    link.showCmd = int32_t(le32(d, 60));
    link.hotkey = le16(d, 64);
    size_t at = kHeaderSize;
    if (flags & kHasIdList) {
        if (at + 2 > d.size())
            return false;
        // The item-id list is stepped over, not read. Its 16-bit length excludes the length field
        // itself: a count of 20 moves at from 76 to 98.
        at += 2 + size_t(le16(d, at));
        if (at > d.size())
            return false;
    }
    if (flags & kHasLinkInfo) {
        // 28 bytes cover the fixed fields read below, the last being the suffix offset at +24.
        if (at + 28 > d.size())
            return false;
        const size_t size = le32(d, at);
        const size_t headerSize = le32(d, at + 4);
        // Comparing with d.size() - at avoids an addition that could wrap, and at cannot exceed
        // d.size() here. The 28-byte minimum keeps the offset fields inside the block that was
        // declared.
        if (size < 28 || size > d.size() - at || headerSize < 28 || headerSize > size)
            return false;
        const size_t end = at + size;
        if (le32(d, at + 8) & 1) {  // a volume and a local base path are present
            const size_t base = le32(d, at + 16), suffix = le32(d, at + 24);
            std::string b, s;
            // Both offsets count from the start of the link information, and each string must end
            // before that block does. A string that would run on into the next section makes the
            // whole link invalid.
            if (base >= size || suffix >= size || !cstringAt(d, at + base, end, b) ||
                !cstringAt(d, at + suffix, end, s))
                return false;
            // The path may be split in two: base "C:\Data\" with suffix "a.txt" gives
            // "C:\Data\a.txt". buildLink writes an empty suffix, so there the base is the whole
            // path.
            link.local = b + s;
        }
        // Continues from the declared size, whatever was read inside the block. Without a local
        // base path, local stays empty and the relative path has to supply the target.
        at = end;
    }
    const bool unicode = flags & kIsUnicode;
    // The order follows the flag bits, 0x4 for the description up to 0x40 for the icon, and is
    // also the order of the strings in the file. Changing it would put text into the wrong fields.
    std::string* strings[] = {&link.description, &link.relative, &link.workingDir, &link.arguments, &link.icon};
    for (int i = 0; i < 5; ++i) {
        if (!(flags & (kHasName << i)))
            continue;
        if (at + 2 > d.size())
            return false;
        // The count is in characters and no terminator is stored. With the Unicode flag, a count
        // of 5 means 10 bytes after the 2-byte count.
        const size_t chars = le16(d, at);
        const size_t bytes = chars * (unicode ? 2 : 1);
        at += 2;
        if (bytes > d.size() - at)
            return false;
        if (unicode) {
            std::u16string w(chars, u'\0');
            for (size_t k = 0; k < chars; ++k)
                w[k] = char16_t(le16(d, at + 2 * k));
            *strings[i] = narrowFromUtf16(w);
        } else {
            // Without the Unicode flag the bytes are copied unchanged; no code page conversion
            // takes place.
            strings[i]->assign(reinterpret_cast<const char*>(d.data() + at), chars);
        }
        at += bytes;
    }
    // Bytes after the last string are ignored. A well-formed link that names neither kind of
    // target still fails, since Load would have nothing to set.
    return !link.local.empty() || !link.relative.empty();
}

// Keeps the low 16 bits of v. Like put32 and put64 it overwrites in place, so the buffer must
// already reach past the last byte written.
void put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Low half first, which makes the two halves one little-endian 64-bit value of 8 bytes.
void put64(std::vector<uint8_t>& d, size_t at, const FILETIME& t) {
    put32(d, at, t.dwLowDateTime);
    put32(d, at + 4, t.dwHighDateTime);
}

// Looks the drive up by the letter before the colon. A path without a letter, or a letter that
// findDrive does not know, counts as a fixed disk.
uint32_t driveType(const std::string& target) {
    auto drive = target.size() >= 2 && target[1] == ':' ? lh::win32::findDrive(target[0]) : std::nullopt;
    if (!drive)
        return DRIVE_FIXED;
    switch (drive->kind) {
    case lh::win32::DriveKind::Removable: return DRIVE_REMOVABLE;
    case lh::win32::DriveKind::CdRom: return DRIVE_CDROM;
    case lh::win32::DriveKind::Fixed: break;
    }
    return DRIVE_FIXED;
}

// The bytes of a ".lnk" file: the header (with the target's attributes, times
// and size when it exists), the link information naming the target as a local
// base path (narrow and UTF-16) on a volume of its drive's type, then the
// strings in UTF-16 and the terminal block. No item-id list is written; readers
// resolve the link information.
std::vector<uint8_t> buildLink(const LinkData& link) {
    static const uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // Starts zero-filled, so header fields that are not set below read as zero.
    std::vector<uint8_t> d(kHeaderSize, 0);
    put32(d, 0, kHeaderSize);
    std::memcpy(d.data() + 4, kClsid, 16);
    const std::string* strings[] = {&link.description, &link.relative, &link.workingDir, &link.arguments, &link.icon};
    uint32_t flags = kHasLinkInfo | kIsUnicode;
    // Bit i stands for strings[i], and the loop that writes the strings skips the same empty ones;
    // if the two disagreed, a reader would take one string for another. With a description and an
    // icon the flags are 0x82 | 0x4 | 0x40 = 0xC6.
    for (int i = 0; i < 5; ++i)
        if (!strings[i]->empty())
            flags |= kHasName << i;
    put32(d, 20, flags);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // A missing target is no error: its attributes, times and size stay zero and the link is still
    // written.
    if (GetFileAttributesExA(link.local.c_str(), GetFileExInfoStandard, &info)) {
        put32(d, 24, info.dwFileAttributes);
        put64(d, 28, info.ftCreationTime);
        put64(d, 36, info.ftLastAccessTime);
        put64(d, 44, info.ftLastWriteTime);
        // The header has room for the low 32 bits of the size, so a target of 4 GiB or more is
        // recorded modulo 2^32.
        put32(d, 52, info.nFileSizeLow);
    }
    put32(d, 56, uint32_t(link.iconIndex));
    put32(d, 60, uint32_t(link.showCmd));
    put16(d, 64, link.hotkey);

    // Link information with the optional Unicode offsets (header of 0x24 bytes).
    const std::u16string wide = utf16FromNarrow(link.local);
    const size_t infoAt = d.size(), header = 0x24, volume = 17;  // the volume: 16 bytes and an empty label
    // Offsets from the start of the block. For "C:\a.txt" (8 characters) base is 36 + 17 = 53,
    // suffix 53 + 8 + 1 = 62, baseW 63, suffixW 63 + 2 * 9 = 81 and size 83.
    const size_t base = header + volume, suffix = base + link.local.size() + 1, baseW = suffix + 1;
    const size_t suffixW = baseW + 2 * (wide.size() + 1), size = suffixW + 2;
    // The zero fill supplies the terminators of both paths, the two empty suffixes and the empty
    // volume label, so the code below copies text without terminators.
    d.resize(infoAt + size, 0);
    put32(d, infoAt, uint32_t(size));
    put32(d, infoAt + 4, uint32_t(header));
    put32(d, infoAt + 8, 1);  // a volume and a local base path
    put32(d, infoAt + 12, uint32_t(header));
    put32(d, infoAt + 16, uint32_t(base));
    // Points at a single zero byte, an empty string, so a reader that joins base and suffix gets
    // the base unchanged.
    put32(d, infoAt + 24, uint32_t(suffix));
    put32(d, infoAt + 28, uint32_t(baseW));
    put32(d, infoAt + 32, uint32_t(suffixW));
    // The volume block starts with its own size; the drive type follows at +4 and the label offset
    // at +12. The label is the block's 17th byte, a zero.
    put32(d, infoAt + header, uint32_t(volume));
    put32(d, infoAt + header + 4, driveType(link.local));
    put32(d, infoAt + header + 12, 16);  // the label's offset inside the volume
    std::memcpy(d.data() + infoAt + base, link.local.data(), link.local.size());
    for (size_t i = 0; i < wide.size(); ++i)
        put16(d, infoAt + baseW + 2 * i, wide[i]);

    for (const std::string* text : strings) {
        if (text->empty())
            continue;
        const std::u16string w = utf16FromNarrow(*text);
        const size_t at = d.size();
        d.resize(at + 2 + 2 * w.size());
        // setText refuses text above 0xFFFF units, which is what lets the count fit in 16 bits.
        put16(d, at, uint32_t(w.size()));
        for (size_t i = 0; i < w.size(); ++i)
            put16(d, at + 2 + 2 * i, w[i]);
    }
    d.resize(d.size() + 4, 0);  // the terminal block
    return d;
}

// Writes through a temporary file in the same folder renamed over the target.
// The rename replaces a symbolic link of that name rather than writing through
// it, so saving never overwrites the file a host link points at.
bool writeAtomically(const std::string& host, const std::vector<uint8_t>& data) {
    // The temporary file must share the target's folder, because rename cannot cross file systems.
    // "/a.lnk" gives the folder "/", and a name without a slash gives ".". The folder "/" is
    // dropped from the template so that it does not start with two slashes.
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash ? slash : 1);
    std::string temp = (folder == "/" ? std::string() : folder) + "/.lnk-XXXXXX";
    // mkstemp replaces the X's inside temp, so from here on temp is the real name that rename and
    // unlink need.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    // The mask can be read only by setting it, so it is set to 0 and put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file with mode 0600. This gives it the mode an ordinary new file would
    // get: a mask of 022 yields 0644.
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    // write may take fewer bytes than offered, so each round continues from what is already done.
    for (size_t done = 0; ok && done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. ok stands last in both conditions so that fsync and close run even after an
    // earlier failure and the descriptor is closed.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), host.c_str()) == 0)
        return true;
    // Reached when writing or renaming failed. Whatever stood at the final name is still there
    // untouched.
    unlink(temp.c_str());
    return false;
}

// A wide file name as a narrow Windows path; empty when it is too long.
std::string narrowPath(LPCOLESTR fileName) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, fileName, -1, nullptr, 0, nullptr, nullptr);
    // n counts UTF-8 bytes and includes the terminator, so with MAX_PATH at 260 the longest
    // accepted path is 259 bytes. An empty name gives n = 1 and an empty result, which Load and
    // Save refuse just like one that is too long.
    if (n <= 0 || n > int(MAX_PATH))
        return {};
    std::string path(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, fileName, -1, path.data(), n, nullptr, nullptr);
    path.resize(size_t(n - 1));
    return path;
}

// Copies text into a caller's buffer of `cch` bytes, cut on a whole character.
HRESULT copyText(const std::string& text, LPSTR out, int cch) {
    if (!out || cch <= 0)
        return E_INVALIDARG;
    size_t n = text.size();
    if (n >= size_t(cch)) {
        // Leaves room for the terminator, then steps back while the first dropped byte is a UTF-8
        // continuation byte. "aé" is 61 C3 A9: with cch = 3, n starts at 2, sees A9 and falls to
        // 1, so the caller gets "a". A cut text still returns S_OK.
        n = size_t(cch) - 1;
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return S_OK;
}

// stat follows symbolic links, so a link to a file counts as a file. Folders, devices and paths
// without a host equivalent do not.
bool hostRegular(const std::string& windowsPath) {
    auto host = lh::win32::toHostPath(windowsPath.c_str());
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One object behind two interfaces. target_ is the target in force: Load and SetPath set it,
// GetPath and Resolve read it, and Save copies it into the link data. The path fields inside link_
// may therefore be older than target_ and are not used to answer callers.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        // Both bases derive from IUnknown, so the cast must pick one. Using the IShellLinkA side
        // for each IUnknown request keeps that pointer the same, and COM callers compare it to
        // tell objects apart.
        if (riid == IID_IUnknown || riid == IID_IShellLinkA)
            *out = static_cast<IShellLinkA*>(this);
        else if (riid == IID_IPersistFile)
            *out = static_cast<IPersistFile*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because no member may be touched after delete. The atomic
        // decrement lets a single caller see zero.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

    HRESULT Load(LPCOLESTR fileName, DWORD) override {
        // Cleared before any check, so a failed load leaves the object without a target or
        // strings. current_ and dirty_ change only when a load succeeds.
        target_.clear();
        link_ = LinkData{};
        if (!fileName)
            return E_POINTER;
        const std::string path = narrowPath(fileName);
        if (path.empty())
            return E_INVALIDARG;
        // The two forms serve different ends: full is the Windows name kept as current_ and the
        // base for a relative target, while host is the name used on disk.
        auto full = lh::win32::fullWindowsPath(path.c_str());
        auto host = lh::win32::toHostPath(path.c_str());
        if (!full || !host)
            return E_FAIL;
        struct stat st;
        // lstat examines the name itself, so a symbolic link is recognised here rather than
        // followed.
        if (lstat(host->c_str(), &st) != 0)
            return E_FAIL;
        if (S_ISLNK(st.st_mode)) {
            // Follows the whole chain of links and fails when its end does not exist. The buffer
            // is allocated by realpath and must be freed here. A link of this kind carries no
            // strings, so link_ keeps its defaults.
            char* real = realpath(host->c_str(), nullptr);
            if (!real)
                return E_FAIL;
            target_ = lh::win32::toWindowsPath(real);
            std::free(real);
            current_ = *full;
            dirty_ = false;
            return S_OK;
        }
        // The size limit is tested before the buffer below is allocated from the same size.
        if (!S_ISREG(st.st_mode) || st.st_size > off_t(kMaxShellLinkBytes))
            return E_FAIL;
        std::ifstream in(*host, std::ios::binary);
        std::vector<uint8_t> data(size_t(st.st_size));
        // A file that shrank since lstat gives a short read and fails. An empty file passes the
        // read, and parseLink then rejects it as shorter than a header.
        if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
            return E_FAIL;
        // parseLink may fill some fields before it fails, so it works on a local copy and link_ is
        // assigned only after the target is settled.
        LinkData link;
        if (!parseLink(data, link))
            return E_FAIL;
        if (!link.local.empty()) {
            target_ = link.local;
        } else {
            // A relative target counts from the folder of the link file, not from the current
            // directory.
            const std::string folder = lh::win32::splitLastComponent(*full).first;
            auto joined = lh::win32::fullWindowsPath((folder + "\\" + link.relative).c_str());
            if (!joined)
                return E_FAIL;
            target_ = *joined;
        }
        link_ = link;
        current_ = *full;
        dirty_ = false;
        return S_OK;
    }

    HRESULT Save(LPCOLESTR fileName, BOOL remember) override {
        // A null name means the file last loaded or saved. If there is none, the result is E_FAIL,
        // while a name that cannot be used gives E_INVALIDARG.
        const std::string path = fileName ? narrowPath(fileName) : current_;
        if (path.empty())
            return fileName ? E_INVALIDARG : E_FAIL;
        auto full = lh::win32::fullWindowsPath(path.c_str());
        auto host = lh::win32::toHostPath(path.c_str());
        if (!full || !host || target_.empty())
            return E_FAIL;
        // Built on a copy, so link_ stays as it was. SetPath changes target_ alone, hence the copy
        // into local; relative is cleared so that the file cannot name a second, outdated target.
        LinkData link = link_;
        link.local = target_;
        link.relative.clear();
        if (!writeAtomically(*host, buildLink(link)))
            return E_FAIL;
        // A named save with remember false writes a copy: the current file and the unsaved state
        // stay as they were.
        if (remember || !fileName) {
            current_ = *full;
            dirty_ = false;
        }
        return S_OK;
    }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* fileName) override {
        if (!fileName)
            return E_POINTER;
        // Without a current file the caller gets the pattern "*.lnk" and S_FALSE. The string comes
        // from CoTaskMemAlloc and belongs to the caller, who frees it with CoTaskMemFree.
        const std::u16string w = utf16FromNarrow(current_.empty() ? "*.lnk" : current_);
        auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
        if (!out)
            return E_OUTOFMEMORY;
        std::memcpy(out, w.data(), w.size() * sizeof(WCHAR));
        out[w.size()] = 0;
        *fileName = out;
        return current_.empty() ? S_FALSE : S_OK;
    }

    HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* findData, DWORD) override {
        if (!file || cch <= 0)
            return E_INVALIDARG;
        // Ends the buffer first, so each later failure leaves an empty string in it.
        file[0] = 0;
        if (target_.empty())
            return S_FALSE;
        // A path that does not fit, counting its terminator, is refused, not cut as copyText does.
        // A target that is a folder or is missing fails too.
        if (target_.size() >= size_t(cch) || target_.size() >= MAX_PATH || !hostRegular(target_))
            return E_FAIL;
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (!GetFileAttributesExA(target_.c_str(), GetFileExInfoStandard, &info))
            return E_FAIL;
        std::memcpy(file, target_.c_str(), target_.size() + 1);
        if (findData) {
            std::memset(findData, 0, sizeof *findData);
            findData->dwFileAttributes = info.dwFileAttributes;
            findData->ftCreationTime = info.ftCreationTime;
            findData->ftLastAccessTime = info.ftLastAccessTime;
            findData->ftLastWriteTime = info.ftLastWriteTime;
            findData->nFileSizeHigh = info.nFileSizeHigh;
            findData->nFileSizeLow = info.nFileSizeLow;
            const std::string name = lh::win32::splitLastComponent(target_).second;
            // Copies at most MAX_PATH - 1 bytes into a zeroed field, so the name stays terminated.
            std::strncpy(findData->cFileName, name.c_str(), MAX_PATH - 1);
        }
        return S_OK;
    }

    // The text getters cut to the buffer through copyText; the text setters go through setText,
    // which limits the length and marks the object dirty.
    HRESULT GetDescription(LPSTR name, int cch) override { return copyText(link_.description, name, cch); }
    HRESULT SetDescription(LPCSTR name) override { return setText(link_.description, name); }
    HRESULT GetWorkingDirectory(LPSTR dir, int cch) override { return copyText(link_.workingDir, dir, cch); }
    HRESULT SetWorkingDirectory(LPCSTR dir) override { return setText(link_.workingDir, dir); }
    HRESULT GetArguments(LPSTR args, int cch) override { return copyText(link_.arguments, args, cch); }
    HRESULT SetArguments(LPCSTR args) override { return setText(link_.arguments, args); }
    HRESULT GetHotkey(WORD* hotkey) override {
        if (!hotkey)
            return E_POINTER;
        *hotkey = link_.hotkey;
        return S_OK;
    }
    HRESULT SetHotkey(WORD hotkey) override {
        link_.hotkey = hotkey;
        dirty_ = true;
        return S_OK;
    }
    HRESULT GetShowCmd(int* showCmd) override {
        if (!showCmd)
            return E_POINTER;
        *showCmd = link_.showCmd;
        return S_OK;
    }
    HRESULT SetShowCmd(int showCmd) override {
        link_.showCmd = showCmd;
        dirty_ = true;
        return S_OK;
    }
    HRESULT GetIconLocation(LPSTR iconPath, int cch, int* index) override {
        if (!index)
            return E_POINTER;
        *index = link_.iconIndex;
        return copyText(link_.icon, iconPath, cch);
    }
    HRESULT SetIconLocation(LPCSTR iconPath, int index) override {
        link_.iconIndex = index;
        return setText(link_.icon, iconPath);
    }
    HRESULT Resolve(HWND, DWORD) override {
        // Only tests that the target exists: it does not search for a moved one or show a window.
        // A folder passes here although GetPath refuses it.
        return !target_.empty() && GetFileAttributesA(target_.c_str()) != INVALID_FILE_ATTRIBUTES ? S_OK : E_FAIL;
    }
    HRESULT SetPath(LPCSTR file) override {
        if (!file)
            return E_INVALIDARG;
        auto full = lh::win32::fullWindowsPath(file);
        // The full path needs a drive letter, with "C:\" the shortest accepted form; the size test
        // also guards the index of the colon. The target does not have to exist.
        if (!full || full->size() >= MAX_PATH || full->size() < 3 || (*full)[1] != ':')
            return E_INVALIDARG;
        target_ = *full;
        dirty_ = true;
        return S_OK;
    }

private:
    // Strings longer than a StringData count can say are refused, not cut.
    HRESULT setText(std::string& field, LPCSTR text) {
        const std::string value = text ? text : "";
        // The limit applies to the converted length, because that is what buildLink stores. A
        // refused text leaves the field unchanged, and a null one clears it.
        if (utf16FromNarrow(value).size() > 0xFFFF)
            return E_INVALIDARG;
        field = value;
        dirty_ = true;
        return S_OK;
    }

    // The first reference belongs to the creator, which must release it.
    std::atomic<ULONG> refs_{1};
    std::string target_;
    std::string current_;  // the file last loaded or saved
    LinkData link_;
    bool dirty_ = false;
};

}  // namespace

namespace lh::win32 {

HRESULT createBuiltinObject(REFCLSID clsid, IUnknown* outer, REFIID riid, void** out) {
    if (!(clsid == CLSID_ShellLink))
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* link = new ShellLink;
    // On success the object holds two references and the Release below leaves the caller's. When
    // the interface is unknown or out is null, that same Release drops the count to zero and
    // deletes the object.
    const HRESULT hr = link->QueryInterface(riid, out);
    link->Release();
    return hr;
}

}  // namespace lh::win32

extern "C" {

BOOL WINAPI LhIsRegularFileA(LPCSTR path) { return path && hostRegular(path) ? TRUE : FALSE; }

}  // extern "C"
