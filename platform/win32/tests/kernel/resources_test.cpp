/*
 * Checks resources from the Win32 calls down to the bytes: strings, cursors, version information
 * and templates are read from a loaded test library, the linked one and the host program, and the
 * res functions are then fed damaged blocks directly. Version data follows one path, from
 * versionBlock, which copies it out of a file, to versionString, which queries the copy. Broken
 * libraries are assembled by writeElf in the LH_SANDBOX folder, which must be set. Tests share the
 * process, so each gives back the libraries it loads; one of them requires that TestMod.mll is not
 * loaded. The resource compiler is run as a separate program.
 */
#include "cursor_p.h"
#include "linked.h"
#include "paths_p.h"
#include "resource_format_p.h"
#include "resource_p.h"
#include "win32/module.h"
#include "win32/resources.h"

#include <gtest/gtest.h>
#include <elf.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

// The call fills buf and returns the length, and both are evaluated before the string is built
// from them. The result has no backslash at its end, so callers add one before a file name.
std::string appFolder() {
    char buf[MAX_PATH];
    std::string exe(buf, GetModuleFileNameA(nullptr, buf, sizeof buf));
    return exe.substr(0, exe.rfind('\\'));
}

// Loads the test module for the length of a test.
struct TestModule {
    // Null when loading fails, so a test has to check it before use.
    HMODULE h = LoadLibraryA("TestMod.mll");
    // Runs also when a failed ASSERT leaves the test early, so the library doesn't stay loaded for
    // the tests that follow.
    ~TestModule() {
        if (h)
            FreeLibrary(h);
    }
};

// Asks for the size first and then fetches that many bytes. A file without version information
// gives an empty vector, which callers must check. The handle starts at 1 to show that the call
// really sets it to 0.
std::vector<uint8_t> versionBlock(const std::string& file) {
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
    }
    return block;
}

// A string value of a version block, or nullopt.
std::optional<std::string> versionString(const std::vector<uint8_t>& block, const std::string& query) {
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), &p, &len))
        return std::nullopt;
    // The query answers a pointer into the block, so the text is copied and the result doesn't
    // depend on the block's lifetime. Copying stops at the terminating zero, not at len.
    return std::string(static_cast<const char*>(p));
}

}  // namespace

