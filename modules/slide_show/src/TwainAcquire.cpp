// The acquisition context: the manager, the one source, its enabling, and
// the native, memory and file transfers with what the receiver is sent.
#include "slide_show/TwainAcquire.h"

#include "TwainContext_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The largest picture the platform's bitmaps take, each side and in bytes.
constexpr uint64_t kMaxSide = uint64_t(1) << 15;
// 2 GiB, compared in 64 bits, so a picture whose size would not fit 32-bit arithmetic is still
// measured correctly before the test.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 31;
// Header and the largest colour table ahead of a memory transfer's pixels.
constexpr SIZE_T kDibHeadRoom = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
// Size of the zeroed block that carries a file path to the receiver, terminator included.
constexpr int kPathBlock = 260;
// The names have four digits, so numbers run from 0 to 9999 and one search tries each number at
// most once.
constexpr unsigned kMostFileNumbers = 10000;

// State shared by the whole module, for one acquisition at a time. The three open flags nest: the
// manager opens first, then the source, then its enabling, and the close functions undo them in
// the reverse order, each refusing to run while the level above it is still up.
struct TwainContext {
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    HWND parent = nullptr;
    HMODULE library = nullptr;
    TwainEntryProc entry = nullptr;
    TwainEntryProc testEntry = nullptr;
    bool managerOpen = false, sourceOpen = false, sourceEnabled = false;
    int state = 0;  // 0 idle, 3 enabled and waiting for images
    bool fileWanted = false, exifFile = false;
    int memoryScan = 0, multiScan = 0;
    TW_USERINTERFACE ui{};
    // Counts on after a finished acquisition, so a later one starts looking for a free name beyond
    // those already tried.
    unsigned fileCounter = 0;  // never reset while the module is loaded
    TwainScanSettings settings;
    HWND window = nullptr;  // the receiver of the acquisition running
    // The window TwainAcquire switched off while the source is enabled; disableSource switches it
    // on again and forgets it.
    HWND disabled = nullptr;
    bool acquiring = false;
    // Path given to TwainNoteWritten during the acquisition, handed to the receiver with the end
    // message.
    std::string lastWritten;
};

TwainContext& ctx() {
    static TwainContext c;
    return c;
}

// The array parameter is really a pointer, so the size is taken from the type TW_STR32. Clearing
// first and copying one byte less keeps the text terminated when it is cut, and null counts as
// empty.
void copyText(TW_STR32 field, const char* text) {
    std::memset(field, 0, sizeof(TW_STR32));
    std::strncpy(field, text ? text : "", sizeof(TW_STR32) - 1);
}

// Every request to the manager or the source passes through here. A null destination addresses the
// manager itself. Without a loaded entry point the answer is a plain failure, so callers need no
// check of their own.
TW_UINT16 call(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    TwainContext& c = ctx();
    if (!c.entry)
        return TWRC_FAILURE;
    return c.entry(&c.app, destination, group, argument, message, data);
}

TW_UINT16 toSource(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    return call(&ctx().source, group, argument, message, data);
}

