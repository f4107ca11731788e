// MAPISendMail as the share module calls it: the hand-over to a stand-in
// xdg-email, the message file as a mail reader parses it, and the failures.
#include "ProgramRecorder.h"
#include "mapi32.h"

#include "win32.h"
#include "paths_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lh::testing::PathFront;
using lh::testing::Recorder;

// Sends mail through the library's exported functions and checks what comes out at the other end.
// The fixture writes four files and builds a message that points into its own members; a test
// alters that message, sends it and compares the return code with what a recording program in
// place of the mail composer was given. The saved message file is also read back by Python, so its
// format is judged by an independent parser. PATH and other environment variables are shared by
// the whole process, so recorders and variables must be in place before the send.
std::string windowsPath(const fs::path& host) { return lh::win32::toWindowsPath(host.string()); }

struct Mapi {
    HMODULE module = nullptr;
    decltype(&MAPISendMail) send = nullptr;
    decltype(&LhMapiSetClient) setClient = nullptr;
    decltype(&LhMapiLastMessageFile) lastFile = nullptr;
    // The checks are EXPECT and not ASSERT because ASSERT returns from its function, which a
    // constructor does not allow.
    Mapi() {
        module = LoadLibraryA(windowsPath(LH_MAPI_PATH).c_str());
        EXPECT_NE(module, nullptr);
        send = reinterpret_cast<decltype(send)>(GetProcAddress(module, "MAPISendMail"));
        setClient = reinterpret_cast<decltype(setClient)>(GetProcAddress(module, "LhMapiSetClient"));
        lastFile = reinterpret_cast<decltype(lastFile)>(GetProcAddress(module, "LhMapiLastMessageFile"));
        EXPECT_TRUE(send && setClient && lastFile);
    }
    // The three function pointers point into the module, so they must not be called once it is
    // freed.
    ~Mapi() { FreeLibrary(module); }
    // A result of 4096 or more means the path did not fit, and gives an empty string in place of a
    // cut-off path.
    std::string messageFile() const {
        char buf[4096];
        return lastFile(buf, sizeof buf) < sizeof buf ? std::string(buf) : std::string();
    }
};

// Four copies in a folder whose name holds blanks, "&" and a quote.
class MailTest : public ::testing::Test {
public:
    void SetUp() override {
        // FailuresSendNothing calls SetUp again for each of its cases; without the clearing, the
        // second round would hold eight files in place of four.
        paths.clear();
        windowsPaths.clear();
        files.clear();
        folder = fs::path(std::getenv("TEST_TMPDIR")) / "Sendfile" / "mail1 & co's";
        fs::create_directories(folder);
        // A fixed seed gives the same bytes in each run, so a failure can be repeated.
        std::mt19937 rng(7);
        for (int k = 1; k <= 4; ++k) {
            fs::path p = folder / ("LH5Send" + std::to_string(k) + ".Jpg");
            // The sizes differ (1333, 1666, 1999 and 2332 bytes), so attachments in the wrong
            // order cannot compare as the same.
            std::string bytes(1000 + 333 * k, '\0');
            for (auto& c : bytes)
                c = static_cast<char>(rng());
            bytes[0] = static_cast<char>(0xFF);
            bytes[1] = static_cast<char>(0xD8);
            std::ofstream(p, std::ios::binary) << bytes;
            paths.push_back(p);
            windowsPaths.push_back(windowsPath(p));
        }
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = const_cast<LPSTR>("Input Address");
        // The loop variable must be a reference: the descriptor keeps a pointer to the characters,
        // and a copy would be gone after the turn. The list is already complete here, as growing
        // it could move the strings.
        for (auto& w : windowsPaths) {
            MapiFileDesc f{};
            // In Simple MAPI a position with all bits set means that the attachment has no place
            // within the text.
            f.nPosition = static_cast<ULONG>(-1);
            f.lpszPathName = w.data();
            files.push_back(f);
        }
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
        message.nFileCount = static_cast<ULONG>(files.size());
        // Taken after the last push_back, which may move the array.
        message.lpFiles = files.data();
    }

