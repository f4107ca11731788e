// The data source's triplets over a SANE device.
#include "DataSource.h"

#include "ExifJpeg.h"
#include "paths_p.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace lhtwain {

namespace {

// Carries one scan from a request to a delivered picture, with state_ guarding which calls are
// accepted. Capabilities are set while the source is open; enabling it then shows the dialog or
// starts a scan at once. The worker stores the picture under imageLock_ and only posts a message,
// and processEvent, called from the application's message loop, moves the state to XferReady. One
// of the three transfers then delivers the picture, and ending it through pending drops the
// picture and returns to Enabled. Failures return TWRC_FAILURE and put the reason in condition,
// which successful calls leave untouched.
constexpr int kMinResolution = 1, kMaxResolution = 9600;
// Memory transfers: the buffer a source prefers, at least one row.
constexpr TW_UINT32 kPreferredBuffer = 64 * 1024;
constexpr double kInchesPerMetre = 39.37;

// Registering the same string gives the same number for the whole session, so one lookup is
// enough. The result is 0 if registration fails, which processEvent checks for.
UINT eventMessage() {
    static const UINT m = RegisterWindowMessageA("LhTwainSourceEvent");
    return m;
}

template <class T>
HGLOBAL container(const T& value, size_t extra = 0) {
    // GHND makes the block movable and zero-filled, so the handle is not an address: it has to be
    // locked for the copy and unlocked before it is handed over.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(T) + extra);
    if (!h)
        return nullptr;
    std::memcpy(GlobalLock(h), &value, sizeof(T));
    GlobalUnlock(h);
    return h;
}

HGLOBAL oneValue(TW_UINT16 type, TW_UINT32 item) { return container(TW_ONEVALUE{type, item}); }

// An enumeration of 16-bit items.
HGLOBAL enumeration(TW_UINT16 type, const std::vector<TW_UINT16>& items, TW_UINT32 current, TW_UINT32 byDefault) {
    // Counts from the offset of ItemList because the record already declares one byte of it. Three
    // items need 14 + 6 = 20 bytes.
    const size_t bytes = offsetof(TW_ENUMERATION, ItemList) + items.size() * 2;
    HGLOBAL h = GlobalAlloc(GHND, bytes);
    if (!h)
        return nullptr;
    auto* e = static_cast<TW_ENUMERATION*>(GlobalLock(h));
    e->ItemType = type;
    e->NumItems = TW_UINT32(items.size());
    e->CurrentIndex = current;
    e->DefaultIndex = byDefault;
    std::memcpy(e->ItemList, items.data(), items.size() * 2);
    GlobalUnlock(h);
    return h;
}

// Puts the whole number in the low 16 bits, where TW_FIX32 has Whole on a little-endian machine,
// and leaves Frac zero: 300 becomes 0x0000012C.
TW_UINT32 fix32(int whole) { return TW_UINT32(uint16_t(int16_t(whole))); }

// Rounds to the nearest whole number, with halves going up: Whole 299 and Frac 0x8000 give 300,
// while Frac 0x7FFF gives 299.
int fromFix32(TW_UINT32 item) {
    TW_FIX32 f;
    std::memcpy(&f, &item, sizeof f);
    return f.Whole + (f.Frac >= 0x8000 ? 1 : 0);
}

// The value of a one-value container by its item type; false for anything else.
bool readOneValue(const TW_CAPABILITY& cap, TW_UINT16& type, TW_UINT32& item) {
    // The size check comes before the lock so that a block too small for the record is never read.
    if (cap.ConType != TWON_ONEVALUE || !cap.hContainer || GlobalSize(cap.hContainer) < sizeof(TW_ONEVALUE))
        return false;
    const auto* v = static_cast<const TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    type = v->ItemType;
    item = v->Item;
    GlobalUnlock(cap.hContainer);
    // Only the low bits count for narrow types, so the rest is replaced before callers compare the
    // full 32 bits. As TWTY_UINT16, 0xABCD0002 becomes 2; as TWTY_INT8, 0xFF becomes -1. 32-bit
    // and TWTY_FIX32 items pass through unchanged.
    switch (type) {
    case TWTY_INT8: item = TW_UINT32(int32_t(int8_t(item))); break;
    case TWTY_UINT8: item &= 0xFF; break;
    case TWTY_INT16: item = TW_UINT32(int32_t(int16_t(item))); break;
    case TWTY_UINT16:
    case TWTY_BOOL: item &= 0xFFFF; break;
    default: break;
    }
    return true;
}

TW_INT16 pixelType(ScanMode m) { return m == ScanMode::Colour ? TWPT_RGB : m == ScanMode::Grey ? TWPT_GRAY : TWPT_BW; }

}  // namespace

