/*
 * Builds request paths and form bodies from numbered templates, and takes the server's replies
 * apart. FormatRequestPath fills a template with values, encoding them on the way. In the other
 * direction ReplyReader pulls bytes from a source into one fixed buffer and cuts lines in place,
 * after which SplitReplyFields or ParseCountedFields cuts a line into fields. Lines and fields
 * point into that buffer, so use or copy them before asking for the next line. Begin must come
 * before Next. The remaining helpers turn field texts into numbers, times and bounded strings.
 */
#include "Protocol_p.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace nvapi {

namespace {

// Values fill the path's placeholders first and then the body's. Request 16 takes session, album
// id, image id and then the password.
struct Template {
    const char* path;
    const char* body;  // the parameters that carry the password, sent as a form
};

// Indexed by request number. Requests 9 and 10 (like 2 and 3, 17 and 18) are
// the same path; each export keeps its own number.
constexpr Template kTemplates[] = {
    {"/servlet/com.api.GetServer?IP=Y", nullptr},
    {"/servlet/com.api2.GetUserInfo?%s", nullptr},
    {"/servlet/com.api2.ImageList?version=2&%s", nullptr},
    {"/servlet/com.api2.ImageList?version=2&%s", nullptr},
    {"/servlet/com.api2.ImageGetInfo?%s&imageid=%s", nullptr},
    {"/servlet/com.api2.UpdateImageDesc?%s&imageid=%s&description=%s&caption=%s&keyword=%s", nullptr},
    {"/servlet/com.api2.GetImage?reportsize=y&%s&imageid=%s&type=%c", nullptr},
    {"/servlet/com.api2.Upload?%s&keyword=%s&caption=%s&description=%s", nullptr},
    {"/servlet/com.api2.DeleteImage?%s&imageid=%s", nullptr},
    {"/servlet/com.api2.AlbumList?version=2&%s", nullptr},
    {"/servlet/com.api2.AlbumList?version=2&%s", nullptr},
    {"/servlet/com.api2.AlbumGetInfo?%s&albumid=%s", nullptr},
    {"/servlet/com.api2.AlbumSetInfo?%s&albumid=%s&name=%s&description=%s", nullptr},
    {"/servlet/com.api2.MakeNewAlbum?version=2&%s&albumname=%s&albumdesc=%s", nullptr},
    {"/servlet/com.api2.AlbumDelete?%s&albumid=%s", nullptr},
    {"/servlet/com.api2.AlbumAddImage?%s&albumid=%s&imageid=%s", nullptr},
    {"/servlet/com.api2.AlbumRemoveImage?%s&albumid=%s&imageid=%s", "password=%s"},
    {"/servlet/com.api2.AlbumImageList?%s&albumid=%s", nullptr},
    {"/servlet/com.api2.AlbumImageList?%s&albumid=%s", nullptr},
    {"/servlet/com.api2.ApiLogin", "username=%s&password=%s"},
    {"/servlet/com.api.FinalizeUpload?pictid=%s&shareto=%s", "username=%s&password=%s"},
    {"/servlet/com.api.kiosk.GetOrder?kioskid=%s&code=%s", nullptr},
    {"/servlet/com.api.kiosk.GetOrderDetail?kioskid=%s&code=%s&orderid=%s", nullptr},
    {"/servlet/com.api.kiosk.UpdateOrderStatus?kioskid=%s&code=%s&orderid=%s&status=%s", nullptr},
    {"/servlet/com.api.kiosk.GetOrderStatus?kioskid=%s&code=%s&orderid=%s", nullptr},
    {"/servlet/com.api2.UploadEmail?%s&starttime=%s&endtime=%s", nullptr},
    {"/servlet/com.api2.GetMemberInfo?version=2&%s", nullptr},
    {"/servlet/com.api2.GetSystemTime?%s", nullptr},
};
constexpr int kTemplateCount = static_cast<int>(sizeof kTemplates / sizeof kTemplates[0]);
// An entry's position is its request number, so an insertion renumbers all that follow. This
// checks the count, not the order.
static_assert(kTemplateCount == 28);

bool isUnreserved(unsigned char c) {
    // Explicit ranges keep the result independent of the locale and exclude every byte from 0x80
    // up.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Appends one template, taking its values from `next`. The first "%s" of a
// template that starts with the session is inserted raw.
bool expand(const char* tmpl, bool rawFirst, const std::string_view*& next, const std::string_view* end,
            std::string& out) {
    bool first = true;
    for (const char* p = tmpl; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        // Too few values fail the whole request instead of leaving a gap in it.
        if (next == end)
            return false;
        std::string_view value = *next++;
        if (*p == 'c') {
            // A "%c" value is a single character and is inserted without encoding.
            if (value.size() != 1)
                return false;
            out += value;
        } else if (first && rawFirst) {
            // The session string already has the form of a query, and encoding would turn its "="
            // and "&" into data.
            out += value;
        } else {
            std::string encoded = PercentEncode(value);
            out += encoded;
            // The encoded copy may hold a password, so it is cleared before its memory is freed.
            Wipe(encoded);
        }
        first = false;
    }
    return true;
}

}  // namespace

RequestText::~RequestText() { Wipe(body); }

// Gives nothing for an unknown index, a wrong number of values or a path that is too long. Request
// 4 with a session and "a b" ends in the session followed by "&imageid=a%20b".
std::optional<RequestText> FormatRequestPath(int index, std::initializer_list<std::string_view> values) {
    if (index < 0 || index >= kTemplateCount)
        return std::nullopt;
    const Template& t = kTemplates[index];
    // The session string leads every path but discovery, login and the
    // requests made without a session.
    const bool rawSession = index != 0 && (index < 19 || index > 24);
    RequestText text;
    // Room for the longest account up front, so no growing copy of a
    // password is left behind in freed memory.
    if (t.body)
        text.body.reserve(2048);
    // Both expand calls advance this same pointer, so the body continues where the path stopped.
    const std::string_view* next = values.begin();
    if (!expand(t.path, rawSession, next, values.end(), text.path))
        return std::nullopt;
    if (t.body && !expand(t.body, false, next, values.end(), text.body))
        return std::nullopt;
    // Left-over values mean that caller and template disagree. A long path is refused, not cut,
    // since a cut one would be a different request.
    if (next != values.end() || text.path.size() >= kPathBufferSize)
        return std::nullopt;
    return text;
}

std::string PercentEncode(std::string_view value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte is the worst case, so the string never regrows and leaves no
    // partial copy behind.
    out.reserve(value.size() * 3);
    for (char ch : value) {
        // Without the unsigned cast a byte above 0x7F could give a negative index into `digits`.
        // The bytes C3 A9 become "%C3%A9", and a space becomes "%20".
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// "AB" becomes "LHENC1.04142", while empty text stays empty, without the prefix.
std::string EncodeHexText(std::string_view value) {
    if (value.empty())
        return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "LHENC1.0";
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Matters because expand inserts the session string as it stands. Spaces, line ends, "#" and "/"
// are refused: "u=a%20b&k=1" passes, "a%2" does not.
bool IsSafeSessionString(std::string_view text) {
    if (text.empty() || text.size() > kMaxSessionString)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return false;
            if (!isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            // Skips the two hex digits; the loop itself steps over the "%".
            i += 2;
        } else if (!isUnreserved(static_cast<unsigned char>(c)) && c != '=' && c != '&') {
            return false;
        }
    }
    return true;
}

// Tests characters and length, not whether the name is well formed. The colon admits "host:8080"
// and "::1", but "[::1]" fails on its brackets.
bool IsPlainHostName(std::string_view text) {
    if (text.empty() || text.size() > 255)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '.' || c == ':';
    });
}

// --- Reply lines -----------------------------------------------------------

void ReplyReader::Reset() {
    // Without a source, Next returns null until Begin is called again.
    source_ = nullptr;
    cursor_ = end_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

// Appends after the first `from` bytes until the buffer is full or the source ends, and returns
// how many bytes were new. A failed read counts as the end.
std::size_t ReplyReader::Fill(std::size_t from) {
    std::size_t at = from;
    while (source_ && at < kReplyBufferSize) {
        std::size_t got = 0;
        if (!source_(buffer_ + at, kReplyBufferSize - at, &got) || got == 0)
            break;
        // Guards the buffer against a source that reports more than it was asked for.
        at += std::min(got, kReplyBufferSize - at);
    }
    end_ = at;
    // With a full buffer this writes at index kReplyBufferSize, so the array needs one byte beyond
    // that size.
    buffer_[end_] = '\0';
    return at - from;
}

char* ReplyReader::Begin(Source source) {
    Reset();
    source_ = std::move(source);
    if (Fill(0) == 0)
        return nullptr;
    return Scan();
}

char* ReplyReader::Next() {
    if (!source_)
        return nullptr;
    return Scan();
}

char* ReplyReader::Scan() {
    for (;;) {
        const std::size_t start = cursor_;
        char* b = buffer_;
        for (std::size_t i = start; i < end_; ++i) {
            const char c = b[i];
            if (c == '\n') {
                // A bare "\n" ends a line only as the last byte of a buffer that is not full.
                // Elsewhere it needs "<br>" or "<br>" and "\r" before it, so text with line breaks
                // stays in one piece.
                const bool lastByte = i + 1 == end_ && end_ < kReplyBufferSize;
                const bool afterTag = i >= start + 4 && std::memcmp(b + i - 4, "<br>", 4) == 0;
                const bool afterTagCr = i >= start + 5 && std::memcmp(b + i - 5, "<br>\r", 5) == 0;
                if (!lastByte && !afterTag && !afterTagCr)
                    continue;
                b[i] = '\0';
                std::size_t next = i + 1;
                bool skippedCr = false;
                if (next < end_ && b[next] == '\r') {
                    ++next;
                    skippedCr = true;
                }
                cursor_ = next;
                // Removes the line's own ending, so "abc<br>\r\n" yields "abc". The length tests
                // keep the comparison from reaching back into the previous line. After "\n\r" the
                // text is left as it is.
                if (!skippedCr) {
                    std::size_t len = i - start;
                    if (len >= 4 && std::memcmp(b + i - 4, "<br>", 4) == 0)
                        b[i - 4] = '\0';
                    else if (len >= 5 && std::memcmp(b + i - 5, "<br>\r", 5) == 0)
                        b[i - 5] = '\0';
                    else if (len >= 1 && b[i - 1] == '\r')
                        b[i - 1] = '\0';
                }
                return b + start;
            }
            // A tag followed by text on the same line ends the line at the tag.
            if (i >= start + 6 && std::memcmp(b + i - 4, "<br>", 4) == 0 && c != '\r' &&
                !(i + 1 < end_ && b[i + 1] == '\n')) {
                // With "ok<br>next" this returns "ok" and leaves the cursor on the "n", which
                // opens the next line.
                b[i - 4] = '\0';
                cursor_ = i;
                return b + start;
            }
        }
        // No line end in the data: keep the unfinished line and read more,
        // when it fits in the part of the buffer already consumed.
        const std::size_t rest = end_ - start;
        // With 3000 bytes consumed and 200 left, the rest moves to the front and reading goes on
        // behind it. With 100 consumed and 200 left the scan gives up.
        if (rest > start)
            return nullptr;
        std::memmove(b, b + start, rest);
        cursor_ = 0;
        // No new bytes means the line will never be finished, so it is not returned.
        if (Fill(rest) == 0)
            return nullptr;
    }
}

// --- Fields ----------------------------------------------------------------

std::optional<int> Fields::Status() const {
    const char* s = field[0];
    if (!s || count < 1)
        return std::nullopt;
    const char* p = s;
    if (*p == '-' || *p == '+')
        ++p;
    // LeadingNumber gives 0 for plain words, and 0 is the success status. Demanding a digit keeps
    // an error text from passing as success.
    if (!isDigit(*p))
        return std::nullopt;
    return LeadingNumber(s);
}

namespace {

bool hasPrefix(const char* line) {
    // The size minus one leaves out the terminator. A null line counts as having no prefix, so
    // both parsers accept one.
    return line && std::strncmp(line, kReplyPrefix, sizeof kReplyPrefix - 1) == 0;
}

// "/" digits ":" at `p`; sets `value` past the colon and `length`.
bool fieldHeader(const char* p, const char** value, long* length) {
    if (*p != '/')
        return false;
    const char* q = p + 1;
    long n = 0;
    while (isDigit(*q)) {
        // Once the value reaches INT_MAX / 10 further digits are read but not added, so a long run
        // of them cannot overflow.
        if (n < INT_MAX / 10)
            n = n * 10 + (*q - '0');
        ++q;
    }
    if (*q != ':')
        return false;
    // Both outputs are optional, which lets a caller merely test for a header.
    if (value)
        *value = q + 1;
    if (length)
        *length = n;
    return true;
}

}  // namespace

std::optional<Fields> SplitReplyFields(char* line, int most, int least) {
    if (most > kMaxFields || most < 1 || !hasPrefix(line))
        return std::nullopt;
    Fields f;
    char* p = line + sizeof kReplyPrefix - 1;
    auto token = [&p](const char* delimiters) -> char* {
        // A run of delimiters counts as one, so empty fields vanish and later ones move up. After
        // the prefix, "/0//count:3" gives "0" and "count:3".
        p += std::strspn(p, delimiters);
        if (!*p)
            return nullptr;
        char* begin = p;
        p += std::strcspn(p, delimiters);
        if (*p)
            *p++ = '\0';
        return begin;
    };
    // A comma does not end the status, though it does end the fields after it.
    char* status = token("/\r\n");
    if (!status)
        return std::nullopt;
    f.field[f.count++] = status;
    while (f.count < most) {
        char* t = token("/,\r\n");
        if (!t)
            break;
        f.field[f.count++] = t;
    }
    if (f.count < least)
        return std::nullopt;
    // The null after the last field marks a missing one for callers. It needs a spare element when
    // `most` is kMaxFields.
    f.field[f.count] = nullptr;
    return f;
}

// Reads a status followed by "/length:value" fields, so values may hold commas and slashes. After
// the prefix, "/0/3:abc/2:xy" gives "0", "abc" and "xy".
std::optional<Fields> ParseCountedFields(char* line, int most, int least) {
    if (most > kMaxFields || most < 1 || !hasPrefix(line))
        return std::nullopt;
    Fields f;
    char* p = line + sizeof kReplyPrefix - 1;
    if (*p == '/')
        ++p;
    // Ends are written once every header has been found, as an end may fall
    // on the "/" that opens the next header.
    char* ends[kMaxFields + 1];
    int endCount = 0;
    f.field[f.count++] = p;
    if (*p) {
        // The first character is taken unseen, which lets a sign such as that of "-1" through.
        ++p;
        while (isDigit(*p))
            ++p;
    }
    ends[endCount++] = p;
    while (f.count < most) {
        const char* value = nullptr;
        long n = 0;
        if (!fieldHeader(p, &value, &n))
            break;
        char* v = const_cast<char*>(value);
        char* q = v;
        for (long taken = 0; taken < n && *q; ++taken) {
            // A new header ends the value even when the declared length is larger: in
            // "/9:abc/2:xy" the first value is still "abc".
            if (*q == '/' && fieldHeader(q, nullptr, nullptr))
                break;
            // A byte from 0x80 up, or a slash, counts as one character together with the byte
            // after it. Testing q[1] keeps the step from passing the terminator.
            if ((static_cast<unsigned char>(*q) >= 0x80 || *q == '/') && q[1])
                q += 2;
            else
                ++q;
        }
        f.field[f.count++] = v;
        ends[endCount++] = q;
        p = q;
    }
    for (int i = 0; i < endCount; ++i)
        *ends[i] = '\0';
    if (f.count < least)
        return std::nullopt;
    f.field[f.count] = nullptr;
    return f;
}

// --- Small texts -----------------------------------------------------------

int LeadingNumber(const char* text) {
    // "12abc" gives 12, null or "abc" gives 0, and "99999999999" is held at INT_MAX. A caller that
    // must tell 0 from no number has to check the text itself.
    if (!text)
        return 0;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Expects 21 characters laid out as "YYYY-MM-DD hh:mm:ss.f", read by position without checking the
// separators. Text of another length leaves `out` untouched.
void ParseServerTimestamp(const char* text, SYSTEMTIME* out) {
    if (!text || !out || std::strlen(text) != 21)
        return;
    auto number = [text](int at, int digits) {
        int v = 0;
        for (int i = 0; i < digits && isDigit(text[at + i]); ++i)
            v = v * 10 + (text[at + i] - '0');
        return static_cast<WORD>(v);
    };
    out->wYear = number(0, 4);
    out->wMonth = number(5, 2);
    out->wDay = number(8, 2);
    out->wHour = number(11, 2);
    out->wMinute = number(14, 2);
    out->wSecond = number(17, 2);
    out->wMilliseconds = 0;
    // SYSTEMTIME counts weekdays from 0 to 6, so this value names none of them; the weekday is not
    // worked out.
    out->wDayOfWeek = 8;
}

const char* TextAfterColon(const char* text) {
    if (!text)
        return "";
    const char* colon = std::strchr(text, ':');
    // "id:5" gives "5" and "a:b:c" gives "b:c". Text without a colon, or starting with one, comes
    // back whole, and the result is never null.
    return colon && colon != text ? colon + 1 : text;
}

void CopyField(char* out, std::size_t capacity, std::string_view text) {
    if (!out || capacity == 0)
        return;
    std::size_t n = std::min(text.size(), capacity - 1);
    if (n < text.size()) {
        // Never end inside a UTF-8 sequence: step back over continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void CopyField(char* out, std::size_t capacity, const char* text) {
    CopyField(out, capacity, std::string_view(text ? text : ""));
}

void TrimLineEnd(char* text) {
    std::size_t n = std::strlen(text);
    // Removes one line end, "\n" or "\r\n"; a lone "\r" stays.
    if (n && text[n - 1] == '\n') {
        text[--n] = '\0';
        if (n && text[n - 1] == '\r')
            text[--n] = '\0';
    }
}

// "0/7:a/b.jpg/copies:2/size:10x15" gives the name "a/b.jpg", 2 copies, width 10 and height 15. A
// line that stops early leaves the remaining members at their defaults.
KioskItem ParseKioskItem(const char* line) {
    KioskItem item;
    if (!line)
        return item;
    const char* end = line + std::strlen(line);
    const char* p = line;
    if (const char* slash = std::strchr(line, '/'); slash && slash != line)
        p = slash + 1;
    const char* colon = std::strchr(p, ':');
    if (!colon)
        return item;
    // The name is taken by its declared length and not up to a delimiter, so it may contain "/"
    // and ":".
    long n = LeadingNumber(p);
    const char* name = colon + 1;
    // The declared length never reaches past the line.
    n = std::clamp<long>(n, 0, end - name);
    item.name.assign(name, static_cast<std::size_t>(n));
    p = name + n;
    // Steps over the separator behind the name, but not over the end of the line.
    if (*p)
        ++p;
    const char* copiesEnd = std::strchr(p, '/');
    if (!copiesEnd)
        copiesEnd = end;
    std::string copies(p, copiesEnd);
    item.copies = LeadingNumber(TextAfterColon(copies.c_str()));
    // Without a slash copiesEnd is the line's terminator, so there is no size part to read.
    if (*copiesEnd != '/')
        return item;
    p = copiesEnd + 1;
    if (const char* c = std::strchr(p, ':'); c && c != p)
        p = c + 1;
    else if (*p)
        ++p;
    const char* sizeEnd = std::strchr(p, '/');
    std::string size(p, sizeEnd ? sizeEnd : end);
    // Both dimensions are set together, and only if something stands before the "x".
    if (std::size_t x = size.find('x'); x != std::string::npos && x > 0) {
        item.width = LeadingNumber(size.c_str());
        item.height = LeadingNumber(size.c_str() + x + 1);
    }
    return item;
}

std::optional<uint32_t> ReadSizeMarker(const unsigned char* data, std::size_t size) {
    static const unsigned char marker[8] = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x08, 'L', 'H'};
    if (!data || size < kSizeMarkerLength || std::memcmp(data, marker, sizeof marker) != 0)
        return std::nullopt;
    // The size is stored with its highest byte first: 00 01 00 00 is 65536. Widening each byte
    // before the shift keeps one from 0x80 up out of the sign bit of an int.
    return (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | uint32_t{data[11]};
}

void Wipe(std::string& text) {
    // An ordinary memset on a string about to be freed may be optimised away. This clears the
    // current text but not buffers the string outgrew earlier, which is why FormatRequestPath
    // reserves its room first.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace nvapi
