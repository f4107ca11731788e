// The e-mail panel: the list of mail programs from the registry, and sending
// through the mail stand-in (its composer a recording xdg-email), through the
// AOL program's library and through the helper for programs named like
// "Outlook".
#include "ShareTestHost.h"

#include "ProgramRecorder.h"
#include "mapi32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shell_test {

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using lh::testing::PathFront;
using lh::testing::Recorder;

// The fixture puts one subkey per mail program below this key; the key's own unnamed value names
// the system's default program.
constexpr const char* kMailKey = "Software\\Clients\\mail";

// Creates the key where it is missing and writes its unnamed value; a null value makes the key
// alone. A failed ASSERT leaves only this helper, so the calling test records the failure but runs
// on.
void setValue(const std::string& subKey, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
    RegCloseKey(key);
}

std::string defaultProgram() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMailKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char value[MAX_PATH] = "";
    // One byte of the zeroed buffer is held back, so a value stored without its terminator still
    // ends as a C string.
    DWORD size = sizeof value - 1, type = 0;
    RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

// Binary mode keeps the message's bytes as they were written. A file that cannot be opened reads
// as an empty string, which then fails the caller's comparison.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ShareEmail : public ShareTestHost {
protected:
    // The order matters: the environment and the registry must be ready before the host starts and
    // Activate() builds the panel, because the panel takes its list from them. TEST_TMPDIR has to
    // be set, as its value goes into a path unchecked.
    void SetUp() override {
        // No desktop mail program of this machine joins the registry's list.
        const fs::path empty = fs::path(std::getenv("TEST_TMPDIR")) / "no_applications";
        fs::create_directories(empty);
        // Both variables are set because an unset one falls back to the standard folders of the
        // user or the system, where real mail programs may be registered.
        setenv("XDG_DATA_HOME", empty.c_str(), 1);
        setenv("XDG_DATA_DIRS", empty.c_str(), 1);
        // Each case runs in a sandbox of its own, with a registry of its own.
        for (const char* program : {"MSN Explorer", "Outlook Express", "Mailer", "aol"})
            setValue(std::string(kMailKey) + "\\" + program, program);
        // The default is a name the panel does not list. A test can therefore see both how the
        // selection falls back and whether sending rewrote the default.
        setValue(kMailKey, "MSN Explorer");
        ShareTestHost::SetUp();
        ASSERT_EQ(Activate(), 1);
        ASSERT_NE(Panel(), nullptr);
    }
    // Null as long as there is no main screen. PanelWindow() dereferences the result unchecked and
    // relies on the assertion at the end of SetUp.
    share::ShareEmailPanel* Panel() { return Main() ? Main()->EmailPanel() : nullptr; }
    HWND PanelWindow() { return Panel()->GetHwnd(); }
    // Reads the combo box item by item, so the result keeps the order the user sees.
    std::vector<std::string> Programs() {
        std::vector<std::string> out;
        for (int i = 0; i < TrlComboGetCount(PanelWindow(), "email_server"); ++i) {
            char name[MAX_PATH] = "";
            TrlComboGetItemText(PanelWindow(), "email_server", i, name, sizeof name);
            out.push_back(name);
        }
        return out;
    }
    // Selects by name, since an item's index depends on the sorting of the list. A name not found
    // fails here, before anything is selected.
    void Choose(const char* program) {
        const int item = TrlComboFindString(PanelWindow(), "email_server", program);
        ASSERT_GE(item, 0) << program;
        TrlComboSetItemSelected(PanelWindow(), "email_server", item, 1);
    }
    // File name, width and red value follow the index, so the photos differ: number 2 is
    // "mail2.bmp", 322 by 240, with red 80.
    void AddPhotos(int count) {
        for (int i = 0; i < count; ++i)
            View()->AddPhoto(WriteSharePhoto("mail" + std::to_string(i) + ".bmp", 320 + i, 240, RGB(40 * i, 90, 160))
                                 .c_str(),
                             1);
    }
};

}  // namespace

// SetUp writes "aol" last, yet it is expected first: the order ignores case, while a plain byte
// comparison would put it after "Outlook Express".
TEST_F(ShareEmail, ProgramsNamedLikeMsnAreNotListedAndAnMsnDefaultSelectsTheFirstItem) {
    const std::vector<std::string> programs = Programs();
    // In the registry's order of its subkeys.
    EXPECT_EQ(programs, (std::vector<std::string>{"aol", "Mailer", "Outlook Express"}));
    // "MSN Explorer" has no item to select, so the selection falls to index 0, here "aol".
    EXPECT_EQ(TrlComboGetSelection(PanelWindow(), "email_server", nullptr, 0), 0);
}

TEST_F(ShareEmail, FourPhotosBecomeFourAttachmentsOfTheMessageAndTheDefaultStays) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    // Held here, the stand-in keeps the last message's file name after the panel lets it go.
    HMODULE mapi = LoadLibraryA("MAPI32.DLL");
    ASSERT_NE(mapi, nullptr);
    // decltype takes the function's signature from the header without linking to it; the address
    // comes from the loaded library.
    auto lastFile = reinterpret_cast<decltype(&LhMapiLastMessageFile)>(GetProcAddress(mapi, "LhMapiLastMessageFile"));
    ASSERT_NE(lastFile, nullptr);

    AddPhotos(4);
    Choose("Mailer");
    ASSERT_EQ(Panel()->OnCommand(201, 0, 0), 1);  // middle
    EXPECT_EQ(Main()->PictureSizeCopy(), share::kSizeMiddle);
    EXPECT_EQ(Panel()->SendMail(), 1);
    // The composer is a separate program, so its arguments are waited for before they are
    // examined.
    std::vector<std::string> args = composer.waitForArguments();
    std::vector<std::string> attached;
    // Each "--attach" is followed by its file. Testing i + 1 against the size keeps args[i + 1] in
    // range and also handles an empty list, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--attach")
            attached.push_back(fs::path(args[i + 1]).filename().string());
    EXPECT_EQ(attached, (std::vector<std::string>{"LH5Send1.Jpg", "LH5Send2.Jpg", "LH5Send3.Jpg", "LH5Send4.Jpg"}));

    char eml[4096] = "";
    // A result below the buffer's size means the whole file name fitted.
    ASSERT_LT(lastFile(eml, sizeof eml), sizeof eml);
    const std::string message = readAll(eml);
    size_t parts = 0;
    // The search resumes one character after each hit, so every image part of the message is
    // counted once.
    for (size_t at = message.find("Content-Type: image/jpeg"); at != std::string::npos;
         at = message.find("Content-Type: image/jpeg", at + 1))
        ++parts;
    EXPECT_EQ(parts, 4u);
    EXPECT_EQ(defaultProgram(), "MSN Explorer") << "the system's default is never rewritten";
    FreeLibrary(mapi);
}

