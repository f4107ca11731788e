// SANE behind the image sources.
#include "Scanner.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace lhtwain {

namespace {

// Runs SANE for the sources: SaneSession counts the users of the library and lists devices, and
// Scanner holds one open device and scans on a worker thread. start launches the worker, which
// calls scan to apply the settings, check the announced format, read the data and repack it into
// unpadded rows. Two atomic flags, busy_ and cancelled_, link the worker with the threads that
// call cancel or start. The handle must outlive the worker, so closing first cancels and joins.
// This mutex guards the session count and the device listing.
std::mutex& saneLock() {
    static std::mutex m;
    return m;
}
// Sessions that hold SANE initialised; a session whose sane_init failed is not counted.
int g_sessions = 0;

// Walks the descriptors from 1, since option 0 holds the option count, until SANE returns null. An
// inactive or read-only option is treated as absent, and index is written only on a match.
const SANE_Option_Descriptor* findOption(SANE_Handle h, const char* name, SANE_Int& index) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d)
            return nullptr;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
            SANE_OPTION_IS_SETTABLE(d->cap)) {
            index = i;
            return d;
        }
    }
}

bool listHas(const SANE_Option_Descriptor* d, const char* value) {
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
        if (std::strcmp(*s, value) == 0)
            return true;
    return false;
}

// Leaves the device as it is when the option is absent or does not list this exact value, so a
// request is a wish and not a guarantee.
void setString(SANE_Handle h, const char* name, const char* value) {
    SANE_Int i = 0;
    const SANE_Option_Descriptor* d = findOption(h, name, i);
    if (!d || d->type != SANE_TYPE_STRING || !listHas(d, value))
        return;
    // SANE expects a buffer of the option's full size; the zero fill also terminates the string.
    std::vector<char> buf(size_t(std::max<SANE_Int>(d->size, SANE_Int(std::strlen(value) + 1))), '\0');
    std::memcpy(buf.data(), value, std::strlen(value));
    sane_control_option(h, i, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
}

void setNumber(SANE_Handle h, const char* name, int value) {
    SANE_Int i = 0;
    const SANE_Option_Descriptor* d = findOption(h, name, i);
    if (!d || d->size < SANE_Int(sizeof(SANE_Word)))
        return;
    // A fixed-point option holds 16 fractional bits, so 300 is sent as 300 * 65536 = 19660800.
    SANE_Word w = 0;
    if (d->type == SANE_TYPE_INT)
        w = value;
    else if (d->type == SANE_TYPE_FIXED)
        w = SANE_FIX(value);
    else
        return;
    // The backend reads the option's whole size: an array option gets the value in every word.
    std::vector<SANE_Word> words((size_t(d->size) + sizeof(SANE_Word) - 1) / sizeof(SANE_Word), w);
    sane_control_option(h, i, SANE_ACTION_SET_VALUE, words.data(), nullptr);
}

// Reads the first word of a numeric option and drops any fraction. The fallback comes back when
// the option is missing, not settable, of another type or unreadable.
int getNumber(SANE_Handle h, const char* name, int fallback) {
    SANE_Int i = 0;
    const SANE_Option_Descriptor* d = findOption(h, name, i);
    if (!d || d->size < SANE_Int(sizeof(SANE_Word)) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return fallback;
    std::vector<SANE_Word> value(size_t(d->size) / sizeof(SANE_Word) + 1);
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return fallback;
    return d->type == SANE_TYPE_INT ? value[0] : int(SANE_UNFIX(value[0]));
}

}  // namespace

SaneSession::SaneSession() {
    std::lock_guard g(saneLock());
    // The first session starts SANE and later ones just raise the count. After a failure the count
    // stays 0, so the next session tries again.
    if (g_sessions == 0) {
        SANE_Int version = 0;
        ok_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
        if (!ok_)
            return;
    }
    ok_ = true;
    ++g_sessions;
}

SaneSession::~SaneSession() {
    // A session that failed to start was never counted and must not lower the count.
    if (!ok_)
        return;
    std::lock_guard g(saneLock());
    if (--g_sessions == 0)
        sane_exit();
}

std::vector<DeviceInfo> SaneSession::devices() const {
    std::vector<DeviceInfo> out;
    if (!ok_)
        return out;
    std::lock_guard g(saneLock());
    const SANE_Device** list = nullptr;
    // The list belongs to SANE and lasts only until a later call, so the strings are copied out;
    // null ones become empty.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return out;
    for (; *list; ++list) {
        const SANE_Device* d = *list;
        out.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : "",
                       d->type ? d->type : ""});
    }
    return out;
}

Scanner::~Scanner() { close(); }

bool Scanner::open(const std::string& saneName) {
    close();
    // On failure the handle is reset to null, so isOpen does not report a half-opened device.
    return sane_open(saneName.c_str(), &handle_) == SANE_STATUS_GOOD || (handle_ = nullptr, false);
}

void Scanner::close() {
    // The order matters: cancelling makes a running scan end early, joining waits until the worker
    // has stopped using the handle, and only then is it closed.
    cancel();
    join();
    if (handle_)
        sane_close(handle_);
    handle_ = nullptr;
}

void Scanner::cancel() {
    // The flag stops the read loop between two reads, while sane_cancel ends a read in progress.
    cancelled_ = true;
    if (handle_ && busy_)
        sane_cancel(handle_);
}

void Scanner::join() {
    if (worker_.joinable())
        worker_.join();
}