// Ignores case, unlike the device comparison in findSource, which must match exactly.
bool sameText(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

bool loadManager() {
    TwainContext& c = ctx();
    // An entry set through UseTwainEntry takes the place of the DLL. The library handle then stays
    // null, which is how unloadManager knows there is nothing to free.
    if (c.testEntry) {
        c.entry = c.testEntry;
        return true;
    }
    char folder[MAX_PATH] = "";
    const UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
    // The 14 bytes kept back hold a backslash, the 12 characters of the file name and the
    // terminator, so the full path stays within MAX_PATH.
    if (n == 0 || n >= MAX_PATH - 14)
        return false;
    std::string path = folder;
    if (path.back() != '\\')
        path += '\\';
    path += "TWAIN_32.DLL";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    c.library = LoadLibraryA("TWAIN_32.DLL");
    if (!c.library)
        return false;
    // The entry point is fetched by ordinal 1 rather than by name.
    c.entry = reinterpret_cast<TwainEntryProc>(GetProcAddress(c.library, MAKEINTRESOURCEA(1)));
    if (!c.entry) {
        FreeLibrary(c.library);
        c.library = nullptr;
        return false;
    }
    return true;
}

void unloadManager() {
    TwainContext& c = ctx();
    // The entry goes before the library, so that call answers with a failure instead of jumping
    // into unloaded code.
    c.entry = nullptr;
    if (c.library)
        FreeLibrary(c.library);
    c.library = nullptr;
}

// Safe to repeat: an open manager is simply reported as open. When the manager refuses to open,
// the library is unloaded again, so a loaded entry and an open manager go together once this
// returns.
bool openManager() {
    TwainContext& c = ctx();
    if (c.managerOpen)
        return true;
    if (!loadManager())
        return false;
    // The request takes the address of a window handle, so a local copy is passed rather than the
    // field itself.
    HWND parent = c.parent;
    if (call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS)
        c.managerOpen = true;
    else
        unloadManager();
    return c.managerOpen;
}

bool closeManager() {
    TwainContext& c = ctx();
    // An open source blocks closing. The listing functions rely on this: called during an
    // acquisition they reach this line too, and the manager stays open for the running source.
    if (c.sourceOpen || !c.managerOpen)
        return false;
    HWND parent = c.parent;
    if (call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS)
        return false;
    c.managerOpen = false;
    unloadManager();
    // The id belonged to the session just closed. The product name is kept, so a source picked by
    // SelectTwainSource can still be opened by name later.
    c.source.Id = 0;
    return true;
}

// The first source whose product name matches; with a device name asked for,
// the one of that name and device is preferred.
void findSource(const char* name) {
    TwainContext& c = ctx();
    TW_IDENTITY found{}, candidate{};
    bool any = false;
    for (TW_UINT16 step = MSG_GETFIRST; call(nullptr, DG_CONTROL, DAT_IDENTITY, step, &candidate) == TWRC_SUCCESS;
         step = MSG_GETNEXT) {
        // The texts come from outside, so both are terminated here before being compared as
        // strings.
        candidate.ProductName[sizeof(TW_STR32) - 1] = '\0';
        candidate.Version.Info[sizeof(TW_STR32) - 1] = '\0';
        if (!sameText(candidate.ProductName, name))
            continue;
        const bool device = c.settings.device[0] && std::strcmp(candidate.Version.Info, c.settings.device) == 0;
        // Take sources "A" on device 1 and "A" on device 2. With device 2 wanted, the first match
        // is kept, then replaced by the second, and the search stops. With device 3 wanted, the
        // loop runs to its end and the first match remains.
        if (!any || device)
            found = candidate;
        any = true;
        if (device || !c.settings.device[0])
            break;
    }
    // Without a match the stored identity is left alone, and openSource goes on with whatever it
    // holds.
    if (any)
        c.source = found;
}

bool openSource(const char* name) {
    TwainContext& c = ctx();
    if (!c.managerOpen)
        return false;
    if (c.sourceOpen)
        return true;
    // A null or empty name skips the search and opens the stored identity: the one chosen through
    // SelectTwainSource, or, with an empty product name, the default source by the TWAIN rules.
    if (name && *name)
        findSource(name);
    // The stored identity itself is passed, because the manager fills in the id that later
    // requests to the source depend on.
    if (call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &c.source) == TWRC_SUCCESS)
        c.sourceOpen = true;
    return c.sourceOpen;
}

bool closeSource() {
    TwainContext& c = ctx();
    if (c.sourceEnabled || !c.sourceOpen)
        return false;
    if (call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &c.source) != TWRC_SUCCESS)
        return false;
    c.sourceOpen = false;
    // Id and name are both cleared, so the next opening without a name does not fall back on this
    // source.
    c.source.Id = 0;
    c.source.ProductName[0] = '\0';
    return true;
}

bool enableSource() {
    TwainContext& c = ctx();
    if (!c.sourceOpen || c.sourceEnabled)
        return false;
    c.ui = {TW_BOOL(c.settings.showUI ? 1 : 0), 0, c.parent};
    if (toSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &c.ui) == TWRC_SUCCESS)
        c.sourceEnabled = true;
    return c.sourceEnabled;
}

bool disableSource() {
    TwainContext& c = ctx();
    // The window disabled for the source's interface is enabled again first.
    if (c.disabled) {
        if (IsWindow(c.disabled))
            EnableWindow(c.disabled, TRUE);
        c.disabled = nullptr;
    }
    if (!c.sourceEnabled)
        return false;
    c.ui = {255, 0, c.parent};
    if (toSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &c.ui) != TWRC_SUCCESS)
        return false;
    c.sourceEnabled = false;
    return true;
}

// The end of an acquisition: once everything is closed the receiver hears of it.
void ended() {
    // Runs after each event that may have closed things and does nothing until the manager is
    // really closed. Under a multi-scan mode that keeps the source open, the message therefore
    // waits for the later close.
    TwainContext& c = ctx();
    if (!c.acquiring || c.managerOpen)
        return;
    // The flag is cleared before sending, because SendMessage runs the receiver's code at once and
    // that code may start a new acquisition or come back here.
    c.acquiring = false;
    std::string last;
    // The path moves to a local string, so a new acquisition begun inside the message cannot clear
    // the text under the receiver. The pointer is valid only while the message is handled; a
    // receiver that wants the path later must copy it.
    last.swap(c.lastWritten);
    if (c.window && IsWindow(c.window))
        SendMessageA(c.window, kTwainMsgEnded, 0, last.empty() ? 0 : reinterpret_cast<LPARAM>(last.c_str()));
}

