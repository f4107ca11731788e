/*
 * Checks resource loading, messages to host objects and module-wide settings, with a fake host
 * that answers from globals and records what it was sent. The sender, the resource instance, the
 * skin tables and the style flag outlive a test, so the tests put them back before they end.
 */
#include "support/ModuleShell.h"

#include "CreateSkinTables.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Sent {
    long object;
    unsigned long message, subCode;
};
std::vector<Sent> g_sent;
HBITMAP g_hostSkin = nullptr;
const char* g_style = "flat";

// The host's objects 8 and 10 as the module shell meets them.
long hostObjects(long object, unsigned long message, unsigned long subCode, long, long l) {
    // Recorded before the message is examined, so unanswered messages count in g_sent too.
    g_sent.push_back({object, message, subCode});
    if (object == 8 && message == 1 && subCode == 5) {
        *reinterpret_cast<HBITMAP*>(l) = g_hostSkin;
        return 1;
    }
    if (object == 8 && message == 2 && subCode == 6) {
        // Copies four characters and no terminator, so g_style must point to at least four.
        std::memcpy(reinterpret_cast<char*>(l), g_style, 4);
        return 1;
    }
    if (object == 10 && message == 0x80000001ul && subCode == 5) {
        *reinterpret_cast<int*>(l) = 6;
        return 1;
    }
    return kNotHandled;
}

TEST(ModuleShell, ResourceLibraryStringsAndFonts) {
    ResLibrary::SetInstance(nullptr);  // whatever an earlier case of the process left
    // The old content shows that a failed load still empties the buffer.
    char buffer[16] = "x";
    EXPECT_EQ(ResLibrary::LoadString(255, buffer, sizeof buffer), 0);  // no library yet
    EXPECT_STREQ(buffer, "");
    // The strings and fonts come from the test program's own resources, which must hold these ids.
    ResLibrary::SetInstance(GetModuleHandleA(nullptr));
    EXPECT_EQ(ResLibrary::Instance(), GetModuleHandleA(nullptr));
    EXPECT_EQ(ResLibrary::LoadString(255, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Apply");
    // A size of 4 leaves three characters and the terminator.
    EXPECT_EQ(ResLibrary::LoadString(541, buffer, 4), 3);  // cut to the buffer
    EXPECT_STREQ(buffer, "New");
    EXPECT_EQ(ResLibrary::LoadString(9999, buffer, sizeof buffer), 0);
    LOGFONTA font = {};
    EXPECT_EQ(ResLibrary::GetLogFont(&font, 1), 1);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    EXPECT_EQ(ResLibrary::GetLogFont(nullptr, 1), 0);
    ResLibrary::SetInstance(nullptr);
    EXPECT_EQ(ResLibrary::GetLogFont(&font, 0), 0);
}

TEST(ModuleShell, HostObjectsThroughTheSender) {
    // Without a sender the host's objects are absent.
    EXPECT_EQ(GetHostSkinHandle(), nullptr);
    SetModuleTextOffset(2);
    // With no sender to ask, loading keeps the offset of 2 set before; the host's answer later
    // replaces it with 6.
    LoadModuleTextOffset();
    EXPECT_EQ(GetModuleTextOffset(), 2);

    g_sent.clear();
    SetSharedObjectSender(&hostObjects);
    g_hostSkin = reinterpret_cast<HBITMAP>(uintptr_t(0x1234));
    EXPECT_EQ(GetHostSkinHandle(), g_hostSkin);
    LoadModuleTextOffset();
    EXPECT_EQ(GetModuleTextOffset(), 6);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].object, 8);
    EXPECT_EQ(g_sent[1].object, 10);
    SetSharedObjectSender(nullptr);
}

TEST(ModuleShell, SkinStyleChangeSetsTheFlagAndFreesTheTables) {
    SetSharedObjectSender(&hostObjects);
    for (const char* style : {"flat", "blue"}) {
        g_style = style;
        OnHostSkinStyleChanged();
        // SetStyleFlag returns the previous flag, so writing 7 reads what the style change stored:
        // 0 for flat, 1 for another style. The next pass overwrites the 7.
        EXPECT_EQ(TheSkinImageTable().SetStyleFlag(7), std::strcmp(style, "flat") == 0 ? 0 : 1) << style;
    }
    TheSkinImageTable().SetStyleFlag(1);  // the table's own default, for the cases after this one
    SetSharedObjectSender(nullptr);
}

TEST(ModuleShell, ModuleWideValues) {
    RECT anchor = {1, 2, 30, 40};
    SetHintAnchorRect(&anchor);
    EXPECT_EQ(GetHintAnchorRect()->right, 30);
    SetHintAnchorRect(nullptr);
    EXPECT_EQ(GetHintAnchorRect()->right, 0);

    SetModuleLayoutFile("UI_Create\\udf_Create.ui");
    char folder[MAX_PATH];
    GetModuleFolder(folder);
    // The folder already ends in a backslash, so the two parts join directly.
    EXPECT_EQ(std::string(GetModuleLayoutPath()), std::string(folder) + "UI_Create\\udf_Create.ui");

    HWND fake = reinterpret_cast<HWND>(uintptr_t(0x42));
    SetModuleMainWindow(fake);
    EXPECT_EQ(GetModuleMainWindow(), fake);
    SetModuleMainWindow(nullptr);

    // The progress hook does nothing unless the module sets one.
    NoOperation(50, "Processing");
    ReportModuleProgress(50, "Processing");
}

TEST(ModuleShell, SkinTablesWithoutAnArchiveFileStayEmpty) {
    EXPECT_EQ(LoadModuleSkinTables(), 0);  // the module has handed over no tables
    SetSkinModuleTables(&CreateModuleSkinTables());
    SetModuleSkinFolderName("NoSuchSkin\\");
    // The archive object exists but finds nothing.
    EXPECT_EQ(LoadModuleSkinTables(), 1);
    for (int id = 0; id < 93; ++id)
        EXPECT_EQ(TheSkinImageTable().Find(id, 0), nullptr) << id;
    EXPECT_EQ(GetOpenSkinArchive(), nullptr);  // closed again
    // Leaves no tables behind, the state that the first check of this test relies on.
    SetSkinModuleTables(nullptr);
}

}  // namespace
