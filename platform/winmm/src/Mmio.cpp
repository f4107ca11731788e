// Multimedia file I/O for writing RIFF files: a buffered file opened through
// the layer's files, chunk headers written where the file stands and their
// sizes mended when the chunk is left.
#include "winmm/winmm.h"

#include "win32/file.h"

#include "handles_p.h"

#include <cstring>
#include <vector>

namespace {

using lh::win32::HandleKind;
using lh::win32::handles;

// With MMIO_ALLOCBUF and no size of the caller's, the buffer is this long.
constexpr size_t kDefaultBuffer = 8192;

// A forward writer with an optional buffer in front of the file. position_ counts the bytes
// accepted, so it runs ahead of the file while bytes wait in buffer_. A failure is sticky: once
// failed_ is set, write, flush and patch refuse, and finish reports it.
class MmioFile : public lh::win32::HandleObject {
public:
    MmioFile(HANDLE file, size_t buffer) : HandleObject(HandleKind::Other), file_(file) {
        buffer_.reserve(buffer);
        capacity_ = buffer;
    }
    ~MmioFile() override {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    bool write(const void* data, size_t n) {
        if (failed_)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Capacity 0 means unbuffered: the bytes go straight to the file, and position_ moves on
        // once that write has succeeded.
        if (capacity_ == 0)
            return rawWrite(bytes, n) && (position_ += n, true);
        // The buffer is flushed as soon as it is full, so there is room at the top of the loop.
        // With a capacity of 8192 and 8000 bytes held, 500 new bytes go in as 192, a flush, and
        // then 308.
        while (n > 0) {
            size_t take = std::min(n, capacity_ - buffer_.size());
            buffer_.insert(buffer_.end(), bytes, bytes + take);
            bytes += take;
            n -= take;
            position_ += take;
            if (buffer_.size() == capacity_ && !flush())
                return false;
        }
        return true;
    }

    // Writes a 32-bit value at an earlier offset, keeping the current position.
    bool patch(DWORD offset, DWORD value) {
        // The bytes to be mended may still lie in the buffer, and the later seek back to position_
        // fits only when the file holds everything accepted so far.
        if (!flush())
            return false;
        // RIFF sizes are little-endian whatever the host: 0x124 is laid out as 24 01 00 00.
        uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        if (SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !rawWrite(b, 4) ||
            SetFilePointer(file_, static_cast<LONG>(position_), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return fail();
        return true;
    }

    bool flush() {
        if (failed_)
            return false;
        if (!buffer_.empty() && !rawWrite(buffer_.data(), buffer_.size()))
            return false;
        buffer_.clear();
        return true;
    }

    // Closes the file; false when what was buffered could not be written.
    bool finish() {
        bool ok = flush();
        if (file_ != INVALID_HANDLE_VALUE && !CloseHandle(file_))
            ok = false;
        // Forgetting the handle keeps the destructor from closing it a second time.
        file_ = INVALID_HANDLE_VALUE;
        return ok;
    }

    DWORD position() const { return static_cast<DWORD>(position_); }
    bool failed() const { return failed_; }

private:
    bool rawWrite(const uint8_t* data, size_t n) {
        DWORD written = 0;
        // A short write counts as a failure too, since the offsets kept here would no longer match
        // the file.
        if (!WriteFile(file_, data, static_cast<DWORD>(n), &written, nullptr) || written != n)
            return fail();
        return true;
    }
    bool fail() {
        failed_ = true;
        return false;
    }

    HANDLE file_;
    std::vector<uint8_t> buffer_;
    size_t capacity_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// HandleKind::Other is shared with other objects such as wave devices, so the cast sorts those out
// and answers null for them.
std::shared_ptr<MmioFile> mmioFile(HMMIO h) {
    return std::dynamic_pointer_cast<MmioFile>(handles().lookup(reinterpret_cast<HANDLE>(h), HandleKind::Other));
}

bool put32(MmioFile& f, DWORD v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return f.write(b, 4);
}

}  // namespace

extern "C" {

HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
    auto answer = [&](UINT error) -> HMMIO {
        if (info)
            info->wErrorRet = error;
        return nullptr;
    };
    if (!fileName || !*fileName)
        return answer(MMIOERR_CANNOTOPEN);
    // Only writing is offered: reading and read-write opens are refused.
    if ((flags & 0x3) != MMIO_WRITE)
        return answer(MMIOERR_CANNOTOPEN);
    // Without MMIO_CREATE the file must exist already; it is not truncated, and writing begins at
    // its start.
    HANDLE file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return answer(GetLastError() == ERROR_FILE_NOT_FOUND ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
    size_t buffer = 0;
    if (flags & MMIO_ALLOCBUF)
        buffer = info && info->cchBuffer > 0 ? static_cast<size_t>(info->cchBuffer) : kDefaultBuffer;
    // From here the object owns the file, so a failed insert closes it when the last reference
    // goes.
    auto object = std::make_shared<MmioFile>(file, buffer);
    HANDLE h = handles().insert(object);
    if (!h)
        return answer(MMIOERR_OUTOFMEMORY);
    if (info) {
        info->wErrorRet = 0;
        info->hmmio = reinterpret_cast<HMMIO>(h);
    }
    return reinterpret_cast<HMMIO>(h);
}

LONG WINAPI mmioWrite(HMMIO h, const char* data, LONG count) {
    auto f = mmioFile(h);
    // A count of 0 is accepted even with null data and answers 0, while -1 stands for failure.
    if (!f || count < 0 || (count > 0 && !data))
        return -1;
    return f->write(data, static_cast<size_t>(count)) ? count : -1;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO h, LPMMCKINFO chunk, UINT flags) {
    auto f = mmioFile(h);
    if (!f)
        return MMSYSERR_INVALHANDLE;
    if (!chunk)
        return MMSYSERR_INVALPARAM;
    bool group = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
    if (flags & MMIO_CREATERIFF)
        chunk->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        chunk->ckid = FOURCC_LIST;
    DWORD start = f->position();
    // The caller's cksize is written as a first guess; mmioAscend puts the real size in its place.
    if (!put32(*f, chunk->ckid) || !put32(*f, chunk->cksize))
        return MMIOERR_CANNOTWRITE;
    // The data begins after the id and the size, 4 bytes each. For RIFF and LIST the form type
    // written next counts as data: a RIFF chunk at 0 has its data at 8 and its first inner chunk
    // at 12.
    chunk->dwDataOffset = start + 8;
    if (group && !put32(*f, chunk->fccType))
        return MMIOERR_CANNOTWRITE;
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioAscend(HMMIO h, LPMMCKINFO chunk, UINT) {
    auto f = mmioFile(h);
    if (!f)
        return MMSYSERR_INVALHANDLE;
    // The size field is found 4 bytes before the data, so an offset below 8 cannot have come from
    // mmioCreateChunk.
    if (!chunk || f->position() < chunk->dwDataOffset || chunk->dwDataOffset < 8)
        return MMSYSERR_INVALPARAM;
    if (!(chunk->dwFlags & MMIO_DIRTY))
        return MMSYSERR_NOERROR;
    DWORD size = f->position() - chunk->dwDataOffset;
    if (size != chunk->cksize) {
        if (!f->patch(chunk->dwDataOffset - 4, size))
            return MMIOERR_CANNOTWRITE;
        chunk->cksize = size;
    }
    // Chunks start on even offsets. With data from 20 to 25 the size stored at 16 is 5, and the
    // pad byte moves the position to 26; it is missing from this size but counts in that of the
    // enclosing chunk.
    if (size & 1) {
        const char pad = 0;
        if (!f->write(&pad, 1))
            return MMIOERR_CANNOTWRITE;
    }
    // A second ascend on the same chunk then changes nothing and adds no further pad byte.
    chunk->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioClose(HMMIO h, UINT) {
    auto f = std::dynamic_pointer_cast<MmioFile>(handles().lookup(reinterpret_cast<HANDLE>(h), HandleKind::Other));
    if (!f)
        return MMSYSERR_INVALHANDLE;
    // The handle goes first so that later calls cannot find the file; f keeps the object alive for
    // finish.
    handles().remove(reinterpret_cast<HANDLE>(h), HandleKind::Other);
    return f->finish() ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

}  // extern "C"
