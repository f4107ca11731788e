/*
 * Pins down the answers of the path and text helpers, largely through tables of input and expected
 * output. In general 1 means yes or done and 0 means no or refused; the backslash check adds -1
 * for input it cannot judge. Some output buffers start with marker text, so that an untouched
 * buffer can be told from a written one. The TextWidth fixture supplies a device context and a
 * font, and the cutting tests take their limits from widths measured with them.
 */
#include "util/PathTests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace browser;

TEST(PathTests, InvalidFileNameCharacters) {
    // These are the nine printable characters Windows reserves in file names; the second loop
    // holds punctuation that has to stay allowed.
    for (char c : std::string("\\/:?\"<>|*"))
        EXPECT_EQ(IsInvalidFileNameChar(c), 1) << c;
    for (char c : std::string("aZ09 ._-()[]'"))
        EXPECT_EQ(IsInvalidFileNameChar(c), 0) << c;
}

TEST(PathTests, Backslashes) {
    // Position -1 asks about the last character and 0 about the first: "\a" answers 1 at 0 but 0
    // at -1. The bytes C3 A9 form one UTF-8 character before the backslash, whereas FF cannot
    // begin any, which gives -1.
    struct Case {
        const char* path;
        int position;
        int answer;
    } cases[] = {
        {"C:\\", -1, 1},  {"", -1, 0},          {"", 0, 0},           {"C:\\a", -1, 0},
        {"\\a", 0, 1},    {"\\a", -1, 0},       {"a\\", 0, 0},        {"\xC3\xA9\\", -1, 1},
        {"\xFF\\", -1, -1},  // not valid text
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathHasBackslash(c.path, c.position), c.answer) << c.path << " " << c.position;
    EXPECT_EQ(PathHasBackslash(nullptr, 0), -1);

    EXPECT_EQ(PathHasDrive("C:\\a"), 1);
    EXPECT_EQ(PathHasDrive("c:"), 1);
    EXPECT_EQ(PathHasDrive("\\a\\b"), 0);
    EXPECT_EQ(PathHasDrive("a.jpg"), 0);
    EXPECT_EQ(PathHasDrive(nullptr), 0);
}

TEST(PathTests, PathPrefix) {
    // The drive counts as a component, so this path has four: C:, a, b and c.jpg. Index n names
    // the last one kept, so n = 2 gives C:\a\b, and an n at or above the limit is refused with the
    // output left alone.
    struct Case {
        int n, limit;
        const char* answer;  // null: refused
    } cases[] = {
        {0, 4, "C:"}, {1, 4, "C:\\a"}, {2, 4, "C:\\a\\b"}, {3, 4, "C:\\a\\b\\c.jpg"}, {4, 4, nullptr}, {5, 4, nullptr},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH] = "untouched";
        int answer = GetPathPrefix(c.n, c.limit, "C:\\a\\b\\c.jpg", out);
        EXPECT_EQ(answer, c.answer ? 1 : 0) << c.n;
        EXPECT_STREQ(out, c.answer ? c.answer : "untouched") << c.n;
    }
}

