// The shell-link object: a ".lnk" reader (or a host symbolic link) behind
// IPersistFile::Load, its target behind IShellLinkA::GetPath.
#include "win32/shelllink.h"
#include "win32/text.h"
#include "paths_p.h"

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
// The class that CoCreateInstance can make here. parseLink expects the same id at offset 4 of a
// link file, with its first field stored as 01 14 02 00.
const CLSID CLSID_ShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// Counts this thread's unmatched CoInitialize and CoInitializeEx calls. CoCreateInstance refuses
// to work on a thread where it is zero, whatever other threads have done.
thread_local int t_comInits = 0;

// Flags of the link header.
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kIsUnicode = 0x80;
// Also the value required in the header's first field.
constexpr uint32_t kHeaderSize = 0x4C;

// Does no bounds check of its own; parseLink must first prove that four bytes are there.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

// A zero-terminated narrow string inside [at, end); false when unterminated.
bool cstringAt(const std::vector<uint8_t>& d, size_t at, size_t end, std::string& out) {
    // The search stops at end, so a string cannot run past the block it belongs to.
    for (size_t i = at; i < end; ++i)
        if (d[i] == 0) {
            out.assign(reinterpret_cast<const char*>(d.data() + at), i - at);
            return true;
        }
    return false;
}

// Parses a ".lnk" file's bytes into its target (a Windows path, maybe relative
// to the link's folder). Every offset is checked before it is read.
bool parseLink(const std::vector<uint8_t>& d, std::string& local, std::string& relative) {
    static const uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // Short input must be turned away before anything else, as le32 and memcmp would read beyond
    // it.
    if (d.size() < kHeaderSize || le32(d, 0) != kHeaderSize || std::memcmp(d.data() + 4, kClsid, 16) != 0)
        return false;
    const uint32_t flags = le32(d, 20);
    size_t at = kHeaderSize;
    if (flags & kHasIdList) {
        if (at + 2 > d.size())
            return false;
        // Skips the item-id list by its own length plus the two bytes that hold it: with a length
        // of 10, at goes from 76 to 88.
        at += 2 + size_t(le16(d, at));
        if (at > d.size())
            return false;
    }
    if (flags & kHasLinkInfo) {
        if (at + 28 > d.size())
            return false;
        const size_t size = le32(d, at);
        const size_t headerSize = le32(d, at + 4);
        // size is compared with the bytes left, not added to at, so a huge value cannot wrap round
        // the test. From here on at + size is known to lie within the data.
        if (size < 28 || size > d.size() - at || headerSize < 28 || headerSize > size)
            return false;
        const size_t end = at + size;
        if (le32(d, at + 8) & 1) {  // a volume and a local base path are present
            const size_t base = le32(d, at + 16), suffix = le32(d, at + 24);
            std::string b, s;
            // base and suffix are offsets from the start of this block. Both strings must be
            // terminated inside it, or the link is rejected.
            if (base >= size || suffix >= size || !cstringAt(d, at + base, end, b) ||
                !cstringAt(d, at + suffix, end, s))
                return false;
            // An empty suffix leaves the base as the full path; otherwise the suffix completes it.
            local = b + s;
        }
        at = end;
    }
    const bool unicode = flags & kIsUnicode;
    // The description comes before the relative path in the file, so it has to be measured and
    // skipped to find it. The strings after the relative path are not needed for the target and
    // are left unread.
    for (uint32_t bit : {kHasName, kHasRelativePath}) {
        if (!(flags & bit))
            continue;
        if (at + 2 > d.size())
            return false;
        const size_t chars = le16(d, at);
        // The stored count is in characters: 7 characters take 14 bytes with the Unicode flag and
        // 7 without it.
        const size_t bytes = chars * (unicode ? 2 : 1);
        at += 2;
        if (bytes > d.size() - at)
            return false;
        if (bit == kHasRelativePath) {
            std::string text;
            if (unicode) {
                std::u16string w(chars, u'\0');
                for (size_t i = 0; i < chars; ++i)
                    w[i] = char16_t(le16(d, at + 2 * i));
                // The first call only measures the UTF-8 length and the second fills the text. A
                // count of zero or a failed conversion leaves it empty.
                const int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), int(chars),
                                                  nullptr, 0, nullptr, nullptr);
                text.resize(size_t(n > 0 ? n : 0));
                if (n > 0)
                    WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(w.data()), int(chars), text.data(),
                                        n, nullptr, nullptr);
            } else {
                text.assign(reinterpret_cast<const char*>(d.data() + at), chars);
            }
            relative = text;
        }
        at += bytes;
    }
    // When both are found, Load prefers local. When neither is, the link is treated as unreadable.
    return !local.empty() || !relative.empty();
}

