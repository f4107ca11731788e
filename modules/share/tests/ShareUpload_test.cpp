// The upload panel against a stand-in for the photo service on the loopback
// server: the sites of "share.set", the login test and its failures, the
// upload of full-size copies with the bar per file, a cancel midway, and the
// remembered passwords (sealed, never in plain text in the ini).
#include "ShareTestHost.h"

#include "LoopbackServer.h"
#include "PasswordFuzz.h"
#include "PasswordText.h"
#include "ShareIds.h"
#include "ShareJobs.h"
#include "ShareUploadPanel.h"
#include "corpus_replay.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <functional>

namespace shell_test {

namespace {

using lh::testing::LoopbackServer;
using lh::testing::RecordedRequest;
using lh::testing::ScriptedReply;

// Runs the upload panel from start to finish inside the shell host, while a loopback HTTP server
// plays the photo service. The fixture writes a site list and the ini settings that lead the
// client to that server, then activates the module and selects panel 1. A test adds photos, types
// an account and calls StartUpload. The outcome is read from three places: the requests the server
// recorded, the message boxes kept by the answer hook, and the percent values gathered in
// file-wide variables under g_percentLock. Those variables and the ini outlive a test, so TearDown
// has to clear them.
constexpr char kSiteOne[] = "photos.invalid";
constexpr char kSiteTwo[] = "albums.invalid";

// Cuts the query off and then the "/servlet/" prefix, so "/servlet/com.api2.Upload?x=1" gives
// "com.api2.Upload". Without a '?' find returns npos and substr keeps the whole target. A path
// without the prefix comes back whole and ends as a 404 in answer().
std::string servletOf(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    const std::string prefix = "/servlet/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// A file's bytes read through the layer, by its Windows path.
std::string readWinFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as no text at all. A caller that checks for the absence
    // of something must therefore also check for something that has to be there.
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string out;
    char piece[4096];
    DWORD got = 0;
    // At the end of the file ReadFile still succeeds but reports 0 bytes, so both conditions are
    // needed to end the loop.
    while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got)
        out.append(piece, got);
    CloseHandle(file);
    return out;
}

// The width and height of the first baseline or progressive frame of a JPEG
// inside `bytes`; {0, 0} without one.
SIZE jpegSize(const std::string& bytes) {
    // The JPEG may start anywhere in a request body, so the scan begins after the first
    // start-of-image marker, FF D8. Without one, i starts at bytes.size() and the loop is not
    // entered.
    const size_t start = bytes.find("\xFF\xD8");
    // The frame header is read up to i + 8, and this bound keeps those reads inside the text.
    for (size_t i = start == std::string::npos ? bytes.size() : start + 2; i + 9 < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) != 0xFF) {
            ++i;
            continue;
        }
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
        // After the marker come two length bytes and one precision byte, then the height at i + 5
        // and the width at i + 7, high byte first. A width stored as 02 80 gives 2 * 256 + 128 =
        // 640.
        if (marker == 0xC0 || marker == 0xC2)
            return {(at(i + 7) << 8) | at(i + 8), (at(i + 5) << 8) | at(i + 6)};
        // These markers stand alone with no length field; reading one would take image bytes for a
        // length and jump to a wrong place.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // A segment's length counts its own two bytes but not the marker. FF E0 00 10 thus moves i
        // on by 2 + 16 = 18, to the next marker.
        i += 2 + ((at(i + 2) << 8) | at(i + 3));
    }
    return {0, 0};
}

// What the worker reported through SetJobPercent, and a test's action on it.
std::mutex g_percentLock;
// Values in the order they were reported; a negative one marks a bar that was emptied and parts
// one file's run from the next.
std::vector<int> g_percents;
// May hold references to a test's local variables, so it must not be called once that test's body
// has ended.
std::function<void(int)> g_onPercent;
// Stores the value and copies the action under the lock, then calls the copy with the lock
// released. g_percentLock is not recursive, so an action that led back here while it was held
// would block for good.
void notePercent(int percent) {
    std::function<void(int)> action;
    {
        std::lock_guard lock(g_percentLock);
        g_percents.push_back(percent);
        action = g_onPercent;
    }
    if (action)
        action(percent);
}