// Built on first use and shared by the whole process, so state survives between calls and a second
// source cannot be open beside it.
DataSource& dataSource() {
    static DataSource s;
    return s;
}

// The device is opened first, so a refusal leaves the previous identity, settings and state as
// they were. Success resets the scan settings and the transfer mechanism, but the file name set
// for an earlier session stays.
bool DataSource::open(const DeviceInfo& device, const TW_IDENTITY& identity, HWND parent) {
    if (!scanner_.open(device.saneName))
        return false;
    device_ = device;
    identity_ = identity;
    parent_ = parent;
    // Remembered so that post can reach the opening thread's message queue when there is no usable
    // window.
    uiThread_ = GetCurrentThreadId();
    eventMessage_ = eventMessage();
    state_ = Open;
    settings_ = ScanSettings{};
    mechanism_ = TWSX_NATIVE;
    std::lock_guard g(imageLock_);
    image_.reset();
    return true;
}

TW_UINT16 DataSource::close(TW_UINT16& condition) {
    // An enabled source has to be disabled first, because disable is what waits for the scan
    // worker to finish.
    if (state_ != Open) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    scanner_.close();
    std::lock_guard g(imageLock_);
    image_.reset();
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::call(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data,
                           TW_UINT16& condition) {
    // The handlers use data without checking it again, so null is stopped here. File transfer is
    // exempt because it takes its target from fileName_ and never looks at data.
    if (!data && argument != DAT_IMAGEFILEXFER) {
        condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    if (group == DG_CONTROL) {
        switch (argument) {
        case DAT_USERINTERFACE: return userInterface(message, static_cast<TW_USERINTERFACE*>(data), condition);
        case DAT_CAPABILITY: return capability(message, static_cast<TW_CAPABILITY*>(data), condition);
        case DAT_EVENT:
            if (message == MSG_PROCESSEVENT)
                return processEvent(static_cast<TW_EVENT*>(data));
            break;
        case DAT_PENDINGXFERS: return pending(message, static_cast<TW_PENDINGXFERS*>(data), condition);
        case DAT_SETUPMEMXFER:
            if (message == MSG_GET) {
                // The minimum buffer is one padded row, or 4 bytes when there is no picture. The
                // preferred size is 64 KiB unless a row is longer: a 2000-byte row gives 65536, a
                // 90000-byte row gives 90000.
                const TW_UINT32 row = TW_UINT32(std::max<size_t>(paddedRow(), 4));
                *static_cast<TW_SETUPMEMXFER*>(data) = {row, TW_UINT32(1) << 30, std::max(row, kPreferredBuffer)};
                return TWRC_SUCCESS;
            }
            break;
        case DAT_SETUPFILEXFER: {
            auto* setup = static_cast<TW_SETUPFILEXFER*>(data);
            if (message == MSG_GET || message == MSG_GETDEFAULT) {
                // Clearing the record first supplies the terminating zero, which strncpy leaves
                // out when the name fills the 255 bytes it may copy.
                std::memset(setup, 0, sizeof *setup);
                std::strncpy(setup->FileName, fileName_.c_str(), sizeof setup->FileName - 1);
                setup->Format = TWFF_EXIF;
                setup->VRefNum = -1;
                return TWRC_SUCCESS;
            }
            if (message == MSG_SET) {
                // The name must end inside its 256 bytes, because the assignment to fileName_
                // reads up to the first zero.
                if (setup->Format != TWFF_EXIF || !std::memchr(setup->FileName, 0, sizeof setup->FileName)) {
                    condition = TWCC_BADVALUE;
                    return TWRC_FAILURE;
                }
                fileName_ = setup->FileName;
                return TWRC_SUCCESS;
            }
            break;
        }
        default: break;
        }
    } else if (group == DG_IMAGE && message == MSG_GET) {
        switch (argument) {
        case DAT_IMAGEINFO: return imageInfo(static_cast<TW_IMAGEINFO*>(data), condition);
        case DAT_IMAGEMEMXFER: return memoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data), condition);
        case DAT_IMAGENATIVEXFER: return nativeTransfer(static_cast<TW_HANDLE*>(data), condition);
        case DAT_IMAGEFILEXFER: return fileTransfer(condition);
        default: break;
        }
    }
    // Reached by each combination of group, argument and message that no case above has answered.
    condition = TWCC_BADPROTOCOL;
    return TWRC_FAILURE;
}