TEST(Resources, LoadStringCopiesCutsAndTerminates) {
    TestModule mod;
    ASSERT_TRUE(mod.h);
    HMODULE linked = lhLinkedInstance();
    struct Case {
        HINSTANCE instance;
        UINT id;
        int size;
        int answer;
        const char* text;
    };
    // The size includes the zero: "Hello" fits in 6 and becomes "Hell" in 5. "Grüße" takes 7 bytes
    // in UTF-8, where ü is two; a size of 5 leaves 4 bytes for "Grü", but a size of 4 leaves 3,
    // and ü would be split, so only "Gr" is copied. Id 0x10001 must not be cut to 16 bits and find
    // string 1, and the linked library must not borrow string 1 of the host.
    const Case cases[] = {
        {mod.h, 1, 100, 5, "Hello"},
        {mod.h, 1, 6, 5, "Hello"},
        {mod.h, 1, 5, 4, "Hell"},
        {mod.h, 1, 1, 0, ""},
        {mod.h, 2, 100, 7, "Grüße"},
        {mod.h, 2, 5, 4, "Grü"},
        {mod.h, 2, 4, 2, "Gr"},  // never half a character
        {mod.h, 3, 10, 0, ""},
        {mod.h, 600, 12, 11, "A longer hi"},
        {mod.h, 65535, 20, 7, "last id"},
        {mod.h, 999, 20, 0, ""},
        {mod.h, 0x10001, 20, 0, ""},
        {nullptr, 1, 20, 11, "host string"},
        {linked, 10, 20, 13, "linked string"},
        {linked, 1, 20, 0, ""},
        {GetModuleHandleA("user32.dll"), 1, 20, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " into " + std::to_string(c.size));
        // Four bytes more than the call is told about, filled with '@'. The one right behind the
        // given size must survive.
        std::string buf(c.size + 4, '@');
        EXPECT_EQ(LoadStringA(c.instance, c.id, buf.data(), c.size), c.answer);
        EXPECT_STREQ(buf.c_str(), c.text);
        EXPECT_EQ(buf[c.size], '@');
    }
    char untouched[4] = "xyz";
    // With a size of 0 there is no room even for the terminator, so the buffer stays as it was.
    EXPECT_EQ(LoadStringA(mod.h, 1, untouched, 0), 0);
    EXPECT_STREQ(untouched, "xyz");
    EXPECT_EQ(LoadStringA(mod.h, 1, nullptr, 10), 0);
    LoadStringA(mod.h, 999, untouched, 4);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Resources, SystemCursorsAreSharedAndKnownByNumber) {
    for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEALL, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                      IDC_SIZENS, IDC_HAND, IDC_NO, IDC_APPSTARTING}) {
        // A numbered id is a small integer carried in a pointer; it must not be read as text.
        auto number = static_cast<int>(reinterpret_cast<uintptr_t>(id));
        SCOPED_TRACE(number);
        HCURSOR h = LoadCursorA(nullptr, id);
        ASSERT_TRUE(h);
        EXPECT_EQ(LoadCursorA(nullptr, id), h);
        // The module handle of user32.dll stands for the system just as null does, and gives the
        // very same cursor.
        EXPECT_EQ(LoadCursorA(GetModuleHandleA("user32.dll"), id), h);
        auto cursor = cursorObject(h);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->systemId, number);
        // Destroying a system cursor reports success but does nothing, because others may hold the
        // same handle.
        EXPECT_TRUE(DestroyCursor(h));
        EXPECT_TRUE(cursorObject(h)) << "a shared cursor outlives DestroyCursor";
    }
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_WAIT));
    // Neither an unknown number nor a name finds a system cursor.
    EXPECT_FALSE(LoadCursorA(nullptr, MAKEINTRESOURCEA(12345)));
    EXPECT_FALSE(LoadCursorA(nullptr, "ARROW"));
    EXPECT_FALSE(DestroyCursor(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
}

TEST(Resources, LibraryCursorsCarryTheirPixelsAndDieWithTheLibrary) {
    // Loaded by hand and not through TestModule, because the library has to go in the middle of
    // the test.
    HMODULE mod = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(mod);
    HCURSOR drawn = LoadCursorA(mod, MAKEINTRESOURCEA(5902));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(LoadCursorA(mod, MAKEINTRESOURCEA(5902)), drawn);
    // "#5902" is the text form of the number. All three calls must share one handle, not load the
    // picture again.
    EXPECT_EQ(LoadCursorA(mod, "#5902"), drawn);
    auto cursor = cursorObject(drawn);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->width, 4);
    EXPECT_EQ(cursor->height, 3);
    EXPECT_EQ(cursor->hotSpot.x, 1);
    EXPECT_EQ(cursor->hotSpot.y, 2);
    // 0 marks a cursor that isn't one of the system's.
    EXPECT_EQ(cursor->systemId, 0);
    // Rows of four pixels, three of them, as 0xAARRGGBB: 0 is fully transparent and 0x80FFFFFF is
    // white at about half opacity.
    const std::vector<uint32_t> pixels = {
        0xFF000000, 0, 0, 0,                     //
        0, 0xFF000000, 0x80FFFFFF, 0,            //
        0, 0, 0xFF000000, 0xFFFF0000,            // 0xRRGGBB is opaque
    };
    EXPECT_EQ(cursor->pixels, pixels);

    // From a bitmap file, magenta made transparent; named cursors ignore case.
    HCURSOR fromFile = LoadCursorA(mod, "dropcursor");
    ASSERT_TRUE(fromFile);
    auto file = cursorObject(fromFile);
    // A wrong size ends the test here, before the pixels are compared.
    ASSERT_EQ(file->width, 3);
    ASSERT_EQ(file->height, 2);
    // The first and last pixels are the ones that became transparent; the other four keep their
    // colour with full opacity.
    const std::vector<uint32_t> filePixels = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0};
    EXPECT_EQ(file->pixels, filePixels);

    EXPECT_FALSE(LoadCursorA(mod, MAKEINTRESOURCEA(4242)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The arrow's number belongs to the system only when the module is null or user32.dll; here it
    // is looked up in the library and fails.
    EXPECT_FALSE(LoadCursorA(mod, IDC_ARROW)) << "a library's cursors are its own";

    FreeLibrary(mod);
    // Freeing the library ends its cursors, so the old handles must be refused, and DestroyCursor
    // fails as well.
    EXPECT_FALSE(cursorObject(drawn));
    EXPECT_FALSE(cursorObject(fromFile));
    EXPECT_FALSE(DestroyCursor(drawn));
}

TEST(Resources, VersionInformationOfALibraryFile) {
    const std::string file = appFolder() + "\\TestMod.mll";
    ASSERT_FALSE(GetModuleHandleA("TestMod.mll")) << "read from the file, not a loaded library";
    auto block = versionBlock(file);
    ASSERT_FALSE(block.empty());

    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied out because the pointer leads into a plain byte buffer, which promises no alignment
    // for the structure.
    std::memcpy(&fixed, p, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    // Each number packs two parts of 16 bits: 0x00050000 is 5 and 0, and 0x00020076 is 2 and 118,
    // together 5.0.2.118.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00050000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00020076u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00050000u);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DLL));

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len));
    // Two translations, each a language and a code page of two bytes. Written as hex digits, the
    // first pair 0x0409 and 0x04b0 names the string table 040904b0 queried below.
    ASSERT_EQ(len, 8u);
    WORD pairs[4];
    std::memcpy(pairs, p, sizeof pairs);
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 0x04b0);
    EXPECT_EQ(pairs[2], 0x0407);
    EXPECT_EQ(pairs[3], 0x04e4);

    struct Case {
        const char* query;
        std::optional<std::string> value;
    };
    // Names match in either letter case. The German table has no ProductVersion, and the value of
    // the other table must not stand in for it. A path that goes on below a value finds nothing.
    const Case cases[] = {
        {"\\StringFileInfo\\040904b0\\ProductVersion", "5.0.2.118"},
        {"\\StringFileInfo\\040904b0\\FileVersion", "5, 0, 2, 118"},
        {"\\StringFileInfo\\040904B0\\productname", "Lumenharbor Tests"},
        {"\\StringFileInfo\\040904b0\\CompanyName", "Lumenharbor Test Makers"},
        {"\\StringFileInfo\\040704e4\\ProductName", "Lumenharbor Prüfungen"},
        {"\\StringFileInfo\\040704e4\\ProductVersion", std::nullopt},
        {"\\StringFileInfo\\041104b0\\ProductName", std::nullopt},
        {"\\StringFileInfo\\040904b0\\ProductVersion\\More", std::nullopt},
        {"\\NoSuchBlock", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(versionString(block, c.query), c.value);
    }
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion", &p, &len));
    EXPECT_EQ(len, 10u) << "the length counts the terminating zero";
}