// The fixture with the panel open and no photos added. The site file, the server's handler and the
// ini settings have to be in place before Activate(), and the answer hook before a test can raise
// a box.
class ShareUpload : public ShareTestHost {
protected:
    void SetUp() override {
        // HTTP clients commonly read these variables, and a proxy set on the build machine could
        // draw the requests away from the loopback server.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        // Writing to a socket whose other end has closed raises SIGPIPE, which by default ends the
        // whole process. The cancel test breaks a connection in the middle of a body.
        std::signal(SIGPIPE, SIG_IGN);
        setenv("LH_PROTECT_STORE", "file", 1);
        setFile_ = testing::TempDir() + "share_upload.set";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the panel is told of it. Only the first site gets a linkURL key; the
        // sign-up test relies on the second having none.
        std::ofstream(setFile_) << "[www]\nwebsite0=" << kSiteOne << "\nlinkURL0=https://www.photos.invalid/join\n"
                                << "website1=" << kSiteTwo << "\n";
        share::ShareUploadPanel::SetSiteFile(setFile_.c_str());
        server_.setHandler([this](const RecordedRequest& r) { return answer(r); });
        ShareTestHost::SetUp();
        // The client reaches the stand-in through its main host: the site's
        // own "www." name is no loopback name, so plain HTTP skips it.
        setting("Scheme", "http");
        setting("Port", std::to_string(server_.port()));
        setting("MainHost", "127.0.0.1");
        ASSERT_EQ(Activate(), 1);
        lh::win32::headless::setAnswerHook([this](const lh::win32::headless::PromptCall& call) {
            // Every prompt gets IDOK, so none waits for a user, but only message boxes are kept
            // for the tests to count.
            if (call.kind == lh::win32::headless::PromptKind::MessageBox)
                boxes_.push_back(call);
            return IDOK;
        });
        share::SetJobPercentObserver(&notePercent);
        // Panel() looks at index 1, so the panel is selected first and then checked; the tests use
        // Panel() without testing for null.
        ASSERT_EQ(Main()->SharePanel()->SelectPanel(1), 1);
        ASSERT_NE(Panel(), nullptr);
    }
    void TearDown() override {
        // The observer goes before the gathered values are cleared, so that a late report cannot
        // land in the next test's list.
        share::SetJobPercentObserver(nullptr);
        {
            std::lock_guard lock(g_percentLock);
            g_percents.clear();
            g_onPercent = nullptr;
        }
        // A null key removes the whole section, so the port and host of this run's server do not
        // stay in the ini.
        WritePrivateProfileStringA("NvApi", nullptr, nullptr, GetIniFilePath());
        for (const char* site : {kSiteOne, kSiteTwo})
            WritePrivateProfileStringA((std::string("www.") + site).c_str(), nullptr, nullptr, GetIniFilePath());
        ShareTestHost::TearDown();
        share::ShareUploadPanel::SetSiteFile(nullptr);
        unsetenv("LH_PROTECT_STORE");
    }

