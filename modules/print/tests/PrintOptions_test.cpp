// The print options from their three files, the folders and the packed
// product version.
#include <gtest/gtest.h>

#include "PrintOptions.h"
#include "ShellHost.h"
#include "support/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace print {
namespace {

namespace fs = std::filesystem;

// Each test starts with an empty options folder and removes it afterwards, so a file that a test
// does not write is missing when the options load. Write uses host paths, while the code under
// test gets the same files as Windows paths.
class PrintOptionsFiles : public testing::Test {
protected:
    void SetUp() override {
        // LH_SANDBOX has to be set before the tests run: getenv returns null for an unset
        // variable, and a path cannot be built from null.
        folder_ = fs::path(std::getenv("LH_SANDBOX")) / "options";
        fs::create_directories(folder_);
        set_ = shell_test::WindowsPath((folder_ / "Lumenharbor.set").string());
        printSet_ = shell_test::WindowsPath((folder_ / "LH_Print.set").string());
        ini_ = shell_test::WindowsPath((folder_ / "Lumenharbor.ini").string());
    }
    void TearDown() override { fs::remove_all(folder_); }
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next load reads it. An existing file is replaced, not extended.
    void Write(const char* name, const std::string& text) { std::ofstream(folder_ / name) << text; }
    PrintOptions Loaded() {
        // A new object for each load, so a value can come only from the files or the defaults and
        // not from an earlier load.
        PrintOptions o;
        o.LoadFrom(set_.c_str(), printSet_.c_str(), ini_.c_str());
        return o;
    }
    fs::path folder_;
    std::string set_, printSet_, ini_;
};

TEST_F(PrintOptionsFiles, MissingKeysTakeTheirDefaults) {
    PrintOptions o = Loaded();
    EXPECT_EQ(o.noPim, 1) << "the print-matching box stays hidden";
    EXPECT_EQ(o.dpi, 180);
    EXPECT_EQ(o.borderlessPrinting, 0);
    EXPECT_EQ(o.ruler, 0) << "rulers start hidden";
    EXPECT_EQ(o.hidePrinter + o.hidePaperBrand + o.hidePaperName, 0);
}

TEST_F(PrintOptionsFiles, EachOptionIsReadFromItsOwnFile) {
    // NOPIM and DPI stand in both files with different values, so the result tells which file was
    // read: noPim is 0 from this one, dpi is 240 from LH_Print.set.
    Write("Lumenharbor.set", "[USER]\nNOPIM=0\nDPI=300\n");
    Write("LH_Print.set", "[USER]\nNOPIM=5\nDPI=240\nBorderlessPrinting=1\nHidePrinter=1\nHidePaperBrand=1\n"
                          "HidePaperName=1\nRULER=1\n");
    PrintOptions o = Loaded();
    EXPECT_EQ(o.noPim, 0);
    EXPECT_EQ(o.dpi, 240);
    EXPECT_EQ(o.borderlessPrinting, 1);
    EXPECT_EQ(o.hidePrinter, 1);
    EXPECT_EQ(o.hidePaperBrand, 1);
    EXPECT_EQ(o.hidePaperName, 1);
    EXPECT_EQ(o.ruler, 1) << "no per-user value: the module's file";
}

TEST_F(PrintOptionsFiles, AToggleGoesToThePerUserFileWhichWinsFromThenOn) {
    PrintOptions o = Loaded();
    o.ToggleRulerIn(ini_.c_str());
    EXPECT_EQ(o.ruler, 1);
    char text[16] = "";
    // The fallback is an empty string, so a "1" can only have come from the file.
    GetPrivateProfileStringA("User", "RULER", "", text, sizeof text, ini_.c_str());
    EXPECT_STREQ(text, "1");
    // The module's file now says 0 against the per-user 1, so a load that still preferred it would
    // give 0.
    Write("LH_Print.set", "[USER]\nRULER=0\n");
    EXPECT_EQ(Loaded().ruler, 1) << "the module's file is no longer consulted";
    // Any nonzero value counts as on, so toggling 7 gives 0.
    o.ruler = 7;
    o.ToggleRulerIn(ini_.c_str());
    EXPECT_EQ(o.ruler, 0);
    EXPECT_EQ(Loaded().ruler, 0);
}

TEST_F(PrintOptionsFiles, APerUserTwoMeansUnset) {
    // The 2 is neither shown nor hidden: the load passes over it and takes the 1 from the module's
    // file.
    Write("Lumenharbor.ini", "[User]\nRULER=2\n");
    Write("LH_Print.set", "[USER]\nRULER=1\n");
    EXPECT_EQ(Loaded().ruler, 1);
}

TEST(PrintFolders, AreTheModulesFoldersAndThePerUserPagesFolder) {
    char folder[MAX_PATH] = "";
    // The folder comes back with its closing backslash, as the names below are appended to it
    // directly.
    GetModuleFolder(folder);
    EXPECT_EQ(std::string(GetTemplateFolder()), std::string(folder) + "Template\\");
    EXPECT_EQ(std::string(GetPrintSetFilePath()), std::string(folder) + "LH_Print.set");
    EXPECT_EQ(std::string(GetPrintSkinLayoutPath()), std::string(folder) + "ui_Print\\udf_Lumenharbor5 Print.ui");
    EXPECT_EQ(std::string(GetPrintSkinArchivePath()), std::string(folder) + "ui_Print\\BUTTON\\Default\\ui.ufz");
    EXPECT_EQ(GetTemplateFolder(), GetTemplateFolder()) << "computed once";
    std::string pages = GetForPrintFolder();
    const std::string tail = "\\Projects\\ForPrint\\";
    // Stops the test on a short path, where the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GT(pages.size(), tail.size());
    EXPECT_EQ(pages.substr(pages.size() - tail.size()), tail);
    EXPECT_NE(pages.find("\\Brelvix\\"), std::string::npos);
}

TEST(PrintVersion, PacksTheLibrarysProductVersion) {
    EXPECT_EQ(PackProductVersionOf(shell_test::WindowsPath(LH_DIST_DIR "/Print.mll").c_str()), 0x05000000u);
    // A library without a version block, and a missing file, pack to 0.
    EXPECT_EQ(PackProductVersionOf(shell_test::WindowsPath(LH_DIST_DIR "/PrintRes.dll").c_str()), 0u);
    EXPECT_EQ(PackProductVersionOf(shell_test::WindowsPath(LH_DIST_DIR "/no such.mll").c_str()), 0u);
    EXPECT_EQ(PackProductVersionOf(nullptr), 0u);
    // Linked into this test program, which has no version block.
    EXPECT_EQ(GetPackedProductVersion(), 0u);
}

}  // namespace
}  // namespace print