TEST(Resources, HostProgramVersionNamesTheProduct) {
    char exe[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameA(nullptr, exe, sizeof exe));
    auto block = versionBlock(exe);
    ASSERT_FALSE(block.empty());
    // The way the suite reads it: the first translation, then the value under it.
    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len));
    WORD pair[2];
    std::memcpy(pair, p, sizeof pair);
    char query[64];
    // Four digits with leading zeros for each part are required: 0x0409 must become "0409", or the
    // table's name would not match.
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\ProductName", pair[0], pair[1]);
    EXPECT_EQ(versionString(block, query), "Lumenharbor");
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\ProductVersion", pair[0], pair[1]);
    EXPECT_EQ(versionString(block, query), "5.0.2.118");
}

TEST(Resources, VersionInformationFailures) {
    fs::path sandbox = std::getenv("LH_SANDBOX");
    // The streams below need a host path, while the version calls take Windows paths; win()
    // converts in the other direction.
    auto hostApp = toHostPath(appFolder().c_str());
    ASSERT_TRUE(hostApp);
    { std::ofstream(sandbox / "text.dll") << "just text, no library"; }
    {
        // The first part of a real library: its section table is cut off.
        std::ifstream in(fs::path(*hostApp) / "TestMod.mll", std::ios::binary);
        std::vector<char> head(300);
        in.read(head.data(), head.size());
        std::ofstream(sandbox / "cut.dll", std::ios::binary).write(head.data(), head.size());
    }
    auto win = [&](const char* name) { return toWindowsPath((sandbox / name).string()); };
    struct Case {
        std::string file;
        DWORD error;
    };
    // A file that exists but yields no version information is told apart from one that isn't
    // there. Damage counts as the first kind, whether the file is plain text or half a library.
    const Case cases[] = {
        {appFolder() + "\\Plain.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {win("text.dll"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {win("cut.dll"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {win("missing.dll"), ERROR_FILE_NOT_FOUND},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD handle = 1;
        // Cleared so that an error left by the row before can't pass for this one.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(c.file.c_str(), &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        char buf[64];
        EXPECT_FALSE(GetFileVersionInfoA(c.file.c_str(), 0, sizeof buf, buf));
    }

    // A buffer smaller than the block: what was copied is never read past.
    const std::string file = appFolder() + "\\TestMod.mll";
    for (DWORD size : {8u, 60u, 100u, 200u}) {
        SCOPED_TRACE(size);
        // Allocated at exactly this size, so a read past the copied bytes leaves the allocation,
        // where a memory checker can see it. The answers of the queries are not checked, since
        // they depend on where the cut falls.
        std::vector<uint8_t> shortBlock(size);
        ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, shortBlock.data()));
        void* p;
        UINT len;
        VerQueryValueA(shortBlock.data(), "\\StringFileInfo\\040704e4\\ProductName", &p, &len);
        VerQueryValueA(shortBlock.data(), "\\VarFileInfo\\Translation", &p, &len);
    }
    // 8 bytes were accepted above; 5 are too few for even the start of a block.
    uint8_t tiny[5];
    EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, sizeof tiny, tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<uint8_t> zeros(64, 0);
    void* p;
    UINT len;
    // A block of zeros claims a length of 0, so not even its root can be found.
    EXPECT_FALSE(VerQueryValueA(zeros.data(), "\\", &p, &len));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &p, &len));
}

