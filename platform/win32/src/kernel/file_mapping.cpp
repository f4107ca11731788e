// File mappings: CreateFileMappingA over an open file (or fresh shared memory),
// views by mmap. A view stays valid after its mapping handle is closed, until
// UnmapViewOfFile, as on Windows.
#include "file_p.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

// Views are placed at multiples of this, as on Windows.
constexpr uint64_t kAllocationGranularity = 65536;

// The files that have a mapping object, counted by mapping.
struct MappedFiles {
    std::mutex mutex;
    // Keyed by device and inode, so mappings made through different handles or hard links add up.
    // An entry is erased when its count reaches zero, which lets fileIsMapped test for presence
    // alone.
    std::map<std::pair<dev_t, ino_t>, int> files;
};

MappedFiles& mappedFiles() {
    // Allocated once and never freed, so it is still usable by a MappingObject destroyed during
    // process exit.
    static MappedFiles* m = new MappedFiles;
    return *m;
}

// Owns its descriptor and closes it on destruction. Size and protection are fixed at creation and
// bound what MapViewOfFile will grant.
class MappingObject : public HandleObject {
public:
    MappingObject(int fd, uint64_t size, DWORD protect)
        : HandleObject(HandleKind::FileMapping), fd_(fd), size_(size), protect_(protect) {
        struct stat st;
        // If this fails, file_ stays empty and the destructor leaves the counts alone, so each
        // increment has exactly one decrement.
        if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            file_ = {st.st_dev, st.st_ino};
            auto& m = mappedFiles();
            std::lock_guard lock(m.mutex);
            ++m.files[*file_];
        }
    }
    ~MappingObject() override {
        if (file_) {
            auto& m = mappedFiles();
            std::lock_guard lock(m.mutex);
            if (--m.files[*file_] <= 0)
                m.files.erase(*file_);
        }
        close(fd_);
    }
    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    DWORD protect() const { return protect_; }

private:
    int fd_;
    uint64_t size_;
    DWORD protect_;
    std::optional<std::pair<dev_t, ino_t>> file_;
};

struct ViewTable {
    std::mutex mutex;
    // Unmapping receives only an address, so the length munmap needs is kept here. The map is
    // ordered because FlushViewOfFile searches for the view around an address.
    std::map<uintptr_t, std::size_t> views;  // address -> length
};

ViewTable& viewTable() {
    static ViewTable* t = new ViewTable;
    return *t;
}

