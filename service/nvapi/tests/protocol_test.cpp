// The protocol texts without a network: reply lines over any cutting of the
// body, both field grammars, request paths and the small reply texts.
#include "NvApiFuzz.h"
#include "Protocol_p.h"
#include "corpus_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace nvapi;

// All lines of `body`, read in pieces of at most `piece` bytes (0: whole).
std::vector<std::string> linesOf(const std::string& body, std::size_t piece = 0) {
    std::size_t at = 0;
    ReplyReader reader;
    // Stands in for the network read. Once the body is used up it still returns true but with zero
    // bytes, which is how the reader learns of the end; false would mean a failed read.
    auto source = [&](char* buffer, std::size_t want, std::size_t* got) {
        std::size_t n = std::min(want, body.size() - at);
        if (piece)
            n = std::min(n, piece);
        std::memcpy(buffer, body.data() + at, n);
        at += n;
        *got = n;
        return true;
    };
    std::vector<std::string> lines;
    // Each line is copied before Next runs, so the result doesn't depend on the reader's buffer
    // staying as it was.
    for (char* line = reader.Begin(source); line; line = reader.Next())
        lines.emplace_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(ReplyLines, LineEndsOfTheServiceAndBareLineFeeds) {
    // A bare LF with no tag before it splits nothing while more text follows; it is only dropped
    // at the end of the body. So "one", "two", "three", each with an LF, make one line, and
    // without the last LF there is no line at all. A tag can split without an LF right behind it,
    // as in "first<br>second", but not when it stands too near the line start.
    struct Case {
        const char* name;
        std::string body;
        Lines lines;
    } cases[] = {
        {"tag, CR, LF", "BRELVIXMESSAGE:0/1<br>\r\nBRELVIXMESSAGE:0/2<br>\r\n", {"BRELVIXMESSAGE:0/1", "BRELVIXMESSAGE:0/2"}},
        {"tag and LF", "a<br>\nb<br>\n", {"a", "b"}},
        {"final bare LF of a short reply", "a<br>\r\nlast\n", {"a", "last"}},
        {"final CR LF of a short reply", "only\r\n", {"only"}},
        {"bare LFs are joined", "one\ntwo\nthree\n", {"one\ntwo\nthree"}},
        {"no final LF, no line", "one\ntwo", {}},
        {"LF then CR keeps the tag", "a<br>\n\rb<br>\n", {"a<br>", "b"}},
        {"tag and text on one line", "first<br>second\n", {"first", "second"}},
        {"tag, a character and LF", "ab<br>x\nnext<br>\n", {"ab<br>x\nnext"}},
        {"tag too near the line start", "a<br>b\n", {"a<br>b"}},
        {"empty body", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.body), c.lines);
        // However the reply is cut into reads, the lines are the same.
        EXPECT_EQ(linesOf(c.body, 1), c.lines);
        // Reads of 1 byte part the tag, the CR and the LF from each other; reads of 7 bytes,
        // longer than the six-byte line end, cut it at shifting places.
        EXPECT_EQ(linesOf(c.body, 7), c.lines);
    }
}

TEST(ReplyLines, LinesAcrossBufferRefillsAndOverlongLines) {
    std::string body;
    Lines expected;
    for (int i = 0; i < 200; ++i) {
        // The filler runs from 0 to 36 characters, so line ends fall at varying offsets in the
        // buffer.
        std::string line = "BRELVIXMESSAGE:0/" + std::to_string(i) + "/" + std::string(i % 37, 'x');
        body += line + "<br>\r\n";
        expected.push_back(line);
    }
    // Guards the test itself: a body that fitted into one buffer would never make the reader
    // refill.
    ASSERT_GT(body.size(), 3 * kReplyBufferSize);
    EXPECT_EQ(linesOf(body), expected);
    EXPECT_EQ(linesOf(body, 13), expected);

    // A first line longer than the buffer ends the reply before any line.
    EXPECT_EQ(linesOf(std::string(kReplyBufferSize + 10, 'a') + "<br>\r\n"), Lines{});
    // A later unfinished line longer than what was consumed ends it after the lines before.
    std::string longTail = "short<br>\r\n" + std::string(kReplyBufferSize, 'b') + "<br>\r\n";
    // When the long line begins, only 11 bytes have been consumed: "short", the tag, CR and LF.
    // Dropping them frees too little room for the buffer to hold the long line with its end.
    EXPECT_EQ(linesOf(longTail), Lines{"short"});
}