    // Plays the service's side of an upload: the server lookup names the loopback address, the
    // login hands out a session or code 1 when refuse_ is set, and an upload gets a path back. A
    // servlet not listed here gets a 404.
    ScriptedReply answer(const RecordedRequest& request) {
        const std::string servlet = servletOf(request.target);
        std::lock_guard lock(replyLock_);
        if (servlet == "com.api.GetServer")
            return ScriptedReply::http(200, "127.0.0.1\r\n");
        if (servlet == "com.api2.ApiLogin")
            return ScriptedReply::http(200, refuse_ ? "BRELVIXMESSAGE:1<br>\r\n" : "BRELVIXMESSAGE:0/sid=AB12cd&uid=7<br>\r\n");
        if (servlet == "com.api2.GetUserInfo")
            return ScriptedReply::http(200, "BRELVIXMESSAGE:0/name<br>\r\n");
        if (servlet == "com.api2.Upload")
            return ScriptedReply::http(200, "BRELVIXMESSAGE:0/a/b/img-1\r\n");
        return ScriptedReply::http(404, "no such servlet");
    }
    void setting(const char* key, const std::string& value) {
        WritePrivateProfileStringA("NvApi", key, value.c_str(), GetIniFilePath());
    }
    // Copies the recorded requests for one servlet, in the server's order and whatever their
    // query. The server keeps its record for the whole test, so the result covers all uploads
    // started so far.
    std::vector<RecordedRequest> requestsTo(const std::string& servlet) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server_.requests())
            if (servletOf(r.target) == servlet)
                out.push_back(r);
        return out;
    }
    share::ShareUploadPanel* Panel() {
        return dynamic_cast<share::ShareUploadPanel*>(Main()->SharePanel()->Panel(1));
    }
    // Each photo gets its own file name, since the view does not list the same path twice, and its
    // own red value: 0, 50, 100 for three photos.
    void addPhotos(int count, int w = 640, int h = 480) {
        for (int i = 0; i < count; ++i)
            View()->AddPhoto(WriteSharePhoto("up" + std::to_string(i) + ".bmp", w, h, RGB(50 * i, 80, 120)).c_str(), 1);
        Panel()->Update();
    }
    void type(const char* account, const char* password) {
        SetWindowTextA(Panel()->AccountBox(), account);
        SetWindowTextA(Panel()->PasswordBox(), password);
    }
    // Splits the values at each negative one. It begins with one open run, so n marks give n + 1
    // runs: 0, 100, -1, 0, 100, -1 becomes {0, 100}, {0, 100} and an empty run. An empty last run
    // shows that the last bar was emptied too.
    std::vector<std::vector<int>> percentRuns() {
        std::lock_guard lock(g_percentLock);
        std::vector<std::vector<int>> runs(1);
        for (int p : g_percents) {
            if (p < 0)
                runs.emplace_back();
            else
                runs.back().push_back(p);
        }
        return runs;
    }

    LoopbackServer server_{LoopbackServer::Mode::Plain};
    std::mutex replyLock_;
    bool refuse_ = false;
    std::string setFile_;
    // The message boxes in the order shown; a test that uploads more than once clears it between
    // runs.
    std::vector<lh::win32::headless::PromptCall> boxes_;
};

TEST_F(ShareUpload, ThreePhotosAreUploadedFullSizeWithTheBarRunningPerFile) {
    EXPECT_EQ(Panel()->SiteCount(), 2);
    EXPECT_EQ(Panel()->ServerName(), std::string("www.") + kSiteOne) << "the first site is chosen";
    EXPECT_FALSE(IsWindowEnabled(Panel()->AccountBox())) << "nothing to upload yet";
    addPhotos(3);
    EXPECT_TRUE(IsWindowEnabled(Panel()->AccountBox()));
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(Panel()->GetHwnd(), "upload_upload")));
    type("ann", "s3cret");

    EXPECT_EQ(Panel()->StartUpload(), share::kJobDone);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, create::LoadResText(share::kStrUploadDone));
    // No icon bits are set on success, which tells this box from the failure box with its hand
    // icon.
    EXPECT_EQ(boxes_[0].flags & MB_ICONMASK, 0u);

    EXPECT_EQ(requestsTo("com.api2.ApiLogin").size(), 2u) << "the login test, then the worker's login";
    const auto uploads = requestsTo("com.api2.Upload");
    ASSERT_EQ(uploads.size(), 3u);
    for (const auto& u : uploads) {
        EXPECT_EQ(u.method, "POST");
        EXPECT_TRUE(u.bodyComplete);
        const SIZE s = jpegSize(u.body);
        EXPECT_EQ(s.cx, 640) << "a full-size copy";
        EXPECT_EQ(s.cy, 480);
    }
    // Each file's bar runs from 0 to 100 and is emptied after it.
    const auto runs = percentRuns();
    // Three files end with three marks, which makes four runs with the last one empty.
    ASSERT_EQ(runs.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_FALSE(runs[i].empty());
        EXPECT_EQ(runs[i].front(), 0) << "file " << i;
        EXPECT_EQ(runs[i].back(), 100) << "file " << i;
        // Equal neighbours count as sorted, so a percent may be reported twice but must not fall.
        EXPECT_TRUE(std::is_sorted(runs[i].begin(), runs[i].end())) << "file " << i;
    }
    EXPECT_TRUE(runs[3].empty());
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << "the progress screen went";
}