    ULONG send() { return mapi.send(0, 0, &message, MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG, 0); }

    Mapi mapi;
    fs::path folder;
    std::vector<fs::path> paths;
    std::vector<std::string> windowsPaths;
    MapiRecipDesc recipient{};
    std::vector<MapiFileDesc> files;
    // Holds bare pointers to recipient and files, so neither may be moved or resized between SetUp
    // and send().
    MapiMessage message{};
};

// What Python's mail reader makes of the message: one line per header asked
// for, then "<type> <file name> same|different" per attachment.
std::string parseWithPython(const std::string& eml, const std::vector<fs::path>& originals) {
    fs::path script = fs::path(std::getenv("TEST_TMPDIR")) / "parse_eml.py";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before Python starts.
    std::ofstream(script) << R"(import email, os, sys
from email import policy
with open(os.environ["LH_EML"], "rb") as f:
    m = email.message_from_binary_file(f, policy=policy.default)
originals = os.environ["LH_FILES"].split("\n")
print("type", m.get_content_type())
for h in ("To", "Date", "Message-ID"):
    print(h, "yes" if m[h] else "none")
for i, p in enumerate(m.iter_attachments()):
    with open(originals[i], "rb") as f:
        same = f.read() == p.get_content()
    print(p.get_content_type(), p.get_filename(), "same" if same else "different")
)";
    std::string list;
    for (auto& p : originals)
        list += (list.empty() ? "" : "\n") + p.string();
    // The paths travel in the environment because their blanks, "&" and quote would otherwise need
    // escaping for the shell that popen starts.
    setenv("LH_EML", eml.c_str(), 1);
    setenv("LH_FILES", list.c_str(), 1);
    std::string out;
    // Error output is merged in, so a Python traceback shows up in the failed comparison.
    if (FILE* p = popen(("python3 " + script.string() + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(MailTest, FourCopiesReachTheComposerAndTheMessageFile) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    ASSERT_EQ(send(), static_cast<ULONG>(SUCCESS_SUCCESS));
    // Nine elements result: the option, then a pair for each file. The paths are expected in host
    // form although the message names them in Windows form, and the recipient's bare display name
    // adds nothing.
    std::vector<std::string> expected{"--utf8"};
    for (auto& p : paths)
        expected.insert(expected.end(), {"--attach", p.string()});
    EXPECT_EQ(composer.waitForArguments(), expected);

    std::string eml = mapi.messageFile();
    ASSERT_FALSE(eml.empty());
    struct stat st;
    ASSERT_EQ(stat(eml.c_str(), &st), 0);
    // No permission bit may be set for group or others.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(parseWithPython(eml, paths),
              "type multipart/mixed\n"
              "To none\nDate yes\nMessage-ID yes\n"
              "image/jpeg LH5Send1.Jpg same\n"
              "image/jpeg LH5Send2.Jpg same\n"
              "image/jpeg LH5Send3.Jpg same\n"
              "image/jpeg LH5Send4.Jpg same\n");
}

TEST_F(MailTest, RecipientsSubjectAndTextTravelAsArgumentElements) {
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    MapiRecipDesc recips[2] = {};
    recips[0].ulRecipClass = MAPI_TO;
    recips[0].lpszAddress = const_cast<LPSTR>("SMTP:ann@example.invalid");
    recips[1].ulRecipClass = MAPI_CC;
    recips[1].lpszAddress = const_cast<LPSTR>("bob@example.invalid");
    message.lpRecips = recips;
    message.nRecipCount = 2;
    // Holds characters a shell would act on; the subject must arrive as one unchanged element.
    message.lpszSubject = const_cast<LPSTR>("Photos & \"more\"; rm -rf ~");
    message.nFileCount = 1;
    ASSERT_EQ(send(), static_cast<ULONG>(SUCCESS_SUCCESS));
    EXPECT_EQ(composer.waitForArguments(),
              (std::vector<std::string>{"--utf8", "--subject", "Photos & \"more\"; rm -rf ~", "--cc",
                                        "bob@example.invalid", "--attach", paths[0].string(), "ann@example.invalid"}));
}

TEST_F(MailTest, FailuresSendNothing) {
    struct Case {
        const char* what;
        int composerExit;
        bool composerOnPath;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // fixture as their argument.
        void (*spoil)(MailTest&);
        ULONG expected;
        bool composerRuns;
    } cases[] = {
        {"missing attachment", 0, true, [](MailTest& t) { fs::remove(t.paths[2]); }, MAPI_E_ATTACHMENT_NOT_FOUND, false},
        {"address with a line break", 0, true,
         [](MailTest& t) { t.recipient.lpszAddress = const_cast<LPSTR>("a@b.invalid\r\nBcc: c@d.invalid"); },
         MAPI_E_INVALID_RECIPS, false},
        {"address like an option", 0, true,
         [](MailTest& t) { t.recipient.lpszAddress = const_cast<LPSTR>("--attach=/etc/passwd"); }, MAPI_E_INVALID_RECIPS,
         false},
        {"composer fails", 3, true, [](MailTest&) {}, MAPI_E_FAILURE, true},
        {"no composer", 0, false, [](MailTest&) {}, MAPI_E_FAILURE, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the files and the message, since the first case deletes an attachment.
        SetUp();
        Recorder composer("xdg-email", {}, c.composerExit);
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        std::string oldPath = std::getenv("PATH");
        setenv("PATH", c.composerOnPath ? (composer.folder().string() + ":" + oldPath).c_str() : "/nonexistent", 1);
        c.spoil(*this);
        EXPECT_EQ(send(), c.expected);
        setenv("PATH", oldPath.c_str(), 1);
        // The send waits for the composer, so a run would be on record now.
        EXPECT_EQ(composer.ran(), c.composerRuns);
        // SetUp leaves the address alone, so a bad one would carry over and make "composer fails"
        // end with MAPI_E_INVALID_RECIPS.
        recipient.lpszAddress = nullptr;
    }
}

TEST_F(MailTest, ChosenProgramIsStartedByItsDesktopEntry) {
    fs::path sandbox = std::getenv("LH_SANDBOX");
    // Points the system-wide search at a sandbox folder, so that desktop entries installed on the
    // machine do not affect the test.
    setenv("XDG_DATA_DIRS", (sandbox / "no-system-data").c_str(), 1);
    fs::path apps = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
    fs::create_directories(apps);
    Recorder program("fakemail");
    std::ofstream(apps / "lh-fakemail.desktop") << "[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=\""
                                               << program.program().string()
                                               << "\" --compose %u\nMimeType=x-scheme-handler/mailto;\n";
    // The usual composer is on offer too, so the check at the end proves that the chosen program
    // was started in its place.
    Recorder composer("xdg-email");
    PathFront path(composer.folder());
    recipient.lpszAddress = const_cast<LPSTR>("ann@example.invalid");
    message.nFileCount = 1;
    mapi.setClient("Fake Mail");
    EXPECT_EQ(send(), static_cast<ULONG>(SUCCESS_SUCCESS));
    mapi.setClient(nullptr);
    auto args = program.waitForArguments();
    // Must stop the test on a mismatch, as the elements are indexed below.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--compose");
    // Escapes the three special characters of the folder name: "mail1 & co's" becomes
    // "mail1%20%26%20co%27s", while slashes stay as they are.
    std::string encoded;
    for (char c : paths[0].string())
        encoded += c == ' ' ? std::string("%20") : c == '&' ? std::string("%26") : c == '\'' ? std::string("%27")
                                                                                               : std::string(1, c);
    EXPECT_EQ(args[1], "mailto:ann@example.invalid?attach=file://" + encoded);
    EXPECT_FALSE(composer.ran());
    fs::remove(apps / "lh-fakemail.desktop");
    unsetenv("XDG_DATA_DIRS");
}

}  // namespace