namespace {

// A 64-bit ELF file of three sections (none, the name table, one named section) written to the
// sandbox; answers its Windows path.
std::string writeElf(const char* file, const std::vector<uint8_t>& names, uint32_t nameOffset,
                     const std::vector<uint8_t>& contents) {
    // The parts follow one another without gaps: the header, the names, the contents and last the
    // section table. With n bytes of names and c of contents, the contents start at 64 + n and the
    // table at 64 + n + c.
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    // The index of the section that holds the names of all sections, which a reader needs to find
    // one by name.
    eh.e_shstrndx = 1;
    // Entry 0 stays all zero, as ELF demands of the first section.
    Elf64_Shdr sh[3]{};
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = sizeof eh;
    sh[1].sh_size = names.size();
    sh[2].sh_type = SHT_PROGBITS;
    // An offset into the name table, not an index. It isn't checked here, nor is the presence of a
    // terminator, which lets the tests write files that lie.
    sh[2].sh_name = nameOffset;
    sh[2].sh_offset = sh[1].sh_offset + names.size();
    sh[2].sh_size = contents.size();
    eh.e_shoff = sh[2].sh_offset + contents.size();
    fs::path host = fs::path(std::getenv("LH_SANDBOX")) / file;
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&eh), sizeof eh);
    out.write(reinterpret_cast<const char*>(names.data()), static_cast<std::streamsize>(names.size()));
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    out.write(reinterpret_cast<const char*>(sh), sizeof sh);
    return toWindowsPath(host.string());
}

std::vector<uint8_t> sectionNames() {
    // The zero in front makes offset 0 the empty name, so the real name starts at 1, the offset
    // the tests pass. It is built with a count because a string made from the literal "\0" would
    // be empty.
    std::string names = std::string(1, '\0') + res::kSectionName + '\0';
    return {names.begin(), names.end()};
}

}  // namespace