TEST_F(ShareUpload, ACancelDuringTheSecondFileSendsNoThirdAndReportsFailure) {
    addPhotos(3);
    type("ann", "s3cret");
    int resets = 0, asked = 0;
    {
        std::lock_guard lock(g_percentLock);
        // The locals are captured by reference, which holds because StartUpload does not return
        // before the job has ended.
        g_onPercent = [&](int percent) {
            if (percent < 0)
                ++resets;
            else if (resets == 1 && percent > 0 && asked == 0) {
                // Set before the screen is looked up, so it shows only that the moment came; the
                // kJobFailed result shows that the cancel took effect.
                asked = 1;
                if (auto* screen = dynamic_cast<share::ShareProgressDialog*>(ModuleFrame::Screen(share::kProgressSlot)))
                    screen->OnCommand(7, 0, 0);
            }
        };
    }
    EXPECT_EQ(Panel()->StartUpload(), share::kJobFailed);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, create::LoadResText(share::kStrUploadFailed));
    EXPECT_EQ(boxes_[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONHAND));
    const auto uploads = requestsTo("com.api2.Upload");
    // The broken second request may or may not be in the server's record, so one or two entries
    // are accepted. The count of complete bodies below is exact.
    ASSERT_LE(uploads.size(), 2u) << "the third file is not sent";
    int complete = 0;
    for (const auto& u : uploads)
        complete += u.bodyComplete ? 1 : 0;
    EXPECT_EQ(complete, 1) << "the second file is cut off";
}

TEST_F(ShareUpload, LoginFailuresAndMissingAnswersStopBeforeAnyCopy) {
    addPhotos(1);
    // One way to fail before the upload: what is typed, how the service behaves, and the text,
    // caption and icon of the single box expected.
    struct Case {
        const char* what;
        const char* account;
        const char* password;
        bool refuse;
        bool noServer;
        int text;
        int caption;
        UINT icon;
    } cases[] = {
        {"login refused", "ann", "wrong", true, false, share::kStrLoginRefused, share::kStrCaption, MB_ICONHAND},
        {"no server", "ann", "s3cret", false, true, share::kStrNoService, share::kStrCaption, MB_ICONQUESTION},
        {"no account", "", "s3cret", false, false, share::kStrNoAccount, share::kStrCardCaption, MB_ICONEXCLAMATION},
        {"no password", "ann", "", false, false, share::kStrNoAccount, share::kStrCardCaption, MB_ICONEXCLAMATION},
    };
    lh::testing::ClosedPort closed;
    for (const Case& c : cases) {
        boxes_.clear();
        refuse_ = c.refuse;
        // Written anew in each pass, so the closed port of the "no server" case does not carry
        // over to the cases after it.
        setting("Port", std::to_string(c.noServer ? closed.port() : server_.port()));
        // The record also holds the logins of earlier cases, so the check below compares with this
        // count and not with zero.
        const size_t before = server_.requests().size();
        type(c.account, c.password);
        EXPECT_EQ(Panel()->StartUpload(), 0) << c.what;
        ASSERT_EQ(boxes_.size(), 1u) << c.what;
        EXPECT_EQ(boxes_[0].text, create::LoadResText(c.text)) << c.what;
        EXPECT_EQ(boxes_[0].caption, create::LoadResText(c.caption)) << c.what;
        EXPECT_EQ(boxes_[0].flags & MB_ICONMASK, c.icon) << c.what;
        EXPECT_TRUE(requestsTo("com.api2.Upload").empty()) << c.what;
        if (!c.account[0] || !c.password[0]) {
            EXPECT_EQ(server_.requests().size(), before) << c.what << ": no login is tried";
        }
    }
}