TEST(ReplyLines, AFailingSourceEndsTheReply) {
    ReplyReader reader;
    // The source fails without setting the byte count, so the reader has to go by the return value
    // first. Next after a failed Begin gives null as well, and a reading loop simply ends.
    EXPECT_EQ(reader.Begin([](char*, std::size_t, std::size_t*) { return false; }), nullptr);
    EXPECT_EQ(reader.Next(), nullptr);
}

// "most" caps the fields returned, "least" is the fewest that count as a valid line, and an empty
// "fields" means the parser must refuse the line.
struct FieldCase {
    const char* line;
    int most, least;
    std::optional<std::vector<std::string>> fields;
};

void expectFields(std::optional<Fields> (*parse)(char*, int, int), const FieldCase& c) {
    SCOPED_TRACE(c.line);
    // The parsers take a writable char pointer, so the literal is copied first. The copy is
    // declared before the result and outlives it, which keeps field pointers into the text valid.
    std::string text = c.line;
    auto f = parse(text.data(), c.most, c.least);
    // Must be an ASSERT: if only one side had a value, the code below would dereference an empty
    // optional.
    ASSERT_EQ(f.has_value(), c.fields.has_value());
    if (!f)
        return;
    std::vector<std::string> got;
    for (int i = 0; i < f->count; ++i)
        got.emplace_back(f->field[i]);
    EXPECT_EQ(got, *c.fields);
    // The entry after the last field is null, so callers can test an optional field without
    // looking at the count. With all "most" fields filled, there is no such entry to check.
    if (f->count < c.most) {
        EXPECT_EQ(f->field[f->count], nullptr);
    }
}

using V = std::vector<std::string>;

TEST(ReplyFields, Delimited) {
    // "/" and "," separate alike, and runs of them count as one, so this grammar can't express an
    // empty field. Fields past "most" are dropped without an error: "0/12,34/56" with a most of 3
    // loses the 56. A most of 21 is refused even for a good line.
    const FieldCase cases[] = {
        {"BRELVIXMESSAGE:0/12,34", 3, 1, V{"0", "12", "34"}},
        {"BRELVIXMESSAGE:0/12,34/56", 3, 1, V{"0", "12", "34"}},
        {"BRELVIXMESSAGE:0//12", 3, 1, V{"0", "12"}},
        {"BRELVIXMESSAGE://7/a,,b", 5, 3, V{"7", "a", "b"}},
        {"BRELVIXMESSAGE:1", 3, 1, V{"1"}},
        {"BRELVIXMESSAGE:1", 3, 2, std::nullopt},
        {"BRELVIXMESSAGE:", 3, 1, std::nullopt},
        {"BRELVIXMESSAGE:///", 3, 1, std::nullopt},
        {"NOPREFIX:0/1", 3, 1, std::nullopt},
        {"BRELVIXMESSAGE:0/1", 21, 1, std::nullopt},
    };
    for (const auto& c : cases)
        expectFields(&SplitReplyFields, c);
}

