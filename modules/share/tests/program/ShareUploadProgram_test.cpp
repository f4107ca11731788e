// The suite in the share module against a stand-in for the photo service on
// the loopback server: the upload panel with the test site and the progress
// screen halfway through (headless screenshots of a scripted run), the card
// panel listing the test card "E:", and on a private X server an upload and
// a save to the card driven by typing and clicking.
#include "LoopbackServer.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using lh::testing::LoopbackServer;
using lh::testing::RecordedRequest;
using lh::testing::ScriptedReply;
using Clock = std::chrono::steady_clock;
// The limit for one wait, not for a whole test: each waitUntil and waitForExit call gets its own
// 60 seconds.
constexpr auto kPatience = std::chrono::seconds(60);

// Photos of noise, so that each copy is a JPEG of many pieces and its bar
// passes through the middle.
std::vector<fs::path> writeNoisyPhotos(const fs::path& folder, int count) {
    fs::create_directories(folder);
    // The fixed seed gives the same pixels on every run, so the sizes of the copies do not vary
    // between runs.
    std::mt19937 random(7);
    std::vector<fs::path> out;
    for (int i = 0; i < count; ++i) {
        Picture pic;
        pic.width = 800;
        pic.height = 600;
        pic.pixels.resize(size_t(pic.width) * pic.height);
        // The mask keeps the low 24 bits, the three colour bytes, and leaves the top byte zero.
        for (uint32_t& v : pic.pixels)
            v = random() & 0xFFFFFF;
        const fs::path path = folder / ("noise" + std::to_string(i) + ".png");
        EXPECT_TRUE(writePng(path.string(), pic));
        out.push_back(path);
    }
    return out;
}

// Cuts the query off and strips the servlet prefix: "/servlet/com.api2.Upload?x=1" becomes
// "com.api2.Upload". Without a '?' find gives npos and substr keeps the whole target. A path
// outside /servlet/ comes back whole, matches no name in the handler and is answered with 404.
std::string servletOf(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    const std::string prefix = "/servlet/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// The stand-in service: any account logs in, every upload is taken.
class Service {
public:
    // Build a Service before starting the program: the port is known only once server_ exists, and
    // the ini written here is what carries it across. XDG_CONFIG_HOME has to be set by then,
    // because the ini's path is built from it.
    Service() {
        // A peer that closes its connection early would otherwise raise SIGPIPE on the next write
        // and end the whole test process. The setting is process-wide and stays after the Service
        // is gone.
        std::signal(SIGPIPE, SIG_IGN);
        server_.setHandler([](const RecordedRequest& r) {
            const std::string servlet = servletOf(r.target);
            if (servlet == "com.api.GetServer")
                return ScriptedReply::http(200, "127.0.0.1\r\n");
            if (servlet == "com.api2.ApiLogin")
                return ScriptedReply::http(200, "BRELVIXMESSAGE:0/sid=AB12cd&uid=7<br>\r\n");
            if (servlet == "com.api2.GetUserInfo")
                return ScriptedReply::http(200, "BRELVIXMESSAGE:0/name<br>\r\n");
            if (servlet == "com.api2.Upload")
                return ScriptedReply::http(200, "BRELVIXMESSAGE:0/a/b/img-1\r\n");
            return ScriptedReply::http(404, "no such servlet");
        });
        // The per-user ini of the program's profile names the stand-in.
        const fs::path ini =
            fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
        fs::create_directories(ini.parent_path());
        // The temporary stream closes at the end of the statement, so the ini is complete on disk
        // before the constructor returns. Scheme=http has to agree with the server's Plain mode.
        std::ofstream(ini) << "[NvApi]\nScheme=http\nPort=" << server_.port() << "\nMainHost=127.0.0.1\n";
        setFile_ = sandbox() / "share_sites.set";
        // The .invalid domain is reserved and never resolves, so the listed site cannot lead to a
        // real host.
        std::ofstream(setFile_) << "[www]\nwebsite0=photos.invalid\nlinkURL0=https://www.photos.invalid/join\n";
    }
    // Counts the upload requests recorded since this Service was built, leaving out those whose
    // body has not fully arrived. The tests can therefore compare it directly with the number of
    // photos.
    int CompleteUploads() const {
        int n = 0;
        for (const auto& r : server_.requests())
            n += servletOf(r.target) == "com.api2.Upload" && r.bodyComplete ? 1 : 0;
        return n;
    }
    const fs::path& SetFile() const { return setFile_; }

private:
    LoopbackServer server_{LoopbackServer::Mode::Plain};
    fs::path setFile_;
};

// Blanks the proxy variables in the program's environment, overwriting entries already in the map.
// A proxy set on the test machine could otherwise receive the requests meant for the loopback
// server.
std::map<std::string, std::string> withoutProxies(std::map<std::string, std::string> env) {
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env[v] = "";
    return env;
}

}  // namespace

