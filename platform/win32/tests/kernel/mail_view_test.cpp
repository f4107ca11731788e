// The registry's view of the desktop's mail programs under
// HKEY_LOCAL_MACHINE\Software\Clients\mail, beside the keys of the store.
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test writes desktop entries and a mimeapps.list into the sandbox, then reads what the
// registry makes of them. LH_SANDBOX, XDG_DATA_HOME and XDG_CONFIG_HOME must be set beforehand,
// because a null from getenv cannot be turned into a path.
class MailView : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path sandbox = std::getenv("LH_SANDBOX");
        // Points the system-wide search at a sandbox folder, so mail programs installed on the
        // machine cannot turn up in the exact subkey lists below.
        setenv("XDG_DATA_DIRS", (sandbox / "mailview-system").c_str(), 1);
        apps = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
        fs::create_directories(apps);
        mimeapps = fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list";
    }
    void TearDown() override {
        // An entry under a new file name has to be added here, or it stays behind for the next
        // test. Removing a file the test never wrote is no error.
        for (const char* f : {"lh-fakemail.desktop", "lh-other.desktop", "lh-hidden.desktop", "lh-viewer.desktop"})
            fs::remove(apps / f);
        fs::remove(mimeapps);
        unsetenv("XDG_DATA_DIRS");
    }
    void entry(const char* file, const char* name, const char* mime, bool hidden = false) {
        // The stream is a temporary, so the file is flushed and closed when the statement ends,
        // before a registry call can look at it.
        std::ofstream(apps / file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true %u\nMimeType="
                                   << mime << "\n" << (hidden ? "Hidden=true\n" : "");
    }

    static std::vector<std::string> subkeys(HKEY key) {
        std::vector<std::string> out;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // Reset on each round, since a successful call overwrites it with the length of the
            // name.
            DWORD cch = sizeof name;
            if (RegEnumKeyExA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            out.push_back(name);
        }
        return out;
    }
    static std::string text(HKEY key, const char* value) {
        char buf[512] = {};
        // One byte is held back, so the zeroed buffer stays terminated even if the value comes
        // without its own null.
        DWORD cb = sizeof buf - 1;
        if (RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &cb) != ERROR_SUCCESS)
            return "<none>";
        return buf;
    }

    fs::path apps, mimeapps;
};

TEST_F(MailView, ListsMailtoHandlersAndTheDefault) {
    // Two of the four entries should show: a mailto type among others and one without the closing
    // semicolon count, while the hidden entry and the image viewer do not.
    entry("lh-fakemail.desktop", "Fake Mail", "text/plain;x-scheme-handler/mailto;");
    entry("lh-other.desktop", "Other Mail", "x-scheme-handler/mailto");
    entry("lh-hidden.desktop", "Gone Mail", "x-scheme-handler/mailto;", true);
    entry("lh-viewer.desktop", "Viewer", "image/jpeg;");
    std::ofstream(mimeapps) << "[Default Applications]\nx-scheme-handler/mailto=lh-other.desktop\n";

    HKEY key;
    // The trailing backslash is deliberate: the path must open the same key with it as without.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\mail\\", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(key), (std::vector<std::string>{"Fake Mail", "Other Mail"}));
    EXPECT_EQ(text(key, ""), "Other Mail");
    HKEY program;
    ASSERT_EQ(RegOpenKeyExA(key, "Fake Mail", 0, KEY_READ, &program), ERROR_SUCCESS);
    EXPECT_EQ(text(program, "DesktopEntry"), "lh-fakemail.desktop");
    EXPECT_EQ(text(program, "DesktopFile"), (apps / "lh-fakemail.desktop").string());
    RegCloseKey(program);
    RegCloseKey(key);
}

TEST_F(MailView, StoreKeysStandBesideTheViewAndTheViewIsNeverStored) {
    entry("lh-fakemail.desktop", "Fake Mail", "x-scheme-handler/mailto;");
    std::ofstream(mimeapps) << "[Default Applications]\nx-scheme-handler/mailto=lh-fakemail.desktop\n";
    HKEY outlook;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\mail\\Outlook Express", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &outlook, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(outlook);

    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\mail", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // One enumeration returns the view's key and the stored key together, and the vector
    // comparison fixes their order too.
    EXPECT_EQ(subkeys(key), (std::vector<std::string>{"Fake Mail", "Outlook Express"}));
    EXPECT_EQ(text(key, ""), "Fake Mail");
    // A default the store holds wins over the desktop's; removing it shows the desktop's again.
    const char chosen[] = "Outlook Express";
    // sizeof counts the terminating null, so 16 bytes are stored for the 15 characters.
    ASSERT_EQ(RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen), sizeof chosen), ERROR_SUCCESS);
    EXPECT_EQ(text(key, ""), "Outlook Express");
    ASSERT_EQ(RegDeleteValueA(key, ""), ERROR_SUCCESS);
    EXPECT_EQ(text(key, ""), "Fake Mail");
    RegCloseKey(key);

    // Reads the store's file directly, with no flush call before it, so the created key must
    // already be on disk by now.
    std::ifstream in(fs::path(std::getenv("LH_REGISTRY_DIR")) / "HKEY_LOCAL_MACHINE.reg");
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("Outlook Express"), std::string::npos);
    EXPECT_EQ(stored.find("Fake Mail"), std::string::npos);

    // Without desktop entries the view is gone and the store's key remains.
    fs::remove(apps / "lh-fakemail.desktop");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\mail", 0, KEY_READ, &key), ERROR_SUCCESS);
    // mimeapps.list still names lh-fakemail.desktop here, yet the default below is gone: a default
    // counts only while its entry exists.
    EXPECT_EQ(subkeys(key), std::vector<std::string>{"Outlook Express"});
    EXPECT_EQ(text(key, ""), "<none>");
    RegCloseKey(key);
    // The store outlives the test, and a key left in it would break the exact list in the other
    // test.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Clients\\mail\\Outlook Express");
}

}  // namespace