TEST(ReplyFields, LengthPrefixed) {
    // The first field has no length; each later one is "/length:value". So "0/3:abc/0:/2:de" gives
    // "0", "abc", an empty field and "de". Unlike the delimited grammar, empty values keep their
    // place, and a line with nothing after the prefix gives one empty field instead of a refusal.
    const FieldCase cases[] = {
        {"BRELVIXMESSAGE:0/3:abc/0:/2:de", 4, 4, V{"0", "abc", "", "de"}},
        {"BRELVIXMESSAGE:/0/3:abc", 2, 2, V{"0", "abc"}},
        {"BRELVIXMESSAGE:-12/1:a", 2, 2, V{"-12", "a"}},
        // A value that meets the next header early ends there; the next field is read.
        {"BRELVIXMESSAGE:0/5:a/2:bc", 3, 3, V{"0", "a", "bc"}},
        // A value longer than declared ends the parse after the declared length.
        {"BRELVIXMESSAGE:0/2:abcd/1:e", 3, 1, V{"0", "ab"}},
        // A "/" that opens no header travels with the character after it.
        {"BRELVIXMESSAGE:0/3:a/bc/1:d", 3, 3, V{"0", "a/bc", "d"}},
        // Bytes of 0x80 and above are taken in pairs: "é" is one step.
        {"BRELVIXMESSAGE:0/2:\xC3\xA9x/1:y", 3, 3, V{"0", "\xC3\xA9x", "y"}},
        {"BRELVIXMESSAGE:0/:/1:z", 3, 3, V{"0", "", "z"}},
        {"BRELVIXMESSAGE:0/9:abc", 2, 2, V{"0", "abc"}},
        {"BRELVIXMESSAGE:", 2, 1, V{""}},
        {"BRELVIXMESSAGE:0/3:abc", 3, 3, std::nullopt},
        {"NOPREFIX:0/3:abc", 2, 1, std::nullopt},
        {"BRELVIXMESSAGE:0/3:abc", 21, 1, std::nullopt},
    };
    for (const auto& c : cases)
        expectFields(&ParseCountedFields, c);
}

TEST(ReplyFields, StatusNeedsDigits) {
    // An empty or non-numeric status is no success.
    for (const char* line : {"BRELVIXMESSAGE:", "BRELVIXMESSAGE:x/1:a"}) {
        std::string text = line;
        auto f = ParseCountedFields(text.data(), 2, 1);
        // The parse itself succeeds on both lines, so a parsed line alone doesn't mean success: a
        // caller has to look at Status() too.
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->Status().has_value()) << line;
    }
    std::string ok = "BRELVIXMESSAGE:4/3:abc";
    // Status() hands over any number it reads; whether 4 is an error is for the caller to decide.
    EXPECT_EQ(ParseCountedFields(ok.data(), 2, 1)->Status(), 4);
}

TEST(RequestPaths, ValuesAreEncodedAndTheSessionStringIsNot) {
    // Values fill the parameters in order. The session string is itself a piece of query text, so
    // its "&" and "=" must stay, while the same characters in the other values would break the
    // query. "é" is two bytes in UTF-8 and becomes %C3%A9.
    auto p = FormatRequestPath(12, {"sid=1&u=2", "a&b", "Summer 2024/é", "x=y#z"});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->path, "/servlet/com.api2.AlbumSetInfo?sid=1&u=2&albumid=a%26b&name=Summer%202024%2F%C3%A9"
                       "&description=x%3Dy%23z");
    EXPECT_TRUE(p->body.empty());

    auto download = FormatRequestPath(6, {"sid=1", "img 1", "o"});
    ASSERT_TRUE(download);
    // This request has a fixed parameter ahead of the session string, so a session string doesn't
    // always follow the "?" directly.
    EXPECT_EQ(download->path, "/servlet/com.api2.GetImage?reportsize=y&sid=1&imageid=img%201&type=o");

    // Kiosk requests have no session: every value is encoded.
    EXPECT_EQ(FormatRequestPath(21, {"k&1", "c"})->path, "/servlet/com.api.kiosk.GetOrder?kioskid=k%261&code=c");
    EXPECT_EQ(FormatRequestPath(0, {})->path, "/servlet/com.api.GetServer?IP=Y");
}

TEST(RequestPaths, PasswordsTravelInTheBodyOnly) {
    auto login = FormatRequestPath(19, {"ann", "p&ss word"});
    ASSERT_TRUE(login);
    EXPECT_EQ(login->path, "/servlet/com.api2.ApiLogin");
    // The body uses the same encoding as the path, with a space as %20 and not "+".
    EXPECT_EQ(login->body, "username=ann&password=p%26ss%20word");

    auto remove = FormatRequestPath(16, {"sid=1", "al", "im", "pw"});
    EXPECT_EQ(remove->path, "/servlet/com.api2.AlbumRemoveImage?sid=1&albumid=al&imageid=im");
    EXPECT_EQ(remove->body, "password=pw");

    // The first two values go into the path, the last two into the body. ServiceTest::TearDown
    // fails any case whose targets contain "password", so moving one back would show there too.
    auto finalize = FormatRequestPath(20, {"p1", "all", "ann", "pw"});
    EXPECT_EQ(finalize->path, "/servlet/com.api.FinalizeUpload?pictid=p1&shareto=all");
    EXPECT_EQ(finalize->body, "username=ann&password=pw");
}