TW_UINT16 DataSource::userInterface(TW_UINT16 message, TW_USERINTERFACE* ui, TW_UINT16& condition) {
    if (message == MSG_ENABLEDS) {
        if (state_ != Open) {
            condition = TWCC_SEQERROR;
            return TWRC_FAILURE;
        }
        // A null parent keeps the window given when the source was opened.
        if (ui->hParent)
            parent_ = static_cast<HWND>(ui->hParent);
        showUI_ = ui->ShowUI != 0;
        // Set before the dialog or the scan starts, since processEvent ignores the source's
        // messages below Enabled. If the dialog cannot be created the state goes back to Open.
        state_ = Enabled;
        if (showUI_) {
            dialog_.onScan = [this](const ScanSettings& s) { startScan(s); };
            dialog_.onCancel = [this] {
                scanner_.cancel();
                // Cancelling does not disable the source by itself. It asks the application to,
                // and the application answers with MSG_DISABLEDS.
                post(MSG_CLOSEDSREQ);
            };
            if (!dialog_.create(parent_, identity_.ProductName, settings_)) {
                state_ = Open;
                condition = TWCC_LOWMEMORY;
                return TWRC_FAILURE;
            }
        } else {
            startScan(settings_);
        }
        return TWRC_SUCCESS;
    }
    if (message == MSG_DISABLEDS) {
        // From XferReady or Transferring the application must first end the transfer through
        // pending, which brings the state back to Enabled.
        if (state_ != Enabled) {
            condition = TWCC_SEQERROR;
            return TWRC_FAILURE;
        }
        disable();
        return TWRC_SUCCESS;
    }
    condition = TWCC_BADPROTOCOL;
    return TWRC_FAILURE;
}

// The order matters: cancel asks the scan to stop, join waits until the worker can no longer store
// a picture or post, and only then are the dialog and the Enabled state given up.
void DataSource::disable() {
    scanner_.cancel();
    scanner_.join();
    dialog_.destroy();
    state_ = Open;
}