TEST_F(ShareUpload, TheSitesStopAtTheFirstMissingKeyAndOnlyTheirRadiosShow) {
    const std::string gap = testing::TempDir() + "share_gap.set";
    std::ofstream(gap) << "[www]\nwebsite0=one.invalid\nwebsite2=three.invalid\n";
    // The numbers must run on without a gap: website1 is missing, so website2 is not reached.
    EXPECT_EQ(share::ReadShareSites(gap.c_str()), std::vector<std::string>{"one.invalid"});
    const std::string none = testing::TempDir() + "share_none.set";
    std::ofstream(none) << "[www]\nwebsite0=\nwebsite1=two.invalid\n";
    // A key with no value ends the list like a missing one, even with website1 filled in after it.
    EXPECT_TRUE(share::ReadShareSites(none.c_str()).empty());
    // The panel still shows the two sites of SetUp's file, so the third radio has nothing to stand
    // for and stays hidden.
    HWND panel = Panel()->GetHwnd();
    EXPECT_TRUE(IsWindowVisible(TrlFindControl(panel, "upload_site2")));
    EXPECT_FALSE(IsWindowVisible(TrlFindControl(panel, "upload_site3")));
}

// What the sign-up button hands to the desktop's opener.
std::vector<std::string> g_opened;
// Stands in for ShellExecute, which reports success by a value above 32; 42 makes the panel see a
// successful start.
HINSTANCE CALLBACK recordOpen(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT show) {
    g_opened.push_back(std::string(verb ? verb : "") + " " + (file ? file : "") + " " + std::to_string(show));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

TEST_F(ShareUpload, SignUpOpensTheChosenSitesWebAddressOnly) {
    g_opened.clear();
    LhSetShellExecuteHook(&recordOpen);
    Panel()->OnCommand(204, 0, 0);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "open https://www.photos.invalid/join " + std::to_string(SW_SHOWNORMAL));
    // The second site has no sign-up page; a local program is never started.
    TrlCheckRadio(Panel()->GetHwnd(), "upload_site2");
    Panel()->OnCommand(204, 0, 0);
    // The key is added while the panel is open, and the count after the next press covers both
    // this press and the one before it.
    WritePrivateProfileStringA("www", "linkURL1", "/usr/bin/xterm", setFile_.c_str());
    Panel()->OnCommand(204, 0, 0);
    EXPECT_EQ(g_opened.size(), 1u);
    LhSetShellExecuteHook(nullptr);
}

TEST_F(ShareUpload, TwentyTypedPasswordCharactersSendTheFirstNineteen) {
    addPhotos(1);
    SetWindowTextA(Panel()->AccountBox(), "ann");
    const std::string typed = "abcdefghijklmnopqrstuvwxyz";
    // The letters go in as WM_CHAR because an edit control applies its length limit to typed
    // characters, not to text set by SetWindowText. Of the 26 letters the box keeps a to t, and
    // the login sends a to s.
    for (char c : typed)
        SendMessageA(Panel()->PasswordBox(), WM_CHAR, static_cast<WPARAM>(c), 0);
    char held[64] = "";
    GetWindowTextA(Panel()->PasswordBox(), held, sizeof held);
    EXPECT_EQ(std::string(held), typed.substr(0, 20)) << "the box takes 20 characters";
    EXPECT_EQ(Panel()->StartUpload(), share::kJobDone);
    const auto logins = requestsTo("com.api2.ApiLogin");
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(logins[0].body.find("password=" + typed.substr(0, 19)), std::string::npos) << logins[0].body;
    // The first check alone would also pass if all 20 were sent; this one proves the cut at 19.
    EXPECT_EQ(logins[0].body.find(typed.substr(0, 20)), std::string::npos) << logins[0].body;
}