void closeAll() {
    // The chain stops at the first refusal, which keeps the nesting order. A source that is open
    // but not enabled is not closed here, since disableSource returns false for it;
    // CloseTwainAcquisition covers that case.
    if (disableSource() && closeSource())
        closeManager();
    ctx().state = 0;
}

// Offers one value to the source and ignores the answer: a source that does not accept it simply
// keeps its own setting. The container remains ours and is freed after the call.
void setOne(TW_UINT16 capability, TW_UINT16 type, TW_UINT32 item) {
    TW_CAPABILITY cap{capability, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (!cap.hContainer)
        return;
    *static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer)) = {type, item};
    GlobalUnlock(cap.hContainer);
    toSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
}

// Like setOne, but the answer is returned, since TwainAcquire must not enable a source that
// refused the transfer mechanism.
TW_UINT16 setMechanism(TW_UINT16 mechanism) {
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (!cap.hContainer)
        return TWRC_FAILURE;
    *static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer)) = {TWTY_UINT16, mechanism};
    GlobalUnlock(cap.hContainer);
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return rc;
}

// One item of a container by its item type; false for types without a whole-number reading.
bool readItem(const uint8_t* at, TW_UINT16 type, int64_t& value) {
    // Values are copied out with memcpy because an item in a packed container need not be aligned.
    // All widths are widened to int64_t, so signed and unsigned items compare correctly with the
    // wanted value.
    switch (type) {
    case TWTY_INT8: value = int8_t(at[0]); return true;
    case TWTY_UINT8: value = at[0]; return true;
    case TWTY_INT16: { int16_t v; std::memcpy(&v, at, 2); value = v; return true; }
    case TWTY_UINT16:
    case TWTY_BOOL: { uint16_t v; std::memcpy(&v, at, 2); value = v; return true; }
    case TWTY_INT32: { int32_t v; std::memcpy(&v, at, 4); value = v; return true; }
    case TWTY_UINT32: { uint32_t v; std::memcpy(&v, at, 4); value = v; return true; }
    default: return false;
    }
}

// The step between items of an enumeration. Types not named get 4 bytes, and readItem turns down
// those it cannot read, so the default only has to be nonzero for the division in listsValue.
size_t itemSize(TW_UINT16 type) {
    switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    default: return 4;
    }
}

// Whether the capability's enumeration (MSG_GET) lists `wanted`; the container is freed.
bool listsValue(TW_UINT16 capability, int64_t wanted) {
    TW_CAPABILITY cap{capability, TWON_ENUMERATION, nullptr};
    if (toSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS || !cap.hContainer)
        return false;
    bool found = false;
    // The block's real size limits what is read, whatever item count the source states.
    const SIZE_T size = GlobalSize(cap.hContainer);
    if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(cap.hContainer))) {
        if (cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
            TW_ENUMERATION head;
            std::memcpy(&head, bytes, offsetof(TW_ENUMERATION, ItemList));
            const size_t step = itemSize(head.ItemType);
            // Only the items the block really holds are read.
            const uint64_t room = (size - offsetof(TW_ENUMERATION, ItemList)) / step;
            // For example, 2-byte items with 10 bytes left after the header give room for 5; a
            // stated count of 400 is then cut to 5.
            const uint64_t count = std::min<uint64_t>(head.NumItems, room);
            for (uint64_t i = 0; i < count && !found; ++i) {
                int64_t v = 0;
                found = readItem(bytes + offsetof(TW_ENUMERATION, ItemList) + i * step, head.ItemType, v) && v == wanted;
            }
        } else if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
            TW_ONEVALUE one;
            std::memcpy(&one, bytes, sizeof one);
            int64_t v = 0;
            found = readItem(reinterpret_cast<const uint8_t*>(&one.Item), one.ItemType, v) && v == wanted;
        }
        GlobalUnlock(cap.hContainer);
    }
    GlobalFree(cap.hContainer);
    return found;
}

// Both answers are needed: files as a transfer mechanism, and Exif among the file formats.
// Otherwise TwainAcquire falls back to memory or native transfer even when a file was asked for.
bool supportsExifFile() { return listsValue(ICAP_XFERMECH, TWSX_FILE) && listsValue(ICAP_IMAGEFILEFORMAT, TWFF_EXIF); }

