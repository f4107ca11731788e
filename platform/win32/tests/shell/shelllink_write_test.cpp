// Writing shortcuts: what IPersistFile::Save writes is read back by the link
// reader, at the documented offsets, atomically and never through a host link.
#include "paths_p.h"
#include "win32/shelllink.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string win(const std::string& host) { return lh::win32::toWindowsPath(host); }

// UTF-8 never needs more UTF-16 units than it has bytes, so size + 1 is room enough. The length -1
// makes the returned count include the terminator: "Fjällsjö" has 10 bytes, gives n = 9 and is cut
// to 8 units. A failed conversion gives an empty string.
std::u16string wide(const std::string& s) {
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), int(w.size()));
    w.resize(size_t(n > 0 ? n - 1 : 0));
    return w;
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Owns one shell-link object through two interfaces. COM must stay initialized for its whole life,
// so tests keep it in a local variable that ends before TearDown. It must not be copied, as both
// copies would release the same references.
struct Link {
    Link() {
        void* out = nullptr;
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &out), S_OK);
        link = static_cast<IShellLinkA*>(out);
        EXPECT_EQ(link->QueryInterface(IID_IPersistFile, &out), S_OK);
        file = static_cast<IPersistFile*>(out);
    }
    ~Link() {
        file->Release();
        link->Release();
    }
    // The temporary wide string lives until the end of the full expression and so outlasts the
    // call. TRUE makes the saved name the object's current file.
    HRESULT save(const std::string& host) { return file->Save(reinterpret_cast<LPCOLESTR>(wide(win(host)).c_str()), TRUE); }
    HRESULT load(const std::string& host) { return file->Load(reinterpret_cast<LPCOLESTR>(wide(win(host)).c_str()), STGM_READ); }
    // The result code is dropped; the zeroed buffer turns a call that writes nothing into an empty
    // string.
    std::string path() {
        char buf[MAX_PATH] = {};
        link->GetPath(buf, MAX_PATH, nullptr, 0);
        return buf;
    }
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
};

class ShellLinkWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        dir = std::string(std::getenv("LH_SANDBOX")) + "/written";
        // Starting from an empty folder frees the names for symbolic links and keeps old temporary
        // files out of the count.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The space and the two-byte letters make the path pass through the text conversions in
        // both directions.
        target = dir + "/Fjällsjö photo.jpg";
        std::ofstream(target, std::ios::binary) << std::string(4321, 'x');
    }
    void TearDown() override { CoUninitialize(); }
    std::string dir, target;
};

TEST_F(ShellLinkWriteTest, SavedLinkResolvesWithItsStringsAndHotkey) {
    {
        // The inner block releases the writer before the file is examined, so the checks below
        // rest on the file alone.
        Link w;
        ASSERT_EQ(w.link->SetPath(win(target).c_str()), S_OK);
        ASSERT_EQ(w.link->SetHotkey(0x352), S_OK);
        ASSERT_EQ(w.link->SetDescription("Ferien – Sommer"), S_OK);
        ASSERT_EQ(w.link->SetWorkingDirectory(win(dir).c_str()), S_OK);
        ASSERT_EQ(w.link->SetArguments("/view \"a b\""), S_OK);
        ASSERT_EQ(w.link->SetIconLocation("Z:\\icons\\photo.ico", 3), S_OK);
        // IsDirty answers S_OK for unsaved changes and S_FALSE for none; a successful save has to
        // turn the one into the other.
        EXPECT_EQ(w.file->IsDirty(), S_OK);
        ASSERT_EQ(w.save(dir + "/photo.lnk"), S_OK);
        EXPECT_EQ(w.file->IsDirty(), S_FALSE);
    }
    const std::string bytes = readAll(dir + "/photo.lnk");
    ASSERT_GE(bytes.size(), 0x4Cu);
    // Each byte goes through uint8_t first, because a signed char above 0x7F would otherwise fill
    // the upper bits with ones.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(le32(0), 0x4Cu);
    // The sum is 0xF6. Bit 0x1 is missing, so there is no ID list and the link information follows
    // the header directly at 0x4C.
    EXPECT_EQ(le32(20), 0x2u | 0x4 | 0x10 | 0x20 | 0x40 | 0x80);  // link info, four strings, Unicode
    EXPECT_EQ(le32(52), 4321u);                                     // the target's size
    // The hotkey is a 16-bit field, so the mask drops the two bytes after it.
    EXPECT_EQ(le32(64) & 0xFFFF, 0x352u);
    EXPECT_EQ(le32(0x4C + 8), 1u);  // a volume and a local base path
    // The path is stored in the same 8-bit form that toWindowsPath returns, so a plain byte search
    // finds it.
    EXPECT_NE(bytes.find(win(target)), std::string::npos);

    Link r;
    ASSERT_EQ(r.load(dir + "/photo.lnk"), S_OK);
    EXPECT_EQ(r.path(), win(target));
    WORD hotkey = 0;
    r.link->GetHotkey(&hotkey);
    EXPECT_EQ(hotkey, 0x352);
    char text[MAX_PATH];
    r.link->GetDescription(text, sizeof text);
    EXPECT_STREQ(text, "Ferien – Sommer");
    r.link->GetArguments(text, sizeof text);
    EXPECT_STREQ(text, "/view \"a b\"");
    int index = 0;
    r.link->GetIconLocation(text, sizeof text, &index);
    EXPECT_STREQ(text, "Z:\\icons\\photo.ico");
    EXPECT_EQ(index, 3);
    // Cut to the buffer on a whole character: "Ferien " and not half of the dash.
    r.link->GetDescription(text, 9);
    // Nine bytes leave 8 for text. "Ferien " takes 7, and the dash needs three bytes in UTF-8, so
    // only one of them would fit.
    EXPECT_STREQ(text, "Ferien ");
    // Saving again under the remembered name keeps what was loaded.
    ASSERT_EQ(r.link->SetHotkey(0), S_OK);
    // A null name saves to the current file, which the load above has set.
    ASSERT_EQ(r.file->Save(nullptr, TRUE), S_OK);
    Link again;
    ASSERT_EQ(again.load(dir + "/photo.lnk"), S_OK);
    again.link->GetDescription(text, sizeof text);
    EXPECT_STREQ(text, "Ferien – Sommer");
    EXPECT_EQ(again.path(), win(target));
}