TW_UINT16 DataSource::capability(TW_UINT16 message, TW_CAPABILITY* cap, TW_UINT16& condition) {
    const bool get = message == MSG_GET, current = message == MSG_GETCURRENT || message == MSG_GETDEFAULT;
    if (message == MSG_SET || message == MSG_RESET) {
        // Settings can change only before enabling, so a running scan and its picture keep the
        // values they started with. Reading them is allowed in any state.
        if (state_ != Open) {
            condition = TWCC_SEQERROR;
            return TWRC_FAILURE;
        }
        TW_UINT16 type = 0;
        TW_UINT32 item = 0;
        const bool reset = message == MSG_RESET;
        // A reset needs no container, so the one in cap is not read and item stays 0.
        if (!reset && !readOneValue(*cap, type, item)) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        bool ok = false;
        switch (cap->Cap) {
        case ICAP_XFERMECH:
            ok = reset || item == TWSX_NATIVE || item == TWSX_FILE || item == TWSX_MEMORY;
            mechanism_ = reset ? TWSX_NATIVE : TW_UINT16(item);
            break;
        case ICAP_PIXELTYPE:
            ok = reset || item == TW_UINT32(TWPT_BW) || item == TW_UINT32(TWPT_GRAY) || item == TW_UINT32(TWPT_RGB);
            if (ok)
                settings_.mode = reset || item == TW_UINT32(TWPT_RGB) ? ScanMode::Colour
                                 : item == TW_UINT32(TWPT_GRAY)        ? ScanMode::Grey
                                                                       : ScanMode::LineArt;
            break;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            // Both axes share one resolution, so setting either changes both. The value may come
            // as TWTY_FIX32, which is rounded, or as a plain integer: 300 is accepted in either
            // form.
            const int dpi = reset ? ScanSettings{}.resolution : type == TWTY_FIX32 ? fromFix32(item) : int(item);
            ok = dpi >= kMinResolution && dpi <= kMaxResolution;
            if (ok)
                settings_.resolution = dpi;
            break;
        }
        case ICAP_IMAGEFILEFORMAT: ok = reset || item == TWFF_EXIF; break;
        case ICAP_UNITS: ok = reset || item == TWUN_INCHES; break;
        default: condition = TWCC_BADCAP; return TWRC_FAILURE;
        }
        if (!ok) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    }
    if (!get && !current) {
        condition = TWCC_BADPROTOCOL;
        return TWRC_FAILURE;
    }
    // From here on the request is a read. A new container is allocated for each one and its handle
    // passes to the caller; the source keeps no copy and does not free it.
    HGLOBAL h = nullptr;
    TW_UINT16 type = TWON_ONEVALUE;
    switch (cap->Cap) {
    case ICAP_XFERMECH:
        if (get) {
            h = enumeration(TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY},
                            mechanism_ == TWSX_NATIVE ? 0 : mechanism_ == TWSX_FILE ? 1 : 2, 0);
            type = TWON_ENUMERATION;
        } else {
            h = oneValue(TWTY_UINT16, mechanism_);
        }
        break;
    case ICAP_IMAGEFILEFORMAT:
        h = get ? enumeration(TWTY_UINT16, {TWFF_EXIF}, 0, 0) : oneValue(TWTY_UINT16, TWFF_EXIF);
        type = get ? TWON_ENUMERATION : TWON_ONEVALUE;
        break;
    case ICAP_UNITS: h = oneValue(TWTY_UINT16, TWUN_INCHES); break;
    case ICAP_PIXELTYPE: {
        const TW_UINT16 now = TW_UINT16(pixelType(settings_.mode));
        if (get) {
            // The current pixel type doubles as the list index because the list is in value order,
            // so grey (1) is at position 1. Default index 2 is colour, the mode a reset selects.
            h = enumeration(TWTY_UINT16, {TW_UINT16(TWPT_BW), TW_UINT16(TWPT_GRAY), TW_UINT16(TWPT_RGB)}, now, 2);
            type = TWON_ENUMERATION;
        } else {
            h = oneValue(TWTY_UINT16, now);
        }
        break;
    }
    case ICAP_PIXELFLAVOR:
        // One-bit data comes from the device with 0 as white, and stays so.
        h = oneValue(TWTY_UINT16, settings_.mode == ScanMode::LineArt ? TWPF_VANILLA : TWPF_CHOCOLATE);
        break;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: h = oneValue(TWTY_FIX32, fix32(settings_.resolution)); break;
    default: condition = TWCC_BADCAP; return TWRC_FAILURE;
    }
    // One check serves all the cases above, because each helper returns null when allocation
    // fails. cap is written only after it, so a failed read leaves the caller's record alone.
    if (!h) {
        condition = TWCC_LOWMEMORY;
        return TWRC_FAILURE;
    }
    cap->ConType = type;
    cap->hContainer = h;
    return TWRC_SUCCESS;
}

// Called by the dialog's scan button and directly when no interface is shown. The settings are
// stored so that later capability reads and the next dialog show what was last asked for.
void DataSource::startScan(const ScanSettings& settings) {
    settings_ = settings;
    if (scanner_.busy())
        return;
    dialog_.setBusy(true, "Scanning...");
    // The callback runs on the worker. Without an interface a failed start has nobody to retry it,
    // so the application is asked to close the source instead of waiting for a picture.
    if (!scanner_.start(settings, [this](std::optional<ScannedImage> image) { scanEnded(std::move(image)); })) {
        dialog_.setBusy(false, "The scanner cannot start.");
        if (!showUI_)
            post(MSG_CLOSEDSREQ);
    }
}

// Runs on the worker, so it does not touch state_ or the dialog; processEvent makes those changes
// on the application's side. The picture is stored before the message is posted, so it is in place
// when the message is handled. A failure with the interface shown posts MSG_NULL, which
// processEvent turns into the failure text.
void DataSource::scanEnded(std::optional<ScannedImage> image) {
    const bool ok = image.has_value();
    {
        std::lock_guard g(imageLock_);
        image_ = std::move(image);
        nextRow_ = 0;
    }
    // A failed scan without an interface to try again on asks to be closed.
    post(ok ? MSG_XFERREADY : showUI_ ? MSG_NULL : MSG_CLOSEDSREQ);
}

void DataSource::post(TW_UINT16 twainMessage) {
    // The window may have been destroyed since it was given, so it is tested on each post. The
    // fallback message has no window and reaches the application only through its thread's message
    // loop.
    if (parent_ && IsWindow(parent_))
        PostMessageA(parent_, eventMessage_, twainMessage, 0);
    else
        PostThreadMessageA(uiThread_, eventMessage_, twainMessage, 0);
}