// Files handed to the version calls are anyone's: a resource section whose numbers lie, or a
// name table that ends without a terminator, is refused without reading past what was read.
TEST(Resources, VersionInformationOfDamagedFilesIsNotReadPastItsBytes) {
    // A block header claiming a size below its own 16 bytes, with one entry counted.
    std::vector<uint8_t> small{'L', 'H', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
    // After the four letters of the magic come the format version, the count and the claimed size,
    // which is 4 here, each as a little-endian number of four bytes. The rest of the file is in
    // order, so only the block can be the reason for refusing it.
    std::string file = writeElf("small.dll", sectionNames(), 1, small);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(file.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

    // The section's name is the last thing of the name table, without its terminator.
    std::string cut = std::string(1, '\0') + res::kSectionName;
    // The block itself is valid, so the refusal can only come from the unterminated name.
    auto good = res::writeBlock({{res::Key{res::TypeString, {}}, res::Key{1, {}}, {'h', 'i'}}});
    file = writeElf("unterminated.dll", std::vector<uint8_t>(cut.begin(), cut.end()), 1, good);
    EXPECT_EQ(GetFileVersionInfoSizeA(file.c_str(), nullptr), 0u);

    // A version resource of 40 bytes whose root node claims 200, its child running past the end.
    std::vector<uint8_t> version(40, 'x');
    const char rootKey[] = "VS_VERSION_INFO";
    // The root's header is three numbers of two bytes, the first being its length. The low byte is
    // 200, far over the 40 bytes present.
    version[0] = 200, version[1] = 0, version[2] = 0, version[3] = 0, version[4] = 0, version[5] = 0;
    // The key starts at offset 6 and takes 16 bytes with its zero, which ends it at 22. Two bytes
    // of padding bring the child to offset 24.
    std::memcpy(version.data() + 6, rootKey, sizeof rootKey);
    version[22] = version[23] = 0;
    // The child claims 100 bytes from offset 24 and would end at 124, while the data ends at 40.
    version[24] = 100, version[25] = 0, version[26] = 0, version[27] = 0;
    auto block = res::writeBlock({{res::Key{res::TypeVersion, {}}, res::Key{1, {}}, version}});
    file = writeElf("short.dll", sectionNames(), 1, block);
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
    // The size answered is that of the stored resource, not the 200 the root claims.
    ASSERT_EQ(size, 40u);
    std::vector<uint8_t> copy(size);
    ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, copy.data()));
    void* p = nullptr;
    UINT len = 0;
    EXPECT_FALSE(VerQueryValueA(copy.data(), "\\VarFileInfo\\Translation", &p, &len));
    // The root itself still answers, with an empty value, because its value length was set to 0.
    // Only the path through the damaged child fails.
    EXPECT_TRUE(VerQueryValueA(copy.data(), "\\", &p, &len));
    EXPECT_EQ(len, 0u);
}