TEST(RequestPaths, RefusedRequests) {
    EXPECT_FALSE(FormatRequestPath(28, {"x"}));
    EXPECT_FALSE(FormatRequestPath(-1, {}));
    EXPECT_FALSE(FormatRequestPath(8, {"sid"}));                // a value missing
    EXPECT_FALSE(FormatRequestPath(8, {"sid", "a", "b"}));      // one too many
    EXPECT_FALSE(FormatRequestPath(6, {"sid", "img", "large"}));  // not one letter
    // Encoding triples each space: 700 become 2100 bytes and are refused, 600 become 1800 and fit.
    // The limit applies to the encoded path, not to the value as given.
    EXPECT_FALSE(FormatRequestPath(8, {"sid", std::string(700, ' ')}));  // past the path buffer
    EXPECT_TRUE(FormatRequestPath(8, {"sid", std::string(600, ' ')}));
}

TEST(ValueTexts, HexAndPercentForms) {
    EXPECT_EQ(EncodeHexText("abc"), "LHENC1.0616263");
    // Eight characters of prefix, "LHENC1.0", and two hexadecimal digits for each of the three
    // bytes.
    EXPECT_EQ(EncodeHexText("abc").size(), 14u);
    // Empty text gets no prefix, so an empty value stays empty in a request.
    EXPECT_EQ(EncodeHexText(""), "");
    EXPECT_EQ(EncodeHexText("\xFF\x01"), "LHENC1.0FF01");
    // The hexadecimal form passes the percent-encoding unchanged.
    EXPECT_EQ(PercentEncode(EncodeHexText("2024-01-01 10:00")), EncodeHexText("2024-01-01 10:00"));
    // Letters, digits and "-", "_", ".", "~" pass unchanged. A plus sign is encoded, so it can't
    // be read back as a space.
    EXPECT_EQ(PercentEncode("A-z_0.9~ +%\r\n"), "A-z_0.9~%20%2B%25%0D%0A");
}

