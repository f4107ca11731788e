// The text side of the service protocol, free of any network: request paths,
// the reply-line reader over any byte source, the two field grammars, the
// encodings of values, and the small parsers of reply texts. Everything here
// bounds what it reads by the text it was given.
#pragma once

#include "nvapi/NvApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace nvapi {

constexpr std::size_t kPathBufferSize = 2048;
constexpr std::size_t kReplyBufferSize = 2048;
constexpr int kMaxFields = 20;
constexpr std::size_t kMaxSessionString = 279;
constexpr const char kReplyPrefix[] = "BRELVIXMESSAGE:";

// A request of the service: its path, and for the requests that carry a
// password, the form body that carries it instead of the path.
struct RequestText {
    std::string path;
    std::string body;  // empty: a GET
    ~RequestText();    // the body may hold a password: wiped
};

enum class Req : int {
    GetServer = 0, GetUserInfo = 1, PhotoCount = 2, PhotoList = 3, PhotoGetInfo = 4, PhotoSetInfo = 5,
    PhotoDownload = 6, Upload = 7, PhotoDelete = 8, AlbumCount = 10, AlbumGetInfo = 11,
    AlbumSetInfo = 12, AlbumNew = 13, AlbumDelete = 14, AlbumAddPhoto = 15, AlbumRemovePhoto = 16,
    AlbumPhotoCount = 17, AlbumPhotoList = 18, Login = 19, FinalizeUpload = 20, KioskGetOrder = 21,
    KioskGetOrderDetail = 22, KioskUpdateStatus = 23, KioskGetStatus = 24, EmailUpload = 25, MemberInfo = 26,
    SystemTime = 27,
};

// Fills request `index` (0..27) with its values in order: text values are
// percent-encoded, the session string (the first value of most requests) and
// a one-letter value are inserted as they are. Values of the body follow the
// path's. None when the index is unknown, the values do not match the
// template, or the path would not fit kPathBufferSize.
std::optional<RequestText> FormatRequestPath(int index, std::initializer_list<std::string_view> values);

// Every byte but A-Z a-z 0-9 "-._~" becomes "%XX".
std::string PercentEncode(std::string_view value);
// "LHENC1.0" and two upper-case hex digits per byte; empty for an empty value.
std::string EncodeHexText(std::string_view value);

// A session string the service issued is put into paths as it stands, so it
// may hold only query characters: A-Z a-z 0-9 "-._~=&" and "%XX", at most
// kMaxSessionString of them, at least one.
bool IsSafeSessionString(std::string_view text);
// A host name from a reply: letters, digits, "-", "." and ":" only.
bool IsPlainHostName(std::string_view text);

// Reads reply lines from a byte source into one 2,048-byte buffer. A source
// call fills `buffer` with up to `want` bytes and answers false on failure.
// Reading goes on until the buffer is full or the source gives nothing, so
// the lines do not depend on how the reply was cut into TCP writes.
class ReplyReader {
public:
    using Source = std::function<bool(char* buffer, std::size_t want, std::size_t* got)>;

    // Starts a new reply and answers its first line, or null.
    char* Begin(Source source);
    // The next line of the reply begun, or null at its end.
    char* Next();
    void Reset();

private:
    std::size_t Fill(std::size_t from);
    char* Scan();

    Source source_;
    char buffer_[kReplyBufferSize + 1] = {};
    std::size_t cursor_ = 0;
    std::size_t end_ = 0;
};

// A field table: the status first. Texts point into the line they came from.
struct Fields {
    const char* field[kMaxFields + 1] = {};
    int count = 0;

    const char* operator[](int i) const { return i >= 0 && i < count ? field[i] : nullptr; }
    // The status as a number; std::nullopt when it holds no digits.
    std::optional<int> Status() const;
};

// "/"-delimited fields: runs of delimiters count as one.
std::optional<Fields> SplitReplyFields(char* line, int most, int least);
// Length-prefixed fields, "/" n ":" and n characters each.
std::optional<Fields> ParseCountedFields(char* line, int most, int least);

// The decimal number at the start of a text (0 when there is none), held to int.
int LeadingNumber(const char* text);
// A 21-character "yyyy-mm-dd hh:mm:ss.f" stamp; any other length leaves `out` alone.
void ParseServerTimestamp(const char* text, SYSTEMTIME* out);
// The part after the first colon when the colon is not the first character,
// else the whole text.
const char* TextAfterColon(const char* text);
// Copies at most `capacity` - 1 bytes, cut on a whole UTF-8 character.
void CopyField(char* out, std::size_t capacity, const char* text);
void CopyField(char* out, std::size_t capacity, std::string_view text);

// Removes a final line feed and then a carriage return before it.
void TrimLineEnd(char* text);

// One item line of a kiosk order: name, copies and print size.
struct KioskItem {
    std::string name;
    int copies = 0;
    int width = 0;
    int height = 0;
};
KioskItem ParseKioskItem(const char* line);

// The size marker a photo download may begin with: FF D8 FF FE 00 08 "LH" and
// a 32-bit big-endian total. Answers the total, or none.
constexpr std::size_t kSizeMarkerLength = 12;
std::optional<uint32_t> ReadSizeMarker(const unsigned char* data, std::size_t size);

// Overwrites a text that may hold a secret in a way the compiler keeps.
void Wipe(std::string& text);

}  // namespace nvapi