TEST_F(ShellLinkWriteTest, SaveReplacesAHostLinkAndNeverWritesThroughIt) {
    // Opening this name for writing in the usual way would follow the link and overwrite the photo
    // with shortcut data.
    fs::create_symlink(target, dir + "/sym.lnk");
    Link w;
    ASSERT_EQ(w.link->SetPath(win(target).c_str()), S_OK);
    ASSERT_EQ(w.save(dir + "/sym.lnk"), S_OK);
    EXPECT_EQ(readAll(target), std::string(4321, 'x'));
    // This check is needed beside the path check below: the reader also resolves symbolic links,
    // so an untouched link would give the same path.
    EXPECT_FALSE(fs::is_symlink(dir + "/sym.lnk"));
    Link r;
    ASSERT_EQ(r.load(dir + "/sym.lnk"), S_OK);
    EXPECT_EQ(r.path(), win(target));
}

TEST_F(ShellLinkWriteTest, FailedSavesLeaveTheOldFileAndNoTemporaryFile) {
    Link w;
    EXPECT_EQ(w.save(dir + "/none.lnk"), E_FAIL);  // no target yet
    // With 302 characters the path is longer than MAX_PATH, which is 260.
    EXPECT_EQ(w.link->SetPath(("Z:" + std::string(300, 'a')).c_str()), E_INVALIDARG);
    EXPECT_EQ(w.link->SetPath("relative\\name.jpg"), S_OK);  // made full against the current folder
    ASSERT_EQ(w.link->SetPath(win(target).c_str()), S_OK);
    ASSERT_EQ(w.save(dir + "/keep.lnk"), S_OK);
    const std::string before = readAll(dir + "/keep.lnk");
    // Permission bits do not stop root, so the save would succeed there and the check would mean
    // nothing.
    if (geteuid() != 0) {
        // Without write permission on the folder no entry can be created or renamed in it, so a
        // save that goes through a temporary file must fail.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        // The new description makes the bytes differ from the old ones, so even a partial write
        // would show in the comparison.
        ASSERT_EQ(w.link->SetDescription("changed"), S_OK);
        EXPECT_EQ(w.save(dir + "/keep.lnk"), E_FAIL);
        // Write permission comes back before the next save, which has to fail for its missing
        // folder alone.
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(readAll(dir + "/keep.lnk"), before);
    }
    EXPECT_EQ(w.save(dir + "/missing folder/x.lnk"), E_FAIL);
    size_t entries = 0;
    // rfind with position 0 matches only at the start of a name, so this counts the entries that
    // begin with ".lnk-".
    for (auto& e : fs::directory_iterator(dir))
        entries += e.path().filename().string().rfind(".lnk-", 0) == 0;
    EXPECT_EQ(entries, 0u);
}

}  // namespace