TEST(ValueTexts, SessionStringsThatMayGoIntoPaths) {
    // These strings enter the path unencoded, so each character that could end or split the
    // request line is refused: CR, LF, space, "#", "/" and "?". A "%" needs two hexadecimal digits
    // after it, and 279 characters is the longest text accepted.
    struct Case {
        std::string text;
        bool safe;
    } cases[] = {
        {"sid=AB12cd&uid=7", true},      {"a-b._~%2F%aa", true},
        {"", false},                     {"sid=1\r\nX-Evil: 1", false},
        {"sid=1 HTTP/1.1", false},       {"sid=1#frag", false},
        {"sid=%zz", false},              {"sid=%2", false},
        {"a/b", false},                  {"a?b", false},
        {std::string(279, 'a'), true},   {std::string(280, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeSessionString(c.text), c.safe) << c.text;
}

TEST(ReplyTexts, TimeStamps) {
    // Each member starts non-zero, so a write to any of them shows up. SYSTEMTIME is eight WORDs
    // without padding, which is why memcmp can compare it.
    SYSTEMTIME untouched{1, 2, 3, 4, 5, 6, 7, 9};
    SYSTEMTIME st = untouched;
    ParseServerTimestamp("2024-03-05 07:08:09", &st);  // 19 characters
    EXPECT_EQ(std::memcmp(&st, &untouched, sizeof st), 0);
    ParseServerTimestamp("2024-03-05 07:08:09.10", &st);  // 22
    EXPECT_EQ(std::memcmp(&st, &untouched, sizeof st), 0);
    // With 21 characters this is the one length of the three that is parsed; the others leave the
    // structure as it was, so a caller should give it a value beforehand.
    ParseServerTimestamp("2024-03-05 07:08:09.1", &st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 7);
    EXPECT_EQ(st.wMinute, 8);
    EXPECT_EQ(st.wSecond, 9);
    // The ".1" is not carried over: milliseconds become 0, replacing the 9.
    EXPECT_EQ(st.wMilliseconds, 0);
    // Windows numbers weekdays 0 to 6, so 8 can't be taken for a real day. The date isn't used to
    // work one out.
    EXPECT_EQ(st.wDayOfWeek, 8);
}

TEST(ReplyTexts, KioskItemLines) {
    KioskItem item = ParseKioskItem("BRELVIXMESSAGE:0/9:IMG_1.jpg/copies:2/size:4x6");
    EXPECT_EQ(item.name, "IMG_1.jpg");
    EXPECT_EQ(item.copies, 2);
    EXPECT_EQ(item.width, 4);
    EXPECT_EQ(item.height, 6);

    item = ParseKioskItem("BRELVIXMESSAGE:0/5:a.jpg/copies:1/size:wallet");
    EXPECT_EQ(item.name, "a.jpg");
    EXPECT_EQ(item.copies, 1);
    EXPECT_EQ(item.width, 0);
    EXPECT_EQ(item.height, 0);

    // A declared length past the line is held to the line.
    item = ParseKioskItem("BRELVIXMESSAGE:0/99999:abc");
    // The declared 99999 shrinks to the three characters present, and the missing copies label
    // leaves 0.
    EXPECT_EQ(item.name, "abc");
    EXPECT_EQ(item.copies, 0);
}

TEST(ReplyTexts, SizeMarkerAndSmallTexts) {
    const unsigned char marked[] = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x08, 'L', 'H', 0x00, 0x00, 0xC3, 0x50, 0xFF};
    // The number is the four bytes after "LH", high byte first: 0xC350 is 50000.
    EXPECT_EQ(ReadSizeMarker(marked, sizeof marked), 50000u);
    // Those four bytes end at the twelfth, so 11 bytes are one too few and nothing is returned.
    EXPECT_FALSE(ReadSizeMarker(marked, 11));
    const unsigned char plain[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1};
    EXPECT_FALSE(ReadSizeMarker(plain, sizeof plain));

    EXPECT_STREQ(TextAfterColon("count:3"), "3");
    // A colon in first place doesn't count as a separator, and the text comes back whole, as it
    // does without a colon.
    EXPECT_STREQ(TextAfterColon(":3"), ":3");
    EXPECT_STREQ(TextAfterColon("3"), "3");

    // An array and not a literal, because TrimLineEnd changes the text in place.
    char server[] = "127.0.0.1\r\n";
    TrimLineEnd(server);
    EXPECT_STREQ(server, "127.0.0.1");
    EXPECT_TRUE(IsPlainHostName("www2.example.invalid"));
    EXPECT_FALSE(IsPlainHostName("evil.invalid/x?"));
    EXPECT_FALSE(IsPlainHostName("a b"));

    // Texts are cut to their field on a whole character.
    char field[5];
    // Four bytes are usable beside the terminator: "ab" and one two-byte "é" fill them. After
    // "abc" only one byte is left, so the whole "é" is dropped instead of being cut in half.
    CopyField(field, sizeof field, "ab\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(field, "ab\xC3\xA9");
    CopyField(field, sizeof field, "abc\xC3\xA9");
    EXPECT_STREQ(field, "abc");
    // A number too large for 32 bits stops at INT32_MAX instead of wrapping round to a wrong or
    // negative count.
    EXPECT_EQ(LeadingNumber("99999999999"), INT32_MAX);
    EXPECT_EQ(LeadingNumber("12abc"), 12);
    EXPECT_EQ(LeadingNumber("abc"), 0);
}

TEST(ReplyCorpus, SeedsReplay) {
    // Runs the stored seeds through the fuzz functions as an ordinary test, so they are tried
    // again on each run without a fuzzer.
    lh::testing::replayCorpus(LH_NVAPI_CORPUS, "lines", &nvapi::fuzzReplyLines);
    lh::testing::replayCorpus(LH_NVAPI_CORPUS, "texts", &nvapi::fuzzReplyTexts);
}

}  // namespace