TEST_F(ShareEmail, AProgramNamedLikeOutlookStartsTheHelperWithTheFolderAndCallsNoMapi) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    Recorder helper("Sendmail.exe");
    // The path is set on the class and not on one panel, and must be in place before SendMail
    // starts the helper.
    share::ShareEmailPanel::SetHelperPath(WindowsPath(helper.program().string()).c_str());
    AddPhotos(2);
    Choose("Outlook Express");
    EXPECT_EQ(Panel()->SendMail(), 1);
    const std::vector<std::string> args = helper.waitForArguments();
    ASSERT_EQ(args.size(), 1u) << "the folder is one argument";
    ASSERT_EQ(args[0], View()->SendFolder() + "\\");
    // Turns the Windows path into a host path by cutting the drive letter and colon and swapping
    // the slashes: "Z:\a\b\" becomes "/a/b/".
    std::string host = args[0].substr(2);
    std::replace(host.begin(), host.end(), '\\', '/');
    EXPECT_TRUE(fs::exists(fs::path(host) / "LH5Send2.Jpg")) << args[0];
    // The recording composer is first on the path, so a send through MAPI would have left a trace
    // here.
    EXPECT_FALSE(composer.ran()) << "no MAPI send";
    EXPECT_EQ(defaultProgram(), "MSN Explorer");
}

TEST_F(ShareEmail, AolInAnyCaseLoadsTheMapiLibraryBesideItsCommandLine) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    // The AOL program's folder holds its own MAPI library (here the stand-in).
    const fs::path folder = fs::path(std::getenv("TEST_TMPDIR")) / "aol program";
    fs::create_directories(folder);
    fs::copy_file(LH_MAPI_PATH, folder / "MIPMAPI.DLL", fs::copy_options::overwrite_existing);
    AddPhotos(1);
    Choose("aol");

    // Without its command line nothing is loaded and nothing sent.
    EXPECT_EQ(Panel()->SendMail(), 0);
    EXPECT_FALSE(composer.ran());

    // Key names ignore case, so this adds to the "aol" key from SetUp. The folder's name has a
    // space and an argument follows the program, so the folder must be found in spite of both. No
    // aol.exe is created: only its folder counts.
    setValue("SOFTWARE\\Clients\\Mail\\AOL\\shell\\open\\command",
             (WindowsPath((folder / "aol.exe").string()) + " /mail").c_str());
    EXPECT_EQ(Panel()->SendMail(), 1);
    EXPECT_FALSE(composer.waitForArguments().empty()) << "the library beside the command line took the message";
}

TEST_F(ShareEmail, AFailedSendShowsAMessageAndAnEmptyListSendsNothing) {
    EXPECT_EQ(Panel()->SendMail(), 0) << "no photos";
    Recorder composer("xdg-email", {}, 3);  // the composer fails
    PathFront path(composer.folder());
    std::vector<std::string> boxes;
    // Every prompt is answered at once so that none blocks the test. The hook is set after the
    // send without photos, so the single box counted below belongs to the failed send.
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::MessageBox)
            boxes.push_back(call.text);
        return IDOK;
    });
    AddPhotos(1);
    Choose("Mailer");
    EXPECT_EQ(Panel()->SendMail(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("error"), std::string::npos) << boxes[0];
}

}  // namespace shell_test

namespace shell_test {

// The helper on its own: the folder's copies, in number order, become the
// attachments of one message to the composer.
TEST(ShareSendmail, TheHelperAttachesTheFoldersCopiesInNumberOrder) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    const fs::path folder = fs::path(std::getenv("TEST_TMPDIR")) / "Sendfile" / "mail 1";
    fs::create_directories(folder);
    // Written out of order, and with a 10, so neither creation order nor text order passes: as
    // text, "LH5Send10" sorts before "LH5Send2".
    for (int k : {10, 2, 1})
        std::ofstream(folder / ("LH5Send" + std::to_string(k) + ".Jpg"), std::ios::binary) << "\xFF\xD8\xFF\xD9";
    std::ofstream(folder / "notes.txt") << "not a copy";
    // The command goes through the shell. Single quotes keep the space in "mail 1" and the
    // backslashes intact, and the closing backslash matches what the panel passes.
    const std::string command = std::string("'") + LH_SENDMAIL + "' '" + WindowsPath(folder.string()) + "\\'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> attached;
    const std::vector<std::string> args = composer.waitForArguments();
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--attach")
            attached.push_back(fs::path(args[i + 1]).filename().string());
    EXPECT_EQ(attached, (std::vector<std::string>{"LH5Send1.Jpg", "LH5Send2.Jpg", "LH5Send10.Jpg"}));
    // Without copies it sends nothing and says so.
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace shell_test