TW_UINT16 DataSource::processEvent(TW_EVENT* event) {
    event->TWMessage = MSG_NULL;
    const auto* msg = static_cast<const MSG*>(event->pEvent);
    // The registered number can be 0 after a failed registration, and 0 is also WM_NULL, so it
    // must not count as a match. Messages arriving after the source was disabled are turned away
    // here too.
    if (!msg || msg->message != eventMessage_ || eventMessage_ == 0 || state_ < Enabled)
        return TWRC_NOTDSEVENT;
    const auto what = TW_UINT16(msg->wParam);
    if (what == MSG_XFERREADY) {
        std::lock_guard g(imageLock_);
        // The picture may be gone by the time its message is handled. The message is still
        // consumed, but with MSG_NULL, so the application does not start a transfer.
        if (!image_)
            return TWRC_DSEVENT;
        state_ = XferReady;
        event->TWMessage = MSG_XFERREADY;
    } else if (what == MSG_CLOSEDSREQ) {
        event->TWMessage = MSG_CLOSEDSREQ;
    } else {
        dialog_.setBusy(false, "The scan failed.");
    }
    return TWRC_DSEVENT;
}

// Rounds the row's bits up to whole 32-bit units. A 10-pixel colour row has 240 bits: (240 + 31) /
// 32 = 8 units, or 32 bytes, for 30 bytes of pixels.
size_t DataSource::paddedRow() const {
    if (!image_)
        return 0;
    return (size_t(image_->width) * size_t(image_->bitsPerPixel) + 31) / 32 * 4;
}