// The current one-value of a capability (MSG_GETCURRENT); false when refused.
bool currentValue(TW_UINT16 capability, TW_UINT32& item, TW_UINT16& type) {
    // On failure item and type are left untouched, so a caller can set a default beforehand, as
    // colourTable does with the pixel flavour.
    TW_CAPABILITY cap{capability, TWON_DONTCARE16, nullptr};
    if (toSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) != TWRC_SUCCESS || !cap.hContainer)
        return false;
    bool ok = false;
    if (cap.ConType == TWON_ONEVALUE && GlobalSize(cap.hContainer) >= sizeof(TW_ONEVALUE)) {
        TW_ONEVALUE one;
        std::memcpy(&one, GlobalLock(cap.hContainer), sizeof one);
        GlobalUnlock(cap.hContainer);
        item = one.Item;
        type = one.ItemType;
        ok = true;
    }
    GlobalFree(cap.hContainer);
    return ok;
}

// Delivers synchronously and passes on ownership: a nonzero wParam or lParam must be a global
// memory handle, which the receiver then has to free. With no window left, it is freed here
// instead.
void send(UINT message, WPARAM wParam, LPARAM lParam) {
    TwainContext& c = ctx();
    if (c.window && IsWindow(c.window)) {
        SendMessageA(c.window, message, wParam, lParam);
        return;
    }
    // Nobody to own what would have been handed over.
    if (wParam)
        GlobalFree(reinterpret_cast<HGLOBAL>(wParam));
    if (lParam)
        GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
}

TW_UINT16 endTransfer() {
    // Ends the current image and tells how many are still waiting. A failed request counts as
    // none, which ends the transfer loops.
    TW_PENDINGXFERS pending{0, 0};
    if (toSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS)
        return 0;
    return pending.Count;
}

// Under multi-scan mode 2 the last pending image of a batch closes everything.
void closeWhenLast(TW_UINT16 pending) {
    if (ctx().multiScan == 2 && pending == 0)
        closeAll();
}

void nativeTransfer() {
    TW_UINT16 pending = 0;
    do {
        TW_HANDLE handle = nullptr;
        const TW_UINT16 rc = toSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
        // The transfer is ended before the picture is sent, so in mode 2 the source is already
        // closed when the receiver gets the last image.
        pending = endTransfer();
        // Values below 32 are treated as no handle at all, so they are neither sent nor freed.
        if (reinterpret_cast<uintptr_t>(handle) < 32)
            handle = nullptr;
        closeWhenLast(pending);
        if (rc == TWRC_XFERDONE && handle) {
            send(kTwainMsgImage, reinterpret_cast<WPARAM>(handle), 0);
        } else {
            if (handle)
                GlobalFree(handle);
            // A failed image is still announced, with both parameters zero, so the receiver gets
            // one message for each round of the loop.
            send(kTwainMsgImage, 0, 0);
        }
    } while (pending > 0 && ctx().sourceOpen);
    if (ctx().multiScan == 2)
        ctx().state = 0;
}

LONG pixelsPerMetre(TW_FIX32 resolution, bool unitsKnown, TW_UINT16 units) {
    // Zero is the header's way of saying that the resolution is not known.
    if (!unitsKnown)
        return 0;
    // The fraction counts 65536ths. 300 per inch becomes 300 / 2.54 * 100 = 11811.02, stored as
    // 11811; 118 per centimetre becomes 11800.
    const double value = resolution.Whole + resolution.Frac / 65536.0;
    double scaled = 0;
    if (units == TWUN_INCHES)
        scaled = value / 2.54 * 100;
    else if (units == TWUN_CENTIMETERS)
        scaled = value * 100;
    // Written as a negated test so that zero, negative and not-a-number values all fail, and
    // anything beyond the range of LONG is dropped before the cast.
    if (!(scaled > 0) || scaled > 2147483647.0)
        return 0;
    return LONG(scaled);
}

