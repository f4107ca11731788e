/*
 * Runs reply bytes through the protocol parsers and aborts when a result breaks a rule. One entry
 * reads a body twice, whole and in small pieces, compares the lines and then parses each of them;
 * the other hands one text to the small single-value parsers. Results are checked for bounds and
 * form, seldom for exact values.
 */
#include "NvApiFuzz.h"

#include "Protocol_p.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace nvapi {

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Every line of the body read with reads of at most `piece` bytes (0: whole).
std::vector<std::string> linesOf(const std::string& body, std::size_t piece, std::vector<std::string>* copies) {
    std::size_t at = 0;
    ReplyReader reader;
    std::vector<std::string> lines;
    // Stands in for the network: it hands out the next bytes of the body, and once they run out it
    // still succeeds with a count of 0, which marks the end.
    auto source = [&](char* buffer, std::size_t want, std::size_t* got) {
        std::size_t n = std::min(want, body.size() - at);
        if (piece)
            n = std::min(n, piece);
        std::memcpy(buffer, body.data() + at, n);
        at += n;
        *got = n;
        return true;
    };
    for (char* line = reader.Begin(source); line; line = reader.Next()) {
        lines.emplace_back(line);
        if (copies)
            copies->emplace_back(line);
        // A body of n bytes holds at most n line ends and so n + 1 lines; more means the reader is
        // repeating itself.
        check(lines.size() <= body.size() + 1);
    }
    return lines;
}

void checkFields(const std::optional<Fields>& f, const std::string& line, int most) {
    if (!f)
        return;
    // A parse that succeeds has at least one field and no more than were asked for, and no field
    // can be longer than its line.
    check(f->count >= 1 && f->count <= most);
    for (int i = 0; i < f->count; ++i)
        check(f->field[i] && std::strlen(f->field[i]) <= line.size());
}

}  // namespace

int fuzzReplyLines(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 17;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> copies;
    const auto whole = linesOf(body, 0, nullptr);
    check(linesOf(body, piece, &copies) == whole);
    for (std::string& line : copies) {
        // The line's length picks the field limit, from 1 up to kMaxFields, so the corpus also
        // covers lines with more fields than allowed.
        const int most = 1 + static_cast<int>(line.size() % kMaxFields);
        // Each parser takes a writable buffer, so each gets a fresh copy and cannot see the
        // other's changes.
        std::string a = line, b = line;
        checkFields(SplitReplyFields(a.data(), most, 1), line, most);
        checkFields(ParseCountedFields(b.data(), most, 1), line, most);
        KioskItem item = ParseKioskItem(line.c_str());
        check(item.name.size() <= line.size());
    }
    return 0;
}

int fuzzReplyTexts(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Cuts at the first zero byte, so that size() agrees with what the C-string parsers see.
    text = text.substr(0, std::strlen(text.c_str()));

    std::string server = text.substr(0, 255);
    TrimLineEnd(server.data());
    if (IsPlainHostName(server.c_str()))
        check(server.find_first_of("/?#@ \r\n") == std::string::npos);

    if (auto total = ReadSizeMarker(data, size))
        check(size >= kSizeMarkerLength);

    SYSTEMTIME st{};
    ParseServerTimestamp(text.c_str(), &st);
    // Length alone decides which outcome is expected; for any length but 21 the weekday must still
    // be the zero set above.
    if (text.size() == 21)
        check(st.wDayOfWeek == 8 && st.wMilliseconds == 0);
    else
        check(st.wDayOfWeek == 0);

    if (IsSafeSessionString(text))
        check(text.size() <= kMaxSessionString && text.find_first_of("\r\n /?#") == std::string::npos);

    const char* after = TextAfterColon(text.c_str());
    check(after >= text.c_str() && after <= text.c_str() + text.size());

    char field[16];
    CopyField(field, sizeof field, text);
    check(std::strlen(field) < sizeof field);
    return 0;
}

}  // namespace nvapi