bool Scanner::start(const ScanSettings& settings, std::function<void(std::optional<ScannedImage>)> done) {
    // A refused start returns false and never calls done.
    if (!handle_ || busy_)
        return false;
    // A finished worker stays joinable until joined, and assigning a new thread over a joinable
    // one would terminate the process.
    join();
    busy_ = true;
    cancelled_ = false;
    worker_ = std::thread([this, settings, done = std::move(done)] {
        auto image = scan(settings);
        sane_cancel(handle_);  // ends the frame; SANE wants it after every scan
        // Cleared before done runs, so the receiver already sees the scanner as idle. As done runs
        // on the worker itself, it must not call start, join or close, which would make the thread
        // join itself.
        busy_ = false;
        // A cancel that arrives after the last row still discards the picture.
        done(cancelled_ ? std::nullopt : std::move(image));
    });
    return true;
}

// The mode is set before depth and resolution because a SANE mode change can alter which options
// are active; the setters look their option up afresh.
void Scanner::applySettings(const ScanSettings& s) {
    SANE_Int i = 0;
    const SANE_Option_Descriptor* mode = findOption(handle_, SANE_NAME_SCAN_MODE, i);
    if (s.mode == ScanMode::Colour) {
        setString(handle_, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR);
        setNumber(handle_, SANE_NAME_BIT_DEPTH, 8);
    } else if (s.mode == ScanMode::Grey) {
        setString(handle_, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);
        setNumber(handle_, SANE_NAME_BIT_DEPTH, 8);
    } else if (mode && listHas(mode, SANE_VALUE_SCAN_MODE_LINEART)) {
        setString(handle_, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART);
    } else {
        // Devices without a line-art mode scan grey at one bit.
        setString(handle_, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);
        setNumber(handle_, SANE_NAME_BIT_DEPTH, 1);
    }
    setNumber(handle_, SANE_NAME_SCAN_RESOLUTION, s.resolution);
}

std::optional<ScannedImage> Scanner::scan(const ScanSettings& settings) {
    applySettings(settings);
    if (sane_start(handle_) != SANE_STATUS_GOOD)
        return std::nullopt;
    // SANE guarantees exact parameters only once the scan has started, so they are read here and
    // not before.
    SANE_Parameters p{};
    if (sane_get_parameters(handle_, &p) != SANE_STATUS_GOOD)
        return std::nullopt;
    // Only single-frame grey and colour pictures of 1, 8 or 16 bits are taken.
    const bool grey = p.format == SANE_FRAME_GRAY, rgb = p.format == SANE_FRAME_RGB;
    // A frame that is not the last means the colours come in separate passes, which is refused, as
    // is one-bit colour.
    if (!(grey || rgb) || !p.last_frame || (p.depth != 1 && p.depth != 8 && p.depth != 16) || (rgb && p.depth == 1))
        return std::nullopt;
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxScanSide || p.lines == 0 || p.lines > kMaxScanSide)
        return std::nullopt;
    const int channels = rgb ? 3 : 1;
    // Bytes a line needs at least, rounded up: 2550 one-bit pixels take 319, and the same width in
    // 8-bit colour takes 7650. The device may send longer, padded lines but not shorter ones.
    const uint64_t lineBytes = (uint64_t(p.pixels_per_line) * channels * p.depth + 7) / 8;
    if (p.bytes_per_line <= 0 || uint64_t(p.bytes_per_line) < lineBytes)
        return std::nullopt;
    // Stays 0 for an unknown length, so nothing is reserved and the check in the read loop
    // enforces the limit.
    const uint64_t expected = p.lines > 0 ? uint64_t(p.bytes_per_line) * uint64_t(p.lines) : 0;
    if (expected > kMaxScanBytes)
        return std::nullopt;

    // A device that does not know its length (-1) is read to its end, within the limits.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(expected));
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        if (cancelled_)
            return std::nullopt;
        SANE_Int n = 0;
        // A good read may deliver fewer bytes than asked for, so the loop relies on the
        // end-of-file status and not on the count.
        const SANE_Status st = sane_read(handle_, chunk.data(), SANE_Int(chunk.size()), &n);
        if (st == SANE_STATUS_EOF)
            break;
        if (st != SANE_STATUS_GOOD)
            return std::nullopt;
        if (raw.size() + size_t(n) > kMaxScanBytes)
            return std::nullopt;
        raw.insert(raw.end(), chunk.begin(), chunk.begin() + n);
    }
    // An incomplete last line is dropped by the division. If 1000 lines were announced and 999
    // arrived whole, the scan fails.
    const size_t lines = raw.size() / size_t(p.bytes_per_line);
    if (lines == 0 || lines > size_t(kMaxScanSide) || (p.lines > 0 && lines < size_t(p.lines)))
        return std::nullopt;

    ScannedImage image;
    image.width = p.pixels_per_line;
    image.height = int(lines);
    // Sixteen-bit samples are reduced to eight, so colour gives 24 and grey gives 8. The width and
    // this depth must be set before rowBytes is used.
    image.bitsPerPixel = p.depth == 1 ? 1 : 8 * channels;
    image.resolution = getNumber(handle_, SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    const size_t out = image.rowBytes();
    image.rows.resize(out * lines);
    for (size_t y = 0; y < lines; ++y) {
        const uint8_t* src = raw.data() + y * size_t(p.bytes_per_line);
        uint8_t* dst = image.rows.data() + y * out;
        if (p.depth == 16) {
            // Sixteen-bit samples come in the host's byte order: keep the high byte.
            for (size_t i = 0; i < out; ++i) {
                // Here out counts samples as well as bytes, so the source advances by two: 0xABCD
                // becomes 0xAB. The copy avoids a misaligned read.
                uint16_t v;
                std::memcpy(&v, src + i * 2, 2);
                dst[i] = uint8_t(v >> 8);
            }
        } else {
            // Copies just the used part of the line and leaves the device's padding behind. SANE's
            // one-bit data already has 1 as black.
            std::memcpy(dst, src, out);
        }
    }
    return image;
}

}  // namespace lhtwain