// The colour table of a memory transfer; the number of entries written.
int colourTable(RGBQUAD* table, TW_INT16 pixelType) {
    if (pixelType == TWPT_RGB)
        return 0;
    if (pixelType == TWPT_BW) {
        // The default holds when the source does not tell its flavour: bit 0 is then black and bit
        // 1 white. Vanilla swaps the two.
        TW_UINT32 flavor = TWPF_CHOCOLATE;
        TW_UINT16 type = 0;
        const bool vanilla = currentValue(ICAP_PIXELFLAVOR, flavor, type) && TW_UINT16(flavor) == TWPF_VANILLA;
        table[0] = vanilla ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
        table[1] = vanilla ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
        return 2;
    }
    if (pixelType != TWPT_GRAY) {
        TW_PALETTE8 palette{};
        if (toSource(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS) {
            const int count = std::min<int>(palette.NumColors, 256);
            // RGBQUAD stores blue, green, red, while the palette's channels come as red, green,
            // blue, so the channels are taken backwards.
            for (int i = 0; i < count; ++i)
                table[i] = {palette.Colors[i].Channel3, palette.Colors[i].Channel2, palette.Colors[i].Channel1, 0};
            return count;
        }
    }
    // An even grey ramp, used for grey pictures and also for other types whose palette the source
    // does not supply.
    for (int i = 0; i < 256; ++i)
        table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    return 256;
}

// The bytes of one row and of the whole picture, from the source's values:
// false when they describe no picture the platform's bitmaps can take.
bool imageSize(const TW_IMAGEINFO& info, uint64_t& row, uint64_t& image) {
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 || info.BitsPerPixel <= 0 || info.BitsPerPixel > 64)
        return false;
    if (uint64_t(info.ImageWidth) > kMaxSide || uint64_t(info.ImageLength) > kMaxSide)
        return false;
    // Rows are padded to whole 32-bit words. 101 pixels of 24 bits are 2424 bits; (2424 + 31) / 32
    // = 76 words, so 304 bytes for 303 bytes of pixels.
    row = (uint64_t(info.BitsPerPixel) * uint64_t(info.ImageWidth) + 31) / 32 * 4;
    image = row * uint64_t(info.ImageLength);
    return image <= kMaxImageBytes;
}

void memoryTransfer() {
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    TW_UINT16 pending = 0;
    do {
        // Each round describes, receives and ends one image. A continue in this loop jumps to the
        // condition at the bottom, so refused pictures also go through the test for pending
        // images.
        TW_IMAGEINFO info{};
        if (toSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS)
            break;
        TW_SETUPMEMXFER setup{};
        uint64_t row = 0, image = 0;
        // The order matters: Preferred must be known to be nonzero before the rounding below
        // divides by it, and row and image are filled only when the size is accepted.
        const bool described = toSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) == TWRC_SUCCESS &&
                               setup.Preferred > 0 && imageSize(info, row, image);
        if (described)
            image = (image + setup.Preferred - 1) / setup.Preferred * setup.Preferred;
        if (!described || image > kMaxImageBytes) {
            // A picture too large, or of no size, is refused before anything is allocated.
            pending = endTransfer();
            closeWhenLast(pending);
            send(kTwainMsgImage, 0, 0);
            continue;
        }
        // The colour count is not known yet, so room for 256 entries is always added: 40 + 1024 =
        // 1064 bytes. The block starts zeroed, and what a smaller table leaves over remains at the
        // end.
        HGLOBAL dib = GlobalAlloc(GHND, SIZE_T(image) + kDibHeadRoom);
        if (!dib) {
            send(kTwainMsgNoMemory, 0, 0);
            pending = endTransfer();
            closeWhenLast(pending);
            continue;
        }
        TW_UINT32 unitsItem = 0;
        TW_UINT16 unitsType = 0;
        const bool unitsKnown = currentValue(ICAP_UNITS, unitsItem, unitsType);
        auto* head = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        head->biSize = sizeof(BITMAPINFOHEADER);
        head->biWidth = info.ImageWidth;
        head->biHeight = info.ImageLength;
        head->biPlanes = 1;
        head->biBitCount = WORD(info.BitsPerPixel);
        head->biCompression = BI_RGB;
        head->biSizeImage = DWORD(image);
        head->biXPelsPerMeter = pixelsPerMetre(info.XResolution, unitsKnown, TW_UINT16(unitsItem));
        head->biYPelsPerMeter = pixelsPerMetre(info.YResolution, unitsKnown, TW_UINT16(unitsItem));
        const int colours = colourTable(reinterpret_cast<RGBQUAD*>(head + 1), info.PixelType);
        // FlipDibRows finds the pixels from this count, so it must agree with the offset used on
        // the next line: 40 bytes in for RGB, 48 for black and white, 1064 for 256 colours.
        head->biClrUsed = DWORD(colours);
        auto* pixels = reinterpret_cast<uint8_t*>(head + 1) + size_t(colours) * sizeof(RGBQUAD);
        uint64_t left = image;
        TW_UINT16 rc = TWRC_FAILURE;
        bool overrun = false;
        do {
            TW_IMAGEMEMXFER strip{};
            strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            // The strip offered never exceeds what is left, so pixels and left always describe the
            // same remaining part of the block.
            strip.Memory.Length = TW_UINT32(std::min<uint64_t>(setup.Preferred, left));
            strip.Memory.TheMem = pixels;
            // Reached when the block is full but the source has not yet reported the end; asking
            // again would offer an empty buffer.
            if (strip.Memory.Length == 0) {
                overrun = true;
                break;
            }
            rc = toSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
                break;
            // A strip said to pass the buffer's end, or one that brings nothing, stops the picture.
            if (strip.BytesWritten > strip.Memory.Length || (rc == TWRC_SUCCESS && strip.BytesWritten == 0)) {
                overrun = true;
                break;
            }
            pixels += strip.BytesWritten;
            left -= strip.BytesWritten;
        } while (rc == TWRC_SUCCESS);
        GlobalUnlock(dib);
        // Only a picture the source declared complete is delivered; after that the receiver owns
        // the block. On every other outcome it is freed here and an empty image message is sent.
        if (rc == TWRC_XFERDONE && !overrun) {
            FlipDibRows(dib, info.PixelType);
            send(kTwainMsgImage, reinterpret_cast<WPARAM>(dib), 0);
            pending = endTransfer();
            closeWhenLast(pending);
        } else {
            pending = endTransfer();
            GlobalFree(dib);
            closeWhenLast(pending);
            send(kTwainMsgImage, 0, 0);
        }
    } while (pending > 0 && ctx().sourceOpen);
    SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

