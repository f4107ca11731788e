// The scripted source manager, and the fuzz entry built on it.
#include "twain_fuzz.h"

#include "slide_show/TwainAcquire.h"
#include "TwainContext_p.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace twain_fuzz {

namespace {

// GHND zeroes the block, so the index fields not set here are 0. The two spare bytes leave room
// for one item even when the list is empty. The handle passes to whoever asked for the capability.
HGLOBAL enumeration(const std::vector<TW_UINT16>& items) {
    HGLOBAL h = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + items.size() * 2 + 2);
    auto* e = static_cast<TW_ENUMERATION*>(GlobalLock(h));
    e->ItemType = TWTY_UINT16;
    e->NumItems = TW_UINT32(items.size());
    if (!items.empty())
        std::memcpy(e->ItemList, items.data(), items.size() * 2);
    GlobalUnlock(h);
    return h;
}

// Like the enumeration, a fresh block that the asking side frees under the TWAIN rules.
HGLOBAL oneValue(TW_UINT16 type, TW_UINT32 item) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    *static_cast<TW_ONEVALUE*>(GlobalLock(h)) = {type, item};
    GlobalUnlock(h);
    return h;
}

// Answers the manager's identity calls: listing the sources, naming the default, and opening or
// closing one. The listing position is a static local, so resetFake does not rewind it and a
// listing has to start with MSG_GETFIRST. With two sources, MSG_GETFIRST gives index 0,
// MSG_GETNEXT gives 1 and the next MSG_GETNEXT ends the list.
TW_UINT16 identity(TW_UINT16 message, TW_IDENTITY* id) {
    FakeManager& f = fake();
    static int next = 0;
    if (message == MSG_GETFIRST)
        next = 0;
    if (message == MSG_GETFIRST || message == MSG_GETNEXT || message == MSG_GETDEFAULT) {
        const int index = message == MSG_GETDEFAULT ? 0 : next++;
        // Running out is the normal end of a listing, but a default that does not exist is a
        // failure.
        if (index >= f.sources)
            return message == MSG_GETDEFAULT ? TWRC_FAILURE : TWRC_ENDOFLIST;
        std::memset(id, 0, sizeof *id);
        id->Id = TW_UINT32(index + 1);
        std::snprintf(id->ProductName, sizeof id->ProductName, "Fake Source %d", index);
        std::snprintf(id->Version.Info, sizeof id->Version.Info, "fake:%d", index);
        return TWRC_SUCCESS;
    }
    if (message == MSG_OPENDS) {
        // One source can be open at a time. The identity passed in is not compared with the list:
        // any open succeeds as the source with Id 1.
        if (f.sourceOpen || f.sources == 0)
            return TWRC_FAILURE;
        f.sourceOpen = true;
        id->Id = 1;
        return TWRC_SUCCESS;
    }
    if (message == MSG_CLOSEDS) {
        // The source has to be disabled before it can be closed, so a caller that skips that step
        // gets a failure.
        if (!f.sourceOpen || f.enabled)
            return TWRC_FAILURE;
        f.sourceOpen = false;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

TW_UINT16 capability(TW_UINT16 message, TW_CAPABILITY* cap) {
    FakeManager& f = fake();
    // Null once the batch is used up; the pixel flavour and unit queries then fail, while the two
    // lists can still be read.
    const FakeImage* image = f.current < f.batch.size() ? &f.batch[f.current] : nullptr;
    if (message == MSG_SET) {
        // Other settings are accepted without being stored, so the caller's setup carries on.
        if (cap->Cap != ICAP_XFERMECH) {
            return TWRC_SUCCESS;
        }
        const auto* v = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
        const TW_UINT16 wanted = TW_UINT16(v->Item);
        GlobalUnlock(cap->hContainer);
        // A transfer mechanism is accepted only if it is in the offered list, so shortening that
        // list makes the caller's choice fail.
        if (std::find(f.mechanisms.begin(), f.mechanisms.end(), wanted) == f.mechanisms.end())
            return TWRC_FAILURE;
        f.mechanism = wanted;
        return TWRC_SUCCESS;
    }
    HGLOBAL h = nullptr;
    if (message == MSG_GET && cap->Cap == ICAP_XFERMECH)
        h = enumeration(f.mechanisms);
    else if (message == MSG_GET && cap->Cap == ICAP_IMAGEFILEFORMAT)
        h = enumeration(f.fileFormats);
    else if (message == MSG_GETCURRENT && cap->Cap == ICAP_PIXELFLAVOR && image)
        h = oneValue(TWTY_UINT16, image->flavor);
    else if (message == MSG_GETCURRENT && cap->Cap == ICAP_UNITS && image && image->unitsKnown)
        h = oneValue(TWTY_UINT16, image->units);
    // Anything without a scripted answer, including units marked unknown, fails and leaves the
    // caller's container untouched.
    if (!h)
        return TWRC_FAILURE;
    // Follows from the branches above: MSG_GET builds enumerations, and MSG_GETCURRENT builds
    // single values.
    cap->ConType = message == MSG_GET ? TWON_ENUMERATION : TWON_ONEVALUE;
    cap->hContainer = h;
    return TWRC_SUCCESS;
}

// Writes what the image's next strip claims, never more than the buffer holds.
TW_UINT16 memoryStrip(TW_IMAGEMEMXFER* xfer) {
    FakeManager& f = fake();
    ++f.memoryCalls;
    if (f.current >= f.batch.size())
        return TWRC_FAILURE;
    FakeImage& image = f.batch[f.current];
    TW_UINT32 claimed = 0;
    TW_UINT16 code = TWRC_SUCCESS;
    // With no strips listed, the size comes from the image information, and negative fields count
    // as 0. An image 10 pixels wide at 24 bits has rows of (240 + 31) / 32 * 4 = 32 bytes, so 5
    // rows make 160. A buffer of 100 bytes then gets 100 with TWRC_SUCCESS and 60 with lastCode.
    if (image.strips.empty()) {
        const uint64_t row = (uint64_t(std::max<int>(image.info.BitsPerPixel, 0)) *
                                  uint64_t(std::max<int>(image.info.ImageWidth, 0)) + 31) / 32 * 4;
        const uint64_t total = row * uint64_t(std::max<int>(image.info.ImageLength, 0));
        // The inner minimum keeps the subtraction from wrapping below zero.
        claimed = TW_UINT32(std::min<uint64_t>(xfer->Memory.Length, total - std::min(total, f.sent)));
        code = f.sent + claimed >= total ? image.lastCode : TWRC_SUCCESS;
    } else {
        if (f.strip >= image.strips.size())
            return TWRC_FAILURE;
        // A listed claim is taken as it stands, even when it is larger than the buffer.
        claimed = image.strips[f.strip];
        code = f.strip + 1 == image.strips.size() ? image.lastCode : TWRC_SUCCESS;
    }
    ++f.strip;
    auto* out = static_cast<uint8_t*>(xfer->Memory.TheMem);
    // Splits what is written from what is reported. A claim of 5000 for a buffer of 4096 fills
    // 4096 bytes, yet BytesWritten still says 5000, and the receiver has to cope with that.
    const uint64_t real = std::min<uint64_t>(claimed, xfer->Memory.Length);
    for (uint64_t i = 0; out && i < real; ++i) {
        const uint64_t at = f.sent + i;
        out[i] = at < image.pixels.size() ? image.pixels[size_t(at)] : 0x5A;
    }
    // Advances by the bytes that fitted, not by the claim, so the next strip goes on at the right
    // pixel.
    f.sent += real;
    xfer->BytesWritten = claimed;
    xfer->Compression = TWCP_NONE;
    return code;
}

// Handles calls addressed to the source. Control calls work without a current image, apart from
// the memory setup, whereas image calls need one. The state flags enforce the order open, enable,
// transfer, disable, close.
TW_UINT16 source(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    FakeManager& f = fake();
    if (!f.sourceOpen)
        return TWRC_FAILURE;
    FakeImage* image = f.current < f.batch.size() ? &f.batch[f.current] : nullptr;
    if (group == DG_CONTROL) {
        switch (argument) {
        case DAT_USERINTERFACE: {
            auto* ui = static_cast<TW_USERINTERFACE*>(data);
            if (message == MSG_ENABLEDS && !f.enabled) {
                f.enabled = true;
                f.shownUI = ui->ShowUI;
                return TWRC_SUCCESS;
            }
            if (message == MSG_DISABLEDS && f.enabled) {
                f.enabled = false;
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        case DAT_CAPABILITY: return capability(message, static_cast<TW_CAPABILITY*>(data));
        case DAT_EVENT: {
            auto* event = static_cast<TW_EVENT*>(data);
            const auto* msg = static_cast<const MSG*>(event->pEvent);
            // Cleared first, so a message that is not the source's own leaves no stale event
            // behind.
            event->TWMessage = MSG_NULL;
            if (!msg || msg->message != fakeEventMessage())
                return TWRC_NOTDSEVENT;
            event->TWMessage = TW_UINT16(msg->wParam);
            return TWRC_DSEVENT;
        }
        case DAT_PENDINGXFERS: {
            if (message != MSG_ENDXFER)
                return TWRC_FAILURE;
            ++f.endTransfers;
            // Ends the current image and answers how many remain: in a batch of 3 the calls give
            // 2, 1 and 0, and a further call still gives 0. The strip and byte positions go back
            // to 0, or the next image would start partway through its data.
            if (f.current < f.batch.size())
                ++f.current;
            f.strip = 0;
            f.sent = 0;
            *static_cast<TW_PENDINGXFERS*>(data) = {TW_UINT16(f.batch.size() - f.current), 0};
            return TWRC_SUCCESS;
        }
        case DAT_SETUPMEMXFER:
            // One size serves as minimum, maximum and preferred, leaving the caller no other size
            // to choose.
            if (!image || image->preferred == 0)
                return TWRC_FAILURE;
            *static_cast<TW_SETUPMEMXFER*>(data) = {image->preferred, image->preferred, image->preferred};
            return TWRC_SUCCESS;
        case DAT_SETUPFILEXFER:
            // Kept for the file transfer, which writes to this name, so the setup has to come
            // first.
            f.fileName = static_cast<TW_SETUPFILEXFER*>(data)->FileName;
            return TWRC_SUCCESS;
        default: return TWRC_FAILURE;
        }
    }
    if (group != DG_IMAGE || !image)
        return TWRC_FAILURE;
    switch (argument) {
    case DAT_IMAGEINFO: *static_cast<TW_IMAGEINFO*>(data) = image->info; return TWRC_SUCCESS;
    case DAT_IMAGEMEMXFER: return memoryStrip(static_cast<TW_IMAGEMEMXFER*>(data));
    case DAT_PALETTE8:
        if (!image->hasPalette)
            return TWRC_FAILURE;
        *static_cast<TW_PALETTE8*>(data) = image->palette;
        return TWRC_SUCCESS;
    case DAT_IMAGENATIVEXFER: {
        if (image->nativeCode == TWRC_XFERDONE) {
            // A one-pixel picture: the header and a single row, whose 3 bytes at 24 bits are
            // padded to 4. The receiver takes over the handle, which is set only when the scripted
            // code is TWRC_XFERDONE.
            HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 4);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            *h = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 4, 0, 0, 0, 0};
            GlobalUnlock(dib);
            *static_cast<TW_HANDLE*>(data) = dib;
        }
        return image->nativeCode;
    }
    case DAT_IMAGEFILEXFER: {
        if (image->fileCode != TWRC_XFERDONE)
            return image->fileCode;
        HANDLE file = CreateFileA(f.fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return TWRC_FAILURE;
        DWORD done = 0;
        WriteFile(file, "\xFF\xD8\xFF\xD9", 4, &done, nullptr);
        CloseHandle(file);
        f.filesWritten.push_back(f.fileName);
        return TWRC_XFERDONE;
    }
    default: return TWRC_FAILURE;
    }
}

}  // namespace

// A single manager serves the whole process. The entry function has no context argument, so its
// handlers reach their state through this.
FakeManager& fake() {
    static FakeManager f;
    return f;
}

// Assigns into the same object, so references obtained from fake() earlier stay valid and see the
// defaults.
void resetFake() { fake() = FakeManager{}; }

UINT fakeEventMessage() {
    static const UINT m = RegisterWindowMessageA("FakeTwainSourceEvent");
    return m;
}

// Stands in for the manager's entry point. A call with a destination goes to the source, one
// without is for the manager itself, and one without an origin fails.
TW_UINT16 fakeEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                    TW_UINT16 message, TW_MEMREF data) {
    FakeManager& f = fake();
    if (!origin)
        return TWRC_FAILURE;
    if (destination)
        return f.managerOpen ? source(group, argument, message, data) : TWRC_FAILURE;
    if (argument == DAT_PARENT) {
        if (message == MSG_OPENDSM && !f.managerOpen) {
            f.managerOpen = true;
            return TWRC_SUCCESS;
        }
        // The manager closes only after the source has, which completes the order: disable, close
        // source, close manager.
        if (message == MSG_CLOSEDSM && f.managerOpen && !f.sourceOpen) {
            f.managerOpen = false;
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    if (argument == DAT_IDENTITY && f.managerOpen && data)
        return identity(message, static_cast<TW_IDENTITY*>(data));
    return TWRC_FAILURE;
}

FakeImage patternImage(int width, int height, int bitsPerPixel, TW_INT16 pixelType) {
    FakeImage image;
    image.info.XResolution = {100, 0};
    image.info.YResolution = {100, 0};
    image.info.ImageWidth = width;
    image.info.ImageLength = height;
    image.info.BitsPerPixel = TW_INT16(bitsPerPixel);
    image.info.PixelType = pixelType;
    // Rows are rounded up to 4 bytes. A width of 0 gives a row of 0 but also no pixels, so the
    // division in the loop is not reached.
    const size_t row = (size_t(width) * size_t(bitsPerPixel) + 31) / 32 * 4;
    image.pixels.resize(row * size_t(height));
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 7 + i / row);
    return image;
}

namespace {

// Reads the input from the front; past its end every value is 0.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    // Little-endian, for at most 4 bytes: 0x34 then 0x12 gives 0x1234. Short input therefore still
    // describes a complete batch, with zeros for the rest.
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
    bool done() const { return at >= size; }
};

}  // namespace

// Builds one to three images from the input and runs an acquisition over them. The order of the
// reads is the input format, so moving, adding or removing one changes what every saved seed
// means.
int fuzzMemoryTransfer(const uint8_t* data, size_t size) {
    Reader in{data, size};
    resetFake();
    FakeManager& f = fake();
    const int multiScan = int(in.take(1) % 3);
    const int images = 1 + int(in.take(1) % 3);
    for (int n = 0; n < images; ++n) {
        FakeImage image;
        // Sizes mostly small, now and then one past what any bitmap takes
        // (sizes between would only spend the fuzzer's memory).
        static const TW_INT32 kOutsize[] = {0, -1, 32769, 65536, 0x7FFFFFFF, INT32_MIN, 32768};
        // A first byte below 240 takes the side from the next byte, 0 to 255. Otherwise it picks
        // from the table: 240 % 7 is 2, which gives 32769.
        auto side = [&in] {
            const uint32_t pick = in.take(1);
            return pick < 240 ? TW_INT32(in.take(1)) : kOutsize[pick % 7];
        };
        image.info.ImageWidth = side();
        image.info.ImageLength = side();
        // Either any 16-bit value, negative ones included, or a power of two from 1 to 32.
        image.info.BitsPerPixel = TW_INT16(in.take(1) % 2 ? int16_t(in.take(2)) : int16_t(1 << (in.take(1) % 6)));
        image.info.PixelType = TW_INT16(in.take(1) % 5);
        // Braces evaluate their values from left to right, which keeps the order of these reads
        // fixed; function arguments would not promise that.
        image.info.XResolution = {TW_INT16(in.take(2)), TW_UINT16(in.take(2))};
        image.info.YResolution = image.info.XResolution;
        // The first form can yield 0, which makes the source refuse the memory setup; the second
        // gives 1 to 65536.
        image.preferred = in.take(1) % 2 ? in.take(4) % (1u << 20) : 1 + in.take(2);
        image.lastCode = TW_UINT16(in.take(1) % 8);
        image.flavor = TW_UINT16(in.take(1) % 2);
        image.unitsKnown = in.take(1) & 1;
        image.units = TW_UINT16(in.take(1) % 3);
        image.hasPalette = in.take(1) & 1;
        image.palette.NumColors = TW_UINT16(in.take(2));
        // The whole table is read whatever NumColors says, so the fields after it do not shift
        // with that count.
        for (auto& c : image.palette.Colors)
            c = {0, uint8_t(in.take(1)), uint8_t(in.take(1)), uint8_t(in.take(1))};
        // With 0 strips the source works out the strips from the image size instead. No pixels are
        // set, so the data sent is filler.
        const int strips = int(in.take(1) % 6);
        for (int s = 0; s < strips; ++s)
            image.strips.push_back(in.take(1) % 2 ? in.take(4) : in.take(2));
        f.batch.push_back(std::move(image));
    }
    UseTwainEntry(&fakeEntry);
    SetTwainDefaultIdentity(0, nullptr);
    SetTwainScanSettings(TwainScanSettings{});
    SetTwainScanOptions(1, multiScan);
    // The name must match the one the identity call builds for index 0. There is no message loop
    // here, so the ready event is handed over directly once the acquisition has started.
    if (TwainAcquire(nullptr, "Fake Source 0", 0) == 1) {
        MSG ready{nullptr, fakeEventMessage(), MSG_XFERREADY, 0, 0, {}};
        TwainProcessMessage(&ready, nullptr);
    }
    // Closed while the fake is still installed, so calls made during shutdown reach it.
    CloseTwainAcquisition();
    UseTwainEntry(nullptr);
    return 0;
}

}  // namespace twain_fuzz