// The script makes the program write both pictures itself while it runs; the test reads them only
// after the exit. Of the pictures just the width is checked, while the upload itself is checked
// through the requests the service recorded.
TEST(ShareUploadProgram, TheUploadPanelAndTheProgressScreenHalfwayThroughAreShot) {
    Service service;
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string panelShot = std::string(LH_SCREENSHOT_DIR) + "/share_upload.png";
    const std::string progressShot = std::string(LH_SCREENSHOT_DIR) + "/share_progress.png";
    // Pictures left by an earlier run would satisfy the width checks even if this run wrote none.
    fs::remove(panelShot);
    fs::remove(progressShot);
    // The closing --screenshot goes to the sandbox and is not examined; the pictures under test
    // are the two named in the script.
    const std::string settled = (sandbox() / "share_upload_end.png").string();
    std::vector<std::string> args = {"--headless", "--module", "11"};
    for (const fs::path& p : writeNoisyPhotos(sandbox() / "upload_photos", 3))
        args.push_back(p.string());
    args.insert(args.end(), {"--screenshot", settled});
    const std::string script = "upload," + windowsPath(service.SetFile()) + "," + panelShot + "," + progressShot;
    Program p = start(args, withoutProxies({{"LH_SCREEN", "1280x1024"}, {"LH_TEST_SHARE_SCRIPT", script}}),
                      (sandbox() / "share_upload.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    const Picture panel = readPng(panelShot);
    EXPECT_EQ(panel.width, 1280) << readFile(p.outputFile);
    const Picture progress = readPng(progressShot);
    EXPECT_EQ(progress.width, 1280) << readFile(p.outputFile);
    // The program has already ended here, so the count is final and needs no polling: three
    // photos, three complete bodies.
    EXPECT_EQ(service.CompleteUploads(), 3) << "the held upload ran to its end";
}

// The card is a sandbox folder that LH_DRIVES presents as removable drive E. The check covers the
// exit code and the picture's width; what the panel lists is left to whoever looks at the picture.
TEST(ShareUploadProgram, TheCardPanelListsTheTestCard) {
    const fs::path card = sandbox() / "card";
    fs::create_directories(card / "DCIM");
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/share_card.png";
    fs::remove(shot);
    const std::string settled = (sandbox() / "share_card_end.png").string();
    std::vector<std::string> args = {"--headless", "--module", "11"};
    for (const fs::path& p : writeNoisyPhotos(sandbox() / "card_photos", 1))
        args.push_back(p.string());
    args.insert(args.end(), {"--screenshot", settled});
    Program p = start(args,
                      {{"LH_SCREEN", "1280x1024"},
                       {"LH_TEST_SHARE_SCRIPT", "card," + shot},
                       {"LH_DRIVES", "E=" + card.string() + ":removable"}},
                      (sandbox() / "share_card.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    EXPECT_EQ(readPng(shot).width, 1280) << readFile(p.outputFile);
}

namespace {

// Centres the window on the screen. Were the default width 1000, a screen 1280 wide would give x =
// 140. The min keeps a screen smaller than the default from giving a negative origin; it gives 0.
POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

// From the main window's top-left corner: the control panel's items, the
// upload panel's boxes and button, and the card panel's save button.
constexpr POINT kUploadItem = {868, 157};
constexpr POINT kCardItem = {829, 177};
constexpr POINT kAccountBox = {884, 337};
constexpr POINT kPasswordBox = {884, 378};
constexpr POINT kUploadButton = {938, 439};
constexpr POINT kSaveButton = {941, 322};
constexpr uint32_t kRed = 0xC83C3C;

// Tests the condition before the first sleep, so one that already holds costs no delay. False
// means that the patience ran out. The steady clock keeps changes of the system time from
// stretching or cutting the wait.
bool waitUntil(const std::function<bool()>& done) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The number of shown top-level windows of that name: "Lumenharbor" is the
// main window's and the upload's result box's, "Share" the card's box's.
int windowsNamed(const std::string& name) {
    const fs::path out = sandbox() / "xdotool_windows.txt";
    // xdotool treats the name as a regular expression, so the anchors keep longer titles
    // containing it out of the count. The shell empties the output file on each call, so no match
    // leaves no lines and the result is 0.
    lh::testing::runCommand("xdotool search --onlyvisible --name '^" + name + "$' > " + out.string() + " 2>/dev/null");
    std::ifstream in(out);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.empty() ? 0 : 1;
    return n;
}

}  // namespace

TEST(ShareUploadProgram, TypingAndClickingUploadsTheListAndSavesItToTheCardOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    Service service;
    const fs::path card = sandbox() / "x11_card";
    fs::create_directories(card / "DCIM");
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    // The points are relative to the main window, so its origin is added before the pointer moves
    // and the left button is clicked.
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(o.x + q.x) + " " +
                                       std::to_string(o.y + q.y) + " click 1");
    };
    auto save = [&](const char* name) {
        // Gives pending repaints time to land before the grab.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, xs.grab()));
    };
    // Two red photos: the view shows red once the list is in.
    std::vector<std::string> args = {"--module", "11"};
    // The number of photos here is what the later checks rely on: two complete uploads and two
    // files on the card.
    for (int i = 0; i < 2; ++i) {
        Picture red;
        red.width = 400;
        red.height = 300;
        red.pixels.assign(size_t(red.width) * red.height, kRed);
        const fs::path path = sandbox() / ("x11_red" + std::to_string(i) + ".png");
        ASSERT_TRUE(writePng(path.string(), red));
        args.push_back(path.string());
    }
    Program p = start(args,
                      withoutProxies({{"LH_DISPLAY", ""},
                                      {"LH_TEST_SHARE_SCRIPT", "sites," + windowsPath(service.SetFile())},
                                      {"LH_DRIVES", "E=" + card.string() + ":removable"}}),
                      (sandbox() / "share_upload_x11.log").string());
    ASSERT_TRUE(waitUntil([&] {
        const Picture s = xs.grab();
        // An empty grab is ruled out before a pixel is read. The colour must match exactly, which
        // works because the photo is one flat colour stored in a lossless PNG.
        return !s.pixels.empty() && s.at(o.x + 300, o.y + 200) == kRed;
    })) << readFile(p.outputFile);

    ASSERT_EQ(click(kUploadItem), 0);
    // The panel's appearance is not polled for, so a fixed pause lets it come up before the next
    // click.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(click(kAccountBox), 0);
    ASSERT_EQ(lh::testing::runCommand("xdotool type --delay 30 ann"), 0);
    // The password is reached by keyboard, so this step depends on the tab order. The service
    // accepts any account, so a wrong field would show in the saved picture rather than in the
    // upload count.
    ASSERT_EQ(lh::testing::runCommand("xdotool key Tab"), 0);
    ASSERT_EQ(lh::testing::runCommand("xdotool type --delay 30 s3cret"), 0);
    save("share_upload_typed_x11.png");
    ASSERT_EQ(click(kUploadButton), 0);
    EXPECT_TRUE(waitUntil([&] { return service.CompleteUploads() == 2; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitUntil([] { return windowsNamed("Lumenharbor") >= 2; })) << "the result box";
    save("share_upload_done_x11.png");
    ASSERT_EQ(lh::testing::runCommand("xdotool key Return"), 0);
    // The main window is the one left. Waiting for this keeps the next click from arriving while
    // the box is still up.
    EXPECT_TRUE(waitUntil([] { return windowsNamed("Lumenharbor") == 1; })) << "the result box went";

    ASSERT_EQ(click(kCardItem), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(click(kSaveButton), 0);
    const fs::path folder = card / "DCIM" / "100__BRX";
    // Waits for the names only; the files' contents are not read.
    EXPECT_TRUE(waitUntil([&] {
        return fs::exists(folder / "IMGA0001.jpg") && fs::exists(folder / "IMGA0002.jpg");
    })) << readFile(p.outputFile);
    EXPECT_TRUE(waitUntil([] { return windowsNamed("Share") >= 1; })) << "the card's result box";
    save("share_card_saved_x11.png");
    ASSERT_EQ(lh::testing::runCommand("xdotool key Return"), 0);
    EXPECT_TRUE(waitUntil([] { return windowsNamed("Share") == 0; }));

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    // Any exit code is accepted here, unlike in the headless runs; only running out of time fails.
    EXPECT_TRUE(waitForExit(p, kPatience).has_value()) << readFile(p.outputFile);
    stop(p);
}