TEST(Resources, DialogMenuAndDataTemplates) {
    TestModule mod;
    ASSERT_TRUE(mod.h);
    auto dialog = loadDialogResource(mod.h, MAKEINTRESOURCEA(1001));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, "File Information");
    EXPECT_EQ(dialog->style, 0x80C80080u);
    EXPECT_EQ(dialog->cx, 220);
    EXPECT_EQ(dialog->cy, 140);
    EXPECT_EQ(dialog->fontName, "MS Shell Dlg");
    EXPECT_EQ(dialog->fontSize, 8);
    ASSERT_EQ(dialog->properties.size(), 1u);
    EXPECT_EQ(dialog->properties[0], std::make_pair(std::string("skin"), std::string("dialog.ui")));
    ASSERT_EQ(dialog->controls.size(), 2u);
    auto& ok = dialog->controls[0];
    EXPECT_EQ(ok.className, "BUTTON");
    EXPECT_EQ(ok.id, 1);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.style, 0x50000001u);
    EXPECT_EQ(ok.x, 160);
    EXPECT_EQ(ok.cy, 14);
    // Ids are signed here: -1 must not come back as 65535.
    EXPECT_EQ(dialog->controls[1].id, -1);
    EXPECT_EQ(dialog->controls[1].properties.at(0).second, "bold");

    auto menu = loadMenuResource(mod.h, MAKEINTRESOURCEA(300));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    auto& fileMenu = menu->items[0];
    EXPECT_EQ(fileMenu.text, "&File");
    EXPECT_EQ(fileMenu.flags, res::kMenuPopup);
    ASSERT_EQ(fileMenu.items.size(), 4u);
    EXPECT_EQ(fileMenu.items[0].id, 101u);
    EXPECT_EQ(fileMenu.items[1].flags, res::kMenuSeparator);
    // An entry can be a popup and greyed at once. Its own items hang below it, and at(0) throws if
    // there are none instead of reading past the end.
    EXPECT_EQ(fileMenu.items[2].flags, res::kMenuPopup | res::kMenuGrayed);
    EXPECT_EQ(fileMenu.items[2].items.at(0).flags, res::kMenuChecked);
    EXPECT_EQ(fileMenu.items[3].text, "E&xit");

    auto icon = loadImageResource(mod.h, RT_ICON, MAKEINTRESOURCEA(50));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixels, (std::vector<uint32_t>{0xFF123456, 0, 0, 0xFF123456}));
    auto bitmap = loadImageResource(mod.h, RT_BITMAP, MAKEINTRESOURCEA(200));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 3u);
    EXPECT_EQ(bitmap->pixels.at(0), 0xFFFF00FFu) << "no colour made transparent here";
    // Ids count per type: 200 exists as a bitmap, which doesn't make it an icon.
    EXPECT_FALSE(loadImageResource(mod.h, RT_ICON, MAKEINTRESOURCEA(200)));

    // Type and name are both found in other letter case; the miss below asks for "XML" and fails
    // only on the name.
    auto xml = findModuleResource(mod.h, "xml", "LAYOUT");
    ASSERT_TRUE(xml);
    EXPECT_EQ(std::string(xml->begin(), xml->end()), "<layout/>");
    auto bytes = findModuleResource(mod.h, RT_RCDATA, MAKEINTRESOURCEA(7));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), (std::vector<uint8_t>{1, 2, 3, 255}));

    struct Miss {
        LPCSTR type;
        LPCSTR name;
        DWORD error;
    };
    // When the type exists and the name doesn't, the error speaks of the name; when nothing of the
    // type exists, it speaks of the type. A library without resources has a third error, checked
    // after the loop.
    for (auto m : {Miss{RT_DIALOG, MAKEINTRESOURCEA(1002), ERROR_RESOURCE_NAME_NOT_FOUND},
                   Miss{MAKEINTRESOURCEA(9), MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
                   Miss{"XML", "Other", ERROR_RESOURCE_NAME_NOT_FOUND}}) {
        EXPECT_FALSE(findModuleResource(mod.h, m.type, m.name));
        EXPECT_EQ(GetLastError(), m.error);
    }
    EXPECT_FALSE(findModuleResource(LoadLibraryA("Plain.dll"), RT_STRING, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    // GetModuleHandleA adds no reference, so this call releases the one taken by LoadLibraryA
    // above.
    FreeLibrary(GetModuleHandleA("Plain.dll"));
}

TEST(Resources, MalformedBlocksAreRefused) {
    // One entry is known by numbers and one by names, so that both ways of storing a key can be
    // damaged.
    auto good = res::writeBlock({{res::Key{res::TypeString, {}}, res::Key{1, {}}, {'h', 'i'}},
                                 {res::Key{0, "XML"}, res::Key{0, "Layout"}, {'x'}}});
    // The undamaged block must be read, or the refusals below would prove nothing.
    ASSERT_TRUE(res::readBlock(good));
    // Works on a copy, so each row has exactly one thing wrong with it.
    auto patched = [&](size_t at, uint32_t value) {
        auto b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    // The header's fields lie at 0 (magic), 4 (version), 8 (count) and 12 (size), and the entries
    // follow it. The row for the name offset skips one entry because only the second has names.
    // The claimed size is one byte over the real one, the smallest lie there is.
    const Case cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"bad magic", patched(0, 0x53524858)},
        {"other format version", patched(4, 3)},
        {"language past 16 bits", patched(res::kHeaderSize + 24, 0x10000)},
        {"size past the end", patched(12, static_cast<uint32_t>(good.size() + 1))},
        {"count past the end", patched(8, 1000)},
        {"data past the end", patched(res::kHeaderSize + 20, static_cast<uint32_t>(good.size()))},
        {"name offset past the end", patched(res::kHeaderSize + res::kEntrySize + 4, 0xFFFFFF)},
        {"block cut short", std::vector<uint8_t>(good.begin(), good.end() - 4)},
    };
    for (auto& c : cases)
        EXPECT_FALSE(res::readBlock(c.block)) << c.what;

    res::Image image{2, 1, 0, 0, {1, 2}};
    auto encoded = res::encodeImage(image);
    EXPECT_TRUE(res::decodeImage(encoded));
    // One byte short is enough to refuse: the pixels must all be there.
    EXPECT_FALSE(res::decodeImage(std::span(encoded).first(encoded.size() - 1)));
    auto huge = encoded;
    huge[0] = 0xFF;
    huge[1] = 0xFF;  // 65535 wide: past the limit, nothing allocated
    EXPECT_FALSE(res::decodeImage(huge));

    res::Dialog dialog;
    dialog.controls.resize(2);
    auto d = res::encodeDialog(dialog);
    EXPECT_TRUE(res::decodeDialog(d));
    // Cuts a byte, then twenty, then everything but the first byte, so the end is reached in
    // different parts of the dialog.
    for (size_t cut : {size_t{1}, size_t{20}, d.size() - 1})
        EXPECT_FALSE(res::decodeDialog(std::span(d).first(d.size() - cut))) << cut;

    // Popups nested past the limit.
    res::Menu menu;
    auto* items = &menu.items;
    // Builds a chain with one popup per level, two more than the limit's number. Each pointer
    // leads into the item just added, and stays valid because each list gets a single item and so
    // never moves it.
    for (uint32_t depth = 0; depth <= res::kMaxMenuDepth + 1; ++depth) {
        items->push_back(res::MenuItem{"p", 0, res::kMenuPopup, {}});
        items = &items->back().items;
    }
    EXPECT_FALSE(res::decodeMenu(res::encodeMenu(menu)));
}

TEST(Resources, CompilerReportsMistakesWithTheirLine) {
    fs::path dir = fs::path(std::getenv("LH_SANDBOX")) / "rescomp";
    fs::create_directories(dir);
    // Writes the text, runs the compiler on it through the shell and collects what it prints as
    // errors. The inner braces close the input file before the tool reads it. The paths are in
    // single quotes so that spaces don't split them.
    auto compile = [&](const std::string& text, std::string& messages) {
        { std::ofstream(dir / "in.lhres") << text; }
        std::string command = std::string("'") + LH_RESCOMP_PATH + "' '" + (dir / "in.lhres").string() + "' '" +
                              (dir / "out.cpp").string() + "' 2>'" + (dir / "errors.txt").string() + "'";
        int status = std::system(command.c_str());
        std::ifstream err(dir / "errors.txt");
        messages.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        // -1 means that the tool was ended by a signal, which must not count as a reported
        // mistake.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* text;
        const char* message;  // expected within the tool's error, after "in.lhres:"
    };
    const Case cases[] = {
        {"strings {\n 1 \"a\"\n 1 \"b\"\n}\n", "3: resource defined twice"},
        {"cursor 1 {\n colors { \".\" none }\n pixels { \"ab\" }\n}\n", "1: pixel 'a' has no colour"},
        {"cursor 1 { colors { \".\" none } pixels { \".\" \"..\" } }", "1: pixel rows differ in length"},
        {"cursor 1 { hotspot 5 0 colors { \".\" none } pixels { \".\" } }", "1: the hot spot lies outside the image"},
        {"cursor 1 { colors { \".\" 123456 } pixels { \".\" } }", "1: expected a colour"},
        {"cursor 1 { }", "1: an image needs 1 to 1024 pixels each way"},
        {"cursor 0 { }", "1: resource ids run from 1 to 65535"},
        {"cursor 1 { file \"missing.bmp\" }", "1: cannot read"},
        {"\n\ndialog 1 { style WS_CHILD | WS_NOSUCH }", "3: unknown constant 'WS_NOSUCH'"},
        {"dialog 1 { control { id 4 } }", "1: a control needs a class"},
        {"strings { 1 \"open\n}", "1: unterminated string"},
        {"menu 1 {\n item \"x\"\n}", "3: expected the command id, found '}'"},
        {"version { fileversion 1 2 3 }", "1: expected a version field, found '}'"},
        {"version { strings \"0409\" { } }", "1: language and code page are 8 hex digits"},
        {"data 1 { bytes 1 256 }", "1: bytes run from 0 to 255"},
        {"picture 1 { }", "1: unknown resource kind 'picture'"},
        {"strings {\n 1 \"a\"\n", "3: expected '}' at end of file"},
        {"strings { 1 0x1FFFFFFFF }", "1: bad number"},
        {"strings { 1 \"\\q\" }", "1: unknown escape \\q"},
        {"exports { 0 \"Entry\" }", "1: ordinals run from 1 to 65535"},
        {"exports { 1 \"Entry-2\" }", "1: an exported name is an identifier"},
        {"exports {\n 1 \"A\"\n 1 \"B\"\n}", "3: resource defined twice"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string messages;
        // Exactly 1: a crash gives -1 and a tool that the shell can't find gives 127, and neither
        // may pass.
        EXPECT_EQ(compile(c.text, messages), 1);
        EXPECT_NE(messages.find(std::string("in.lhres:") + c.message), std::string::npos) << messages;
    }
    std::string messages;
    // Also shows that '#' begins a comment only outside a string.
    ASSERT_EQ(compile("# comment\nstrings { 1 \"a#b\" }\ndata \"X\" type \"T\" { text \"t\" }\n", messages), 0)
        << messages;
    std::ifstream out(dir / "out.cpp");
    std::string source((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(source.find("lh_resource_directory"), std::string::npos);
}

TEST(Resources, DamagedBlocksNeverReadOutOfBounds) {
    // Real blocks with random bytes changed: each reader may refuse, none may
    // read outside its bytes (the sanitizer watches every access).
    TestModule mod;
    ASSERT_TRUE(mod.h);
    auto block = findModuleResource(mod.h, RT_DIALOG, MAKEINTRESOURCEA(1001));
    ASSERT_TRUE(block);
    // Copied, since the bytes found belong to the module and the same variable is used again for
    // the menu.
    const std::vector<uint8_t> dialog(block->begin(), block->end());
    block = findModuleResource(mod.h, RT_MENU, MAKEINTRESOURCEA(300));
    ASSERT_TRUE(block);
    const std::vector<uint8_t> menu(block->begin(), block->end());
    const auto version = versionBlock(appFolder() + "\\TestMod.mll");
    ASSERT_FALSE(version.empty());
    const auto directory = res::writeBlock({{res::Key{res::TypeString, {}}, res::Key{1, {}}, {'h', 'i'}},
                                            {res::Key{0, "XML"}, res::Key{0, "Layout"}, {'x'}}});

    // A fixed seed makes a failing round come back in the next run.
    std::mt19937 random(2024);
    // Overwrites one to four bytes of a copy, and in one case of four also shortens it to a random
    // length, which can be 0.
    auto damaged = [&](const std::vector<uint8_t>& good) {
        auto bytes = good;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        return bytes;
    };
    for (int round = 0; round < 3000; ++round) {
        // The answers are ignored: some damaged blocks are still readable, so neither result would
        // be wrong.
        res::decodeDialog(damaged(dialog));
        res::decodeMenu(damaged(menu));
        res::readBlock(damaged(directory));
        auto v = damaged(version);
        // Keep the root's length inside the bytes, as GetFileVersionInfoA guarantees.
        if (v.size() < 2)
            continue;
        // The length is the first two bytes, low byte first. If damage turned them into FF FF in a
        // block of 100 bytes, 65535 is lowered to 100; a length that already fits stays as it is.
        uint16_t rootLength = static_cast<uint16_t>(std::min<size_t>(v[0] | (v[1] << 8), v.size()));
        v[0] = static_cast<uint8_t>(rootLength);
        v[1] = static_cast<uint8_t>(rootLength >> 8);
        for (const char* query : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904b0\\ProductVersion",
                                  "\\StringFileInfo\\040704e4\\ProductName"}) {
            void* p = nullptr;
            UINT len = 0;
            if (VerQueryValueA(v.data(), query, &p, &len)) {
                auto* at = static_cast<const uint8_t*>(p);
                ASSERT_GE(at, v.data());
                // The end itself is allowed, since a value may finish with the last byte or be
                // empty there.
                ASSERT_LE(at + len, v.data() + v.size()) << query;
            }
        }
    }
}