TEST_F(ShareUpload, RememberedPasswordsAreSealedAndComeBackPerSite) {
    const std::string one = std::string("www.") + kSiteOne, two = std::string("www.") + kSiteTwo;
    HWND panel = Panel()->GetHwnd();
    Panel()->RememberPassword(one.c_str(), "ann", "first-Secret");
    char stored[256] = "";
    GetPrivateProfileStringA(one.c_str(), "ann", "", stored, sizeof stored, GetIniFilePath());
    EXPECT_STREQ(stored, "") << "the remember box is clear: nothing is written";
    TrlSetCheck(panel, "upload_passwd_rem", 1);
    Panel()->RememberPassword(one.c_str(), "ann", "first-Secret");
    Panel()->RememberPassword(two.c_str(), "ann", "second-Secret");
    const std::string ini = readWinFile(GetIniFilePath());
    // Finding the section proves that the file was read and written to, which gives the two
    // absence checks below their meaning.
    EXPECT_NE(ini.find("[" + two + "]"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("first-Secret"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("second-Secret"), std::string::npos) << ini;

    // The password box gets the focus after the member name was typed.
    SetWindowTextA(Panel()->AccountBox(), "ann");
    SetFocus(Panel()->AccountBox());
    SendMessageA(Panel()->AccountBox(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), Panel()->PasswordBox()) << "Tab goes on to the password box";
    char shown[64] = "";
    GetWindowTextA(Panel()->PasswordBox(), shown, sizeof shown);
    EXPECT_STREQ(shown, "first-Secret");
    // Another site brings its own entry.
    TrlCheckRadio(panel, "upload_site2");
    // Checking the radio only marks the choice; this command has the panel act on it and recall
    // the entry for the new site.
    Panel()->OnCommand(208, 0, 0);
    GetWindowTextA(Panel()->PasswordBox(), shown, sizeof shown);
    EXPECT_STREQ(shown, "second-Secret");
    // An entry that does not open leaves the box as typed.
    WritePrivateProfileStringA(two.c_str(), "ann", "bm90IGEgYmxvYg==", GetIniFilePath());
    // Differs from both remembered passwords, so a wrong recall would show.
    SetWindowTextA(Panel()->PasswordBox(), "typed");
    Panel()->RecallPassword();
    GetWindowTextA(Panel()->PasswordBox(), shown, sizeof shown);
    EXPECT_STREQ(shown, "typed");
}

TEST(SharePasswordText, Base64ReadsOnlyWellFormedText) {
    const std::vector<unsigned char> bytes = {0, 1, 2, 0xFE, 0xFF};
    // Five bytes are one group of three and a rest of two: four characters, then three and one
    // '='.
    EXPECT_EQ(share::EncodePasswordText(bytes), "AAEC/v8=");
    std::vector<unsigned char> back;
    ASSERT_TRUE(share::DecodePasswordText("AAEC/v8=", &back));
    EXPECT_EQ(back, bytes);
    // Covers lengths that are no multiple of four, '=' in front of a character or too many of
    // them, a character outside the alphabet, and text that goes on after the padding.
    for (const char* bad : {"", "AAE", "AA=C", "A===", "====", "AAEC/v8", "AA.C", "QQ==QQ=="})
        EXPECT_FALSE(share::DecodePasswordText(bad, &back)) << bad;
    // 4096 is a multiple of four and 'A' is a valid character, so only the length can be the
    // reason for the refusal.
    EXPECT_FALSE(share::DecodePasswordText(std::string(4096, 'A').c_str(), &back)) << "overlong";
}

TEST(SharePasswordFuzzCorpus, EveryStoredValueSeedReplaysCleanly) {
    // This test has no fixture, so it sets and clears the variable itself.
    setenv("LH_PROTECT_STORE", "file", 1);
    lh::testing::replayCorpus(SHARE_CORPUS_DIR, "password", share_fuzz::fuzzPasswordText);
    unsetenv("LH_PROTECT_STORE");
}

}  // namespace

}  // namespace shell_test