TW_UINT16 DataSource::imageInfo(TW_IMAGEINFO* info, TW_UINT16& condition) {
    std::lock_guard g(imageLock_);
    if (state_ < XferReady || !image_) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    // Zeroing first leaves the unused BitsPerSample slots and Planar at 0, so only the meaningful
    // fields are filled in below.
    std::memset(info, 0, sizeof *info);
    info->XResolution = {TW_INT16(image_->resolution), 0};
    info->YResolution = info->XResolution;
    info->ImageWidth = image_->width;
    info->ImageLength = image_->height;
    const bool rgb = image_->bitsPerPixel == 24;
    info->SamplesPerPixel = rgb ? 3 : 1;
    for (int i = 0; i < info->SamplesPerPixel; ++i)
        info->BitsPerSample[i] = TW_INT16(image_->bitsPerPixel == 1 ? 1 : 8);
    info->BitsPerPixel = TW_INT16(image_->bitsPerPixel);
    info->PixelType = rgb ? TWPT_RGB : image_->bitsPerPixel == 8 ? TWPT_GRAY : TWPT_BW;
    info->Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

// Rows top first, each padded to a multiple of 4 bytes, red, green, blue.
TW_UINT16 DataSource::memoryTransfer(TW_IMAGEMEMXFER* xfer, TW_UINT16& condition) {
    std::lock_guard g(imageLock_);
    if (state_ < XferReady || !image_) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    const size_t padded = paddedRow(), row = image_->rowBytes();
    // A buffer must hold at least one whole row, because rows are never split between calls.
    if (!xfer->Memory.TheMem || xfer->Memory.Length < padded) {
        condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    state_ = Transferring;
    const size_t left = size_t(image_->height) - nextRow_;
    // Sends as many whole rows as fit. With 2000-byte rows, a 65536-byte buffer and 100 rows,
    // successive calls deliver 32, 32, 32 and 4 rows, and the fourth returns TWRC_XFERDONE.
    const size_t rows = std::min(left, size_t(xfer->Memory.Length) / padded);
    auto* out = static_cast<uint8_t*>(xfer->Memory.TheMem);
    for (size_t i = 0; i < rows; ++i) {
        std::memcpy(out + i * padded, image_->rows.data() + (nextRow_ + i) * row, row);
        // Clears the padding so the caller does not receive leftover buffer contents at the end of
        // each row.
        std::memset(out + i * padded + row, 0, padded - row);
    }
    xfer->Compression = TWCP_NONE;
    xfer->BytesPerRow = TW_UINT32(padded);
    xfer->Columns = TW_UINT32(image_->width);
    xfer->Rows = TW_UINT32(rows);
    xfer->XOffset = 0;
    // Taken before nextRow_ advances, so it names the first row of this strip.
    xfer->YOffset = TW_UINT32(nextRow_);
    xfer->BytesWritten = TW_UINT32(rows * padded);
    nextRow_ += rows;
    return nextRow_ >= size_t(image_->height) ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// A bottom-up DIB: blue, green, red; grey with a grey ramp; line art with
// white as colour 0, as the device's bits are.
TW_UINT16 DataSource::nativeTransfer(TW_HANDLE* out, TW_UINT16& condition) {
    std::lock_guard g(imageLock_);
    *out = nullptr;
    if (state_ < XferReady || !image_) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    const ScannedImage& im = *image_;
    const int colours = im.bitsPerPixel == 24 ? 0 : im.bitsPerPixel == 8 ? 256 : 2;
    const size_t padded = paddedRow(), row = im.rowBytes();
    // The pixels start right after the palette: 40 bytes for colour, 40 + 2 * 4 = 48 for line art
    // and 40 + 256 * 4 = 1064 for grey.
    const size_t header = sizeof(BITMAPINFOHEADER) + size_t(colours) * sizeof(RGBQUAD);
    HGLOBAL dib = GlobalAlloc(GHND, header + padded * size_t(im.height));
    if (!dib) {
        condition = TWCC_LOWMEMORY;
        return TWRC_FAILURE;
    }
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = im.width;
    h->biHeight = im.height;
    h->biPlanes = 1;
    h->biBitCount = WORD(im.bitsPerPixel);
    h->biCompression = BI_RGB;
    h->biSizeImage = DWORD(padded * size_t(im.height));
    // Converts dots per inch to dots per metre and drops the fraction: 150 dpi is 5905.5, stored
    // as 5905.
    h->biXPelsPerMeter = h->biYPelsPerMeter = LONG(im.resolution * kInchesPerMetre);
    h->biClrUsed = DWORD(colours);
    auto* palette = reinterpret_cast<RGBQUAD*>(h + 1);
    for (int i = 0; i < colours; ++i) {
        const BYTE v = colours == 2 ? BYTE(i == 0 ? 255 : 0) : BYTE(i);
        palette[i] = {v, v, v, 0};
    }
    auto* bits = reinterpret_cast<uint8_t*>(h) + header;
    for (int y = 0; y < im.height; ++y) {
        const uint8_t* src = im.rows.data() + size_t(y) * row;
        // A positive biHeight means the bottom row comes first, so rows are written in reverse:
        // with three rows, row 0 goes to slot 2. Padding is already zero from GHND.
        uint8_t* dst = bits + size_t(im.height - 1 - y) * padded;
        if (im.bitsPerPixel == 24) {
            for (int x = 0; x < im.width; ++x) {
                dst[x * 3] = src[x * 3 + 2];
                dst[x * 3 + 1] = src[x * 3 + 1];
                dst[x * 3 + 2] = src[x * 3];
            }
        } else {
            std::memcpy(dst, src, row);
        }
    }
    GlobalUnlock(dib);
    *out = dib;
    // Reached only once the block is complete. The handle now belongs to the caller, and the
    // picture stays in image_ until pending releases it.
    state_ = Transferring;
    return TWRC_XFERDONE;
}

TW_UINT16 DataSource::fileTransfer(TW_UINT16& condition) {
    std::lock_guard g(imageLock_);
    if (state_ < XferReady || !image_) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    const auto host = lh::win32::toHostPath(fileName_.c_str());
    // Set before the write, so even a failed transfer leaves the source waiting for MSG_ENDXFER.
    // The picture is kept, and another transfer can be tried first.
    state_ = Transferring;
    if (!host || !writeExifJpeg(*image_, *host, device_.vendor, device_.model)) {
        condition = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    return TWRC_XFERDONE;
}

// One picture per scan: after it nothing is pending, and the interface takes the next scan.
TW_UINT16 DataSource::pending(TW_UINT16 message, TW_PENDINGXFERS* p, TW_UINT16& condition) {
    if (message == MSG_GET) {
        std::lock_guard g(imageLock_);
        *p = {TW_UINT16(state_ >= XferReady && image_ ? 1 : 0), 0};
        return TWRC_SUCCESS;
    }
    if (message != MSG_ENDXFER && message != MSG_RESET) {
        condition = TWCC_BADPROTOCOL;
        return TWRC_FAILURE;
    }
    // MSG_ENDXFER and MSG_RESET do the same thing, since there is at most one picture to drop.
    // Both need a picture to have been announced.
    if (state_ < XferReady) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    {
        std::lock_guard g(imageLock_);
        image_.reset();
        nextRow_ = 0;
    }
    *p = {0, 0};
    state_ = Enabled;
    dialog_.setBusy(false, "");
    // Without an interface nothing can start another scan, so the application is asked to disable
    // the source once its picture is finished.
    if (!showUI_)
        post(MSG_CLOSEDSREQ);
    return TWRC_SUCCESS;
}

}  // namespace lhtwain