// The next free "TMP%04d.JPG" in the temp folder, created empty so that no
// file of an earlier run, or of anyone else, is written over.
bool reserveTransferFile(std::string& path) {
    TwainContext& c = ctx();
    char temp[MAX_PATH] = "";
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH - 16)
        return false;
    std::string folder = temp;
    if (folder.back() != '\\')
        folder += '\\';
    for (unsigned tries = 0; tries < kMostFileNumbers; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "TMP%04u.JPG", c.fileCounter % kMostFileNumbers);
        // The counter moves on whether or not the name was free, so the next try differs. It may
        // pass 9999: 10003 gives TMP0003.JPG.
        ++c.fileCounter;
        path = folder + name;
        // CREATE_NEW makes the test for existence and the creation one step, so two programs
        // cannot both claim the same name.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Only a name already taken is worth another try; other errors, such as a folder that
        // cannot be written, would repeat for each number.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

void fileTransfer() {
    TW_UINT16 pending = 0;
    do {
        std::string path;
        bool done = false;
        if (reserveTransferFile(path)) {
            TW_SETUPFILEXFER setup{};
            lstrcpynA(setup.FileName, path.c_str(), sizeof setup.FileName);
            setup.Format = TWFF_EXIF;
            setup.VRefNum = -1;
            // The source must accept the file name before it is asked to write, and the short
            // circuit leaves the second request out when the first fails.
            done = toSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) == TWRC_SUCCESS &&
                   toSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) == TWRC_XFERDONE;
        }
        HGLOBAL block = done ? GlobalAlloc(GHND, kPathBlock) : nullptr;
        if (block) {
            lstrcpynA(static_cast<char*>(GlobalLock(block)), path.c_str(), kPathBlock);
            GlobalUnlock(block);
        } else if (!path.empty()) {
            DeleteFileA(path.c_str());  // the empty reservation, or a file nobody will hear of
        }
        pending = endTransfer();
        closeWhenLast(pending);
        // File images use the second parameter: wParam is zero and lParam is the handle of a block
        // holding the path, or zero on failure.
        send(kTwainMsgImage, 0, reinterpret_cast<LPARAM>(block));
    } while (pending > 0 && ctx().sourceOpen);
}

void transfer() {
    TwainContext& c = ctx();
    // The same order of preference as the mechanism chosen in TwainAcquire; the two must be kept
    // in step, or the source would be asked for a kind of transfer it was not set to.
    if (c.fileWanted && c.exifFile)
        fileTransfer();
    else if (c.memoryScan)
        memoryTransfer();
    else
        nativeTransfer();
}

}  // namespace

void SetTwainIdentity(const TW_IDENTITY* identity, HWND window) {
    // A null identity changes only the parent window.
    if (identity)
        std::memcpy(&ctx().app, identity, sizeof(TW_IDENTITY));
    ctx().parent = window;
}

void SetTwainDefaultIdentity(int, HWND window) {
    TW_IDENTITY identity{};
    identity.Id = 0;
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 703;
    identity.Version.Language = 13;
    identity.Version.Country = 1;
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 7;
    identity.SupportedGroups = DF_APP_GROUPS;
    constexpr const char* kProduct = "Lumenharbor 5";
    copyText(identity.Version.Info, kProduct);
    copyText(identity.Manufacturer, kProduct);
    copyText(identity.ProductFamily, kProduct);
    copyText(identity.ProductName, kProduct);
    SetTwainIdentity(&identity, window);
}

const TW_IDENTITY* TwainCurrentIdentity() { return &ctx().app; }