TEST(PathTests, RemoveSubstring) {
    // Only the first match is cut, in place: "abcabc" without "bc" becomes "aabc". An empty part
    // counts as not found.
    struct Case {
        const char* text;
        const char* part;
        int answer;
        const char* after;
    } cases[] = {
        {"abcabc", "bc", 1, "aabc"}, {"abc", "abc", 1, ""},   {"abc", "x", 0, "abc"},
        {"ab", "abc", 0, "ab"},      {"", "a", 0, ""},        {"abc", "", 0, "abc"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        EXPECT_EQ(RemoveSubstring(text, c.part), c.answer) << c.text << "/" << c.part;
        EXPECT_STREQ(text, c.after);
    }
}

TEST(PathTests, Extensions) {
    // Case is ignored when a type is matched but kept when the extension is copied. Only the last
    // dot counts, so a.jpg.lnk is a shortcut, and a dot in a folder name, as in d.jpg\file, gives
    // no extension.
    struct Case {
        const char* path;
        int shortcut, jpeg;
        const char* extension;
    } cases[] = {
        {"C:\\a.lnk", 1, 0, ".lnk"},      {"C:\\a.LNK", 1, 0, ".LNK"},    {"C:\\a.jpg", 0, 1, ".jpg"},
        {"C:\\a.JPeG", 0, 1, ".JPeG"},    {"C:\\a.jpe", 0, 0, ".jpe"},    {"C:\\a.jpg.lnk", 1, 0, ".lnk"},
        {"C:\\d.jpg\\file", 0, 0, ""},    {"C:\\noext", 0, 0, ""},        {"a.jpgx", 0, 0, ".jpgx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsShortcutFile(c.path), c.shortcut) << c.path;
        EXPECT_EQ(IsJpegFileName(c.path), c.jpeg) << c.path;
        // The marker text proves that a path without an extension gets an empty string written,
        // not just a skipped output.
        char ext[MAX_PATH] = "junk";
        GetFileExtension(c.path, ext);
        EXPECT_STREQ(ext, c.extension) << c.path;
    }
    EXPECT_EQ(IsShortcutFile(nullptr), 0);
    EXPECT_EQ(IsJpegFileName(nullptr), 0);
}

TEST(PathTests, SystemFamily) {
    // The layer reports an NT workstation of version 5.1.
    EXPECT_EQ(IsWindowsNt(), 1);
    EXPECT_EQ(IsWindowsXp(), 1);
}

struct TextWidth : ::testing::Test {
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        font.lfHeight = -12;
        std::strcpy(font.lfFaceName, "Arial");
    }
    void TearDown() override { DeleteDC(dc); }
    // Measures with the same font record that TruncateTextToWidth receives, so that both widths
    // are comparable. The font is deselected before it is deleted.
    int widthOf(const char* text) {
        HFONT f = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        SelectObject(dc, old);
        DeleteObject(f);
        return size.cx;
    }
    HDC dc = nullptr;
    LOGFONTA font = {};
};

TEST_F(TextWidth, FittingTextStaysAndLongTextIsCut) {
    char text[64] = "Holiday photos";
    int whole = widthOf(text);
    ASSERT_GT(whole, 20);
    // A limit equal to the text's own width still counts as fitting.
    EXPECT_EQ(TruncateTextToWidth(dc, &font, whole, text), 1);
    EXPECT_STREQ(text, "Holiday photos");

    EXPECT_EQ(TruncateTextToWidth(dc, &font, whole / 2, text), 1);
    std::string cut = text;
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(widthOf(text), whole / 2);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text before the dots is a prefix of the original.
    EXPECT_EQ(std::string("Holiday photos").rfind(cut.substr(0, cut.size() - 3), 0), 0u);
}

TEST_F(TextWidth, MultiByteCharactersAreNeverSplit) {
    // Six two-byte characters.
    char text[64] = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    int whole = widthOf(text);
    // Each character takes two bytes, so the dots must begin at an even offset: offset 4 means two
    // whole characters were kept, offset 3 would mean half of one. The result may not grow in
    // bytes either, since it is written into the caller's buffer.
    for (int width = 1; width < whole; width += 3) {
        char copy[64];
        std::strcpy(copy, text);
        ASSERT_EQ(TruncateTextToWidth(dc, &font, width, copy), 1);
        std::string cut = copy;
        std::size_t dots = cut.rfind("...");
        ASSERT_NE(dots, std::string::npos) << width;
        EXPECT_EQ(dots % 2, 0u) << width;  // whole characters before the dots
        EXPECT_LE(std::strlen(copy), std::strlen(text));
    }
}

TEST_F(TextWidth, Refusals) {
    char text[8] = "abc";
    EXPECT_EQ(TruncateTextToWidth(dc, &font, 0, text), 0);
    EXPECT_EQ(TruncateTextToWidth(dc, &font, 10, nullptr), 0);
    EXPECT_STREQ(text, "abc");
}

}  // namespace
