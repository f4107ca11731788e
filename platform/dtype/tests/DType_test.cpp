/*
 * Runs the font engine end to end against real files: start-up files written to the temp folder
 * and fonts from the Windows fonts folder. Each test starts its own engine and stops it at the
 * end. The engine has to start before the fonts are looked up, as starting it links that folder.
 * Drawing is judged by summed coverage rather than by exact pixels.
 */
#include "dtype/DType.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A start-up file in the test's temp folder; its Windows path.
std::string writeInf(const char* name, const char* first) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + name;
    // CREATE_ALWAYS replaces the file of the same name that an earlier test left.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, first, DWORD(std::strlen(first)), &written, nullptr);
    CloseHandle(f);
    return path;
}

std::string fontsFile(const char* name) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\fonts\\" + name;
}

TEST(DTypeEngine, StartsOnlyFromItsOwnFile) {
    EXPECT_EQ(DTypeEngineStart(writeInf("other.inf", "[Something]\r\n").c_str()), nullptr);
    EXPECT_EQ(DTypeEngineStart("Z:\\no\\such\\dtype.inf"), nullptr);
    EXPECT_EQ(DTypeEngineStart(nullptr), nullptr);
    // The CRLF ending and the second line show that the carriage return is dropped and that only
    // the first line decides.
    DTypeEngine e = DTypeEngineStart(writeInf("dtype.inf", "[DTypeEngine]\r\nVersion=1\r\n").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(DTypeEngineSetOption(e, 0, 1.0), 1);
    DTypeEngineStop(e);
}

TEST(DTypeEngine, FontsFolderListsTrueTypeFilesWithArial) {
    DTypeEngine e = DTypeEngineStart(writeInf("dtype.inf", "[DTypeEngine]\n").c_str());
    ASSERT_NE(e, nullptr);
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(fontsFile("*.ttf").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    char family[32] = {};
    ASSERT_EQ(DTypeFontFamily(e, fontsFile("arial.ttf").c_str(), 0, family, sizeof family), 1);
    // The file called arial.ttf holds Liberation Sans here, so the family name comes from the font
    // and not from the file name.
    EXPECT_STREQ(family, "Liberation Sans");
    EXPECT_EQ(DTypeFontFaceCount(e, fontsFile("arial.ttf").c_str()), 1);
    EXPECT_EQ(DTypeFontFaceCount(e, fontsFile("missing.ttf").c_str()), 0);
    DTypeEngineStop(e);
}

TEST(DTypeEngine, MeasuresAndDrawsLinesWithStyle) {
    DTypeEngine e = DTypeEngineStart(writeInf("dtype.inf", "[DTypeEngine]\n").c_str());
    ASSERT_NE(e, nullptr);
    const int font = DTypeFontLoad(e, fontsFile("arial.ttf").c_str(), 0);
    ASSERT_GE(font, 0);
    EXPECT_EQ(DTypeFontProperty(e, font, kDTypePropertyEncoding), kDTypeEncodingUnicode);
    // The file has a single face, so index 5 cannot be opened.
    EXPECT_EQ(DTypeFontLoad(e, fontsFile("arial.ttf").c_str(), 5), -1);
    DTypeEngineSetOutputScale(e, 0.24);  // 24 pixels from 100 units
    const std::u16string text = u"Hig";
    DTypeStyle plain{font, 100, 100, 0, 0}, bold{font, 100, 100, -200, 0}, skewed{font, 100, 100, 0, -16};
    int w = 0, h = 0, ascent = 0;
    ASSERT_EQ(DTypeLineMeasure(e, &plain, text.data(), int(text.size()), &w, &h, &ascent), 1);
    EXPECT_GT(w, 20);
    EXPECT_GE(h, 24);
    EXPECT_GT(ascent, h / 2);
    auto ink = [&](const DTypeStyle& style) {
        std::vector<unsigned char> buffer(size_t(60) * 40);
        // With the baseline at the measured ascent, the top of the line falls on row 0. A failed
        // draw leaves the buffer zero, which the check for plain ink above 0 catches.
        DTypeLineDraw(e, &style, text.data(), int(text.size()), 2, ascent, buffer.data(), 60, 40, 60);
        long sum = 0;
        for (unsigned char c : buffer)
            sum += c;
        return sum;
    };
    const long plainInk = ink(plain);
    EXPECT_GT(plainInk, 0);
    // Bold must add more than a tenth: plain ink of 10000 asks for over 11000.
    EXPECT_GT(ink(bold), plainInk * 11 / 10);
    // A slant moves ink sideways without changing its area, so the sums should differ by no more
    // than a tenth.
    EXPECT_NEAR(double(ink(skewed)), double(plainInk), plainInk * 0.1);
    DTypeFontRelease(e, font);
    EXPECT_EQ(DTypeFontProperty(e, font, kDTypePropertyEncoding), -1);
    DTypeEngineStop(e);
}

}  // namespace