int ListTwainSources(HGLOBAL block, int stride, char* defaultName, SIZE_T blockSize) {
    if (defaultName)
        defaultName[0] = '\0';
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int count = 0;
    if (openManager()) {
        // Without a usable block the loop does not run and the count is 0, but the default source
        // is still looked up.
        char* names = block && stride > 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
        SIZE_T capacity = names ? GlobalSize(block) : 0;
        // GlobalSize may report more than was asked for at allocation, so a caller can state the
        // true size to keep the names inside it.
        if (blockSize)
            capacity = std::min(capacity, blockSize);
        TW_IDENTITY source{};
        for (TW_UINT16 step = MSG_GETFIRST;
             names && SIZE_T(count + 1) * SIZE_T(stride) <= capacity &&
             call(nullptr, DG_CONTROL, DAT_IDENTITY, step, &source) == TWRC_SUCCESS;
             step = MSG_GETNEXT) {
            source.ProductName[sizeof(TW_STR32) - 1] = '\0';
            lstrcpynA(names + SIZE_T(count) * SIZE_T(stride), source.ProductName, stride);
            ++count;
        }
        if (names)
            GlobalUnlock(block);
        if (defaultName && call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source) == TWRC_SUCCESS) {
            source.ProductName[sizeof(TW_STR32) - 1] = '\0';
            // The caller's buffer for the default name must hold MAX_PATH characters.
            lstrcpynA(defaultName, source.ProductName, MAX_PATH);
        }
        closeManager();
    }
    SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
    return count;
}

int ListTwainSourceIdentities(TW_IDENTITY* out, int capacity) {
    if (!out || capacity <= 0 || !openManager())
        return 0;
    int count = 0;
    TW_IDENTITY source{};
    for (TW_UINT16 step = MSG_GETFIRST;
         count < capacity && call(nullptr, DG_CONTROL, DAT_IDENTITY, step, &source) == TWRC_SUCCESS;
         step = MSG_GETNEXT) {
        source.ProductName[sizeof(TW_STR32) - 1] = '\0';
        source.Version.Info[sizeof(TW_STR32) - 1] = '\0';
        out[count++] = source;
    }
    closeManager();
    return count;
}

int SelectTwainSource(int index) {
    if (index < 0 || !openManager())
        return 0;
    TW_IDENTITY source{};
    // Walks the manager's list as the listing functions do, so the index is a position in their
    // results. An index past the end makes a request fail and returns 0, leaving the stored choice
    // unchanged.
    bool found = call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source) == TWRC_SUCCESS;
    for (int i = 0; found && i < index; ++i)
        found = call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source) == TWRC_SUCCESS;
    if (found)
        ctx().source = source;
    closeManager();
    return found ? 1 : 0;
}

void SetTwainScanOptions(int memoryScan, int multiScan) {
    ctx().memoryScan = memoryScan;
    ctx().multiScan = multiScan;
}

void SetTwainScanSettings(const TwainScanSettings& settings) {
    ctx().settings = settings;
    // Ends the device name inside the stored copy, since findSource compares it as a string.
    ctx().settings.device[sizeof settings.device - 1] = '\0';
}

// Returns once the source is enabled, without waiting for images: 1 when it is ready, 0 on a
// general failure, -1 when the source cannot be opened. The images come later, through
// TwainProcessMessage.
int TwainAcquire(HWND window, const char* sourceName, int fileTransfer) {
    TwainContext& c = ctx();
    c.fileWanted = fileTransfer != 0;
    c.state = 0;
    // The receiver is taken only at a fresh start; while the manager is open, the window of the
    // running acquisition is kept.
    if (!c.managerOpen) {
        c.window = window;
        c.lastWritten.clear();
    }
    if (!c.parent)
        c.parent = window;
    if (!openManager())
        return 0;
    if (!openSource(sourceName)) {
        closeManager();
        return -1;
    }
    if (c.settings.pixelType >= 0)
        setOne(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT32(c.settings.pixelType));
    if (c.settings.resolution > 0) {
        // A TW_FIX32 has its whole part in the low 16 bits on this platform, so the plain number
        // 300 reads as 300 with a fraction of zero.
        setOne(ICAP_XRESOLUTION, TWTY_FIX32, TW_UINT32(c.settings.resolution));
        setOne(ICAP_YRESOLUTION, TWTY_FIX32, TW_UINT32(c.settings.resolution));
    }
    // Settled before the mechanism is set, as both the choice below and the later dispatch in
    // transfer depend on it.
    c.exifFile = c.fileWanted && supportsExifFile();
    const TW_UINT16 mechanism = c.exifFile ? TWSX_FILE : c.memoryScan ? TWSX_MEMORY : TWSX_NATIVE;
    if (setMechanism(mechanism) == TWRC_SUCCESS) {
        if (c.sourceEnabled)
            return 1;
        if (enableSource()) {
            c.state = 3;
            c.acquiring = true;
            // Disabled only after the source is enabled, so a failed start does not leave the
            // window blocked.
            if (window && IsWindow(window)) {
                EnableWindow(window, FALSE);
                c.disabled = window;
            }
            return 1;
        }
    }
    if (closeSource() && closeManager())
        c.state = 0;
    return 0;
}