// Follows symbolic links, so the test is about what the path finally leads to. A path that cannot
// be mapped to the host counts as no regular file.
bool hostRegular(const std::string& windowsPath) {
    auto host = lh::win32::toHostPath(windowsPath.c_str());
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Load turns a link file into target_, and GetPath then reports it; target_ is the only state that
// passes between them. The object deletes itself when its last reference goes.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        // IUnknown could mean either base, so the cast names one, and asking for IUnknown through
        // either interface gives the same pointer.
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
        // The new count is copied first, because the object may be gone by the time it is
        // returned.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Load(LPCOLESTR fileName, DWORD) override {
        // Comes before the checks, so after a failed load GetPath answers S_FALSE instead of
        // giving the previous target.
        target_.clear();
        if (!fileName)
            return E_POINTER;
        const int n = WideCharToMultiByte(CP_UTF8, 0, fileName, -1, nullptr, 0, nullptr, nullptr);
        // The length is in UTF-8 bytes with the terminator included, so a name with accented
        // letters reaches the limit at fewer characters.
        if (n <= 0 || n > int(MAX_PATH))
            return E_INVALIDARG;
        std::string path(size_t(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, fileName, -1, path.data(), n, nullptr, nullptr);
        // Drops the terminator that the conversion wrote, so that the string's size matches its
        // text.
        path.resize(size_t(n - 1));
        auto full = lh::win32::fullWindowsPath(path.c_str());
        auto host = lh::win32::toHostPath(path.c_str());
        if (!full || !host)
            return E_FAIL;
        struct stat st;
        // Looks at the entry itself, so that symbolic links take the branch below and are not
        // parsed as link files.
        if (lstat(host->c_str(), &st) != 0)
            return E_FAIL;
        if (S_ISLNK(st.st_mode)) {
            // Gives the final file behind a chain of links, or null when it is missing. The result
            // is heap memory that is freed once it has been converted.
            char* real = realpath(host->c_str(), nullptr);
            if (!real)
                return E_FAIL;
            target_ = lh::win32::toWindowsPath(real);
            std::free(real);
            return S_OK;
        }
        // Checking the size here bounds the allocation below.
        if (!S_ISREG(st.st_mode) || st.st_size > off_t(kMaxShellLinkBytes))
            return E_FAIL;
        std::ifstream in(*host, std::ios::binary);
        std::vector<uint8_t> data(size_t(st.st_size));
        // A read that comes up short, for instance because the file was truncated meanwhile, fails
        // the load.
        if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
            return E_FAIL;
        std::string local, relative;
        if (!parseLink(data, local, relative))
            return E_FAIL;
        if (!local.empty()) {
            target_ = local;
        } else {
            // The relative path starts from the folder holding the link, so the result does not
            // depend on the current directory.
            const std::string folder = lh::win32::splitLastComponent(*full).first;
            auto joined = lh::win32::fullWindowsPath((folder + "\\" + relative).c_str());
            if (!joined)
                return E_FAIL;
            target_ = *joined;
        }
        return S_OK;
    }

    HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* findData, DWORD) override {
        if (!file || cch <= 0)
            return E_INVALIDARG;
        // Gives the caller an empty string on each path that returns before the copy.
        file[0] = 0;
        if (target_.empty())
            return S_FALSE;
        // The path must fit with its terminator, since it is copied whole or not at all. Only a
        // target that is an existing regular file is reported.
        if (target_.size() >= size_t(cch) || target_.size() >= MAX_PATH || !hostRegular(target_))
            return E_FAIL;
        WIN32_FILE_ATTRIBUTE_DATA info{};
        // Queried before the path is copied, so a failure here leaves file empty and findData
        // untouched.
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
            // The memset above supplies the terminator when the name fills all MAX_PATH - 1 bytes.
            std::strncpy(findData->cFileName, name.c_str(), MAX_PATH - 1);
        }
        return S_OK;
    }

private:
    // Begins at one for CoCreateInstance, which gives that reference up again.
    std::atomic<ULONG> refs_{1};
    std::string target_;
};

}  // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread returns S_OK and later ones S_FALSE. Both add to the count, so each
// needs its own CoUninitialize. The threading model is ignored.
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void WINAPI CoUninitialize(void) {
    // A surplus call does nothing; a negative count would make the next CoInitializeEx return
    // S_FALSE.
    if (t_comInits > 0)
        --t_comInits;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // out is already null by now, so a caller gets a null pointer with each of the errors below.
    if (t_comInits == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Exactly one class is known, and the context must include the in-process server flag; other
    // flags may be set beside it.
    if (!(clsid == CLSID_ShellLink) || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    auto* link = new ShellLink;
    // QueryInterface adds the caller's reference and Release removes the creator's. If the
    // interface is refused, the Release takes the last reference and destroys the object.
    const HRESULT hr = link->QueryInterface(riid, out);
    link->Release();
    return hr;
}

BOOL WINAPI LhIsRegularFileA(LPCSTR path) { return path && hostRegular(path) ? TRUE : FALSE; }

}  // extern "C"