HANDLE failMapping(DWORD error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

// Answers from live mapping objects; the view table is not consulted.
bool fileIsMapped(const FileIdentity& id) {
    auto& m = mappedFiles();
    std::lock_guard lock(m.mutex);
    return m.files.count({id.dev, id.ino}) != 0;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCSTR lpName) {
    if (lpName)
        return failMapping(ERROR_NOT_SUPPORTED);
    // The low byte holds the page protection; higher bits such as the SEC_ flags are ignored.
    DWORD protect = flProtect & 0xFF;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY)
        return failMapping(ERROR_INVALID_PARAMETER);
    uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    int fd;
    if (hFile == INVALID_HANDLE_VALUE) {
        // Memory of its own, zero-filled, shared by every view of the mapping.
        if (size == 0)
            return failMapping(ERROR_INVALID_PARAMETER);
        fd = memfd_create("lh-mapping", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            // errno is read before close, which may change it.
            DWORD e = errorFromErrno(errno);
            if (fd >= 0)
                close(fd);
            return failMapping(e);
        }
    } else {
        auto file = handleObject<FileObject>(hFile, HandleKind::File);
        if (!file || file->isDirectory())
            return failMapping(ERROR_INVALID_HANDLE);
        // Read access is required for every protection because each view is mapped with PROT_READ.
        if (!file->canRead() || (protect == PAGE_READWRITE && !file->canWrite()))
            return failMapping(ERROR_ACCESS_DENIED);
        struct stat st;
        if (fstat(file->fd(), &st) != 0)
            return failMapping(errorFromErrno(errno));
        uint64_t fileSize = static_cast<uint64_t>(st.st_size);
        if (size == 0) {
            // mmap refuses a zero length, so an empty file cannot be mapped at its own size.
            if (fileSize == 0)
                return failMapping(ERROR_FILE_INVALID);
            size = fileSize;
        } else if (size > fileSize) {
            // A larger writable mapping grows the file; a read-only one cannot.
            if (protect != PAGE_READWRITE)
                return failMapping(ERROR_NOT_ENOUGH_MEMORY);
            if (ftruncate(file->fd(), static_cast<off_t>(size)) != 0)
                return failMapping(errorFromErrno(errno));
        }
        // The duplicate lets the mapping outlive the caller's file handle.
        fd = dup(file->fd());
        if (fd < 0)
            return failMapping(errorFromErrno(errno));
    }
    // From here the object owns fd, so when no handle can be given out its destructor closes the
    // descriptor.
    auto mapping = std::make_shared<MappingObject>(fd, size, protect);
    HANDLE h = handles().insert(mapping);
    if (!h)
        return failMapping(ERROR_TOO_MANY_OPEN_FILES);
    SetLastError(ERROR_SUCCESS);
    return h;
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    auto mapping = handleObject<MappingObject>(hFileMappingObject, HandleKind::FileMapping);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // Offset 65536 passes but 4096 is refused, even where mmap itself would take it.
    if (offset % kAllocationGranularity) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    bool write = dwDesiredAccess & FILE_MAP_WRITE;
    // FILE_MAP_ALL_ACCESS holds both bits; write wins, so such a view is shared and not a private
    // copy.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !write;
    if (write && mapping->protect() != PAGE_READWRITE) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The offset is tested first so that the subtraction cannot wrap around.
    if (offset >= mapping->size() || dwNumberOfBytesToMap > mapping->size() - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero means the rest of the mapping: size 100000 with offset 65536 gives 34464 bytes.
    std::size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<std::size_t>(mapping->size() - offset);
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    // Private pages keep writes away from the file, and let a copy view be writable even when the
    // descriptor is open for reading only.
    int flags = (copy || mapping->protect() == PAGE_WRITECOPY) ? MAP_PRIVATE : MAP_SHARED;
    void* p = mmap(nullptr, length, prot, flags, mapping->fd(), static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(errorFromErrno(errno));
        return nullptr;
    }
    auto& t = viewTable();
    std::lock_guard lock(t.mutex);
    t.views[reinterpret_cast<uintptr_t>(p)] = length;
    SetLastError(ERROR_SUCCESS);
    return p;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    auto& t = viewTable();
    // The lock covers both munmap and erase. Otherwise another thread could map a new view at the
    // freed address and have its entry erased here.
    std::lock_guard lock(t.mutex);
    // Only the exact start of a view is accepted, unlike in FlushViewOfFile.
    auto it = t.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == t.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    munmap(const_cast<void*>(lpBaseAddress), it->second);
    t.views.erase(it);
    return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
    auto& t = viewTable();
    std::lock_guard lock(t.mutex);
    // The address may lie anywhere inside a view.
    auto addr = reinterpret_cast<uintptr_t>(lpBaseAddress);
    // upper_bound finds the first view starting after addr, so the one before it is the only
    // candidate; the check against its end then rules out gaps between views.
    auto it = t.views.upper_bound(addr);
    if (it == t.views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    if (addr >= it->first + it->second) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // msync needs a page-aligned start. With 4096-byte pages, address 0x12345 is rounded down to
    // 0x12000, and a request for 0x100 bytes syncs 0x445 from there. Views start on a page
    // boundary, so rounding never leaves the view.
    uintptr_t page = addr & ~static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
    std::size_t end = dwNumberOfBytesToFlush ? addr + dwNumberOfBytesToFlush : it->first + it->second;
    if (end > it->first + it->second)
        end = it->first + it->second;
    if (msync(reinterpret_cast<void*>(page), end - page, MS_SYNC) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