int IsTwainManagerOpen() { return ctx().managerOpen ? 1 : 0; }

// Must be given the messages of the application's loop while a source is open. A result of 1 means
// the source took the message, and the caller should not dispatch it again.
int TwainProcessMessage(const MSG* message, HWND window) {
    TwainContext& c = ctx();
    if (!message || !c.managerOpen || !c.sourceOpen)
        return 0;
    TW_EVENT event{const_cast<MSG*>(message), MSG_NULL};
    const int consumed = toSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT ? 1 : 0;
    if (event.TWMessage == MSG_XFERREADY) {
        if (c.state != 0) {
            transfer();
            // Mode 0 closes everything after the transfer loop, mode 2 has done so from within it
            // at the last image, and otherwise the source stays open for further scans.
            if (c.multiScan == 0)
                closeAll();
            ended();
        }
    } else if (event.TWMessage == MSG_CLOSEDSREQ || event.TWMessage == MSG_CLOSEDSOK) {
        if (disableSource() && closeSource() && closeManager()) {
            c.state = 0;
            // The receiver is preferred, with the caller's window as a fallback when the receiver
            // is gone.
            HWND target = c.window && IsWindow(c.window) ? c.window : window;
            if (target && IsWindow(target)) {
                EnableWindow(target, TRUE);
                HWND parent = GetParent(target);
                SetForegroundWindow(parent ? parent : target);
            }
        }
        ended();
    }
    return consumed;
}

void TwainNoteWritten(const char* path) {
    // Paths reported outside an acquisition are ignored; during one, the latest replaces the one
    // before.
    if (path && *path && ctx().acquiring)
        ctx().lastWritten = path;
}

void CloseTwainAcquisition() {
    TwainContext& c = ctx();
    closeAll();
    // Catches a source that was opened but not enabled, which closeAll passes over. Clearing the
    // flag afterwards means that no end message follows a close made this way.
    if (c.sourceOpen && closeSource())
        closeManager();
    c.acquiring = false;
    c.lastWritten.clear();
}

void UseTwainEntry(TwainEntryProc entry) {
    // Refused while the manager is open, so a session is closed through the same entry that opened
    // it. The new entry takes effect at the next opening, and null returns to the DLL.
    if (!ctx().managerOpen)
        ctx().testEntry = entry;
}

unsigned TwainFileCounter() { return ctx().fileCounter; }

// Turns a picture delivered top row first, in red, green, blue order, into the layout of a
// platform bitmap: bottom row first, in blue, green, red order.
void FlipDibRows(HGLOBAL dib, int pixelType) {
    if (!dib)
        return;
    const SIZE_T size = GlobalSize(dib);
    auto* head = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!head)
        return;
    // A zero or negative side counts as 0, which leaves no bytes to move and the block unchanged.
    const uint64_t width = head->biWidth > 0 ? uint64_t(head->biWidth) : 0;
    const uint64_t height = head->biHeight > 0 ? uint64_t(head->biHeight) : 0;
    const uint64_t row = (uint64_t(head->biBitCount) * width + 31) / 32 * 4;
    const uint64_t offset = sizeof(BITMAPINFOHEADER) + uint64_t(head->biClrUsed) * sizeof(RGBQUAD);
    const uint64_t bytes = row * height;
    std::vector<uint8_t> copy;
    bool fits = head->biSize == sizeof(BITMAPINFOHEADER) && head->biClrUsed <= 256 && offset + bytes <= size;
    if (fits) {
        // The copy can be as large as the picture; if memory runs out, the picture stays as it was
        // and no exception leaves the function.
        try {
            copy.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            fits = false;
        }
    }
    if (fits && bytes > 0) {
        auto* pixels = reinterpret_cast<uint8_t*>(head) + offset;
        std::memcpy(copy.data(), pixels, size_t(bytes));
        const bool rgb = pixelType == TWPT_RGB && head->biBitCount == 24;
        for (uint64_t y = 0; y < height; ++y) {
            // Rows are read from the copy because the block is overwritten as the loop goes. With
            // 3 rows, row 0 receives old row 2, row 1 stays and row 2 receives old row 0.
            const uint8_t* src = copy.data() + (height - 1 - y) * row;
            uint8_t* dst = pixels + y * row;
            std::memcpy(dst, src, size_t(row));
            // Only red and blue change places; the padding at the end of the row is left as
            // copied.
            if (rgb)
                for (uint64_t x = 0; x < width; ++x)
                    std::swap(dst[x * 3], dst[x * 3 + 2]);
        }
    }
    GlobalUnlock(dib);
}
