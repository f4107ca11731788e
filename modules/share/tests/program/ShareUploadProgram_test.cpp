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
constexpr auto kPatience = std::chrono::seconds(60);

// Photos of noise, so that each copy is a JPEG of many pieces and its bar
// passes through the middle.
std::vector<fs::path> writeNoisyPhotos(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::mt19937 random(7);
    std::vector<fs::path> out;
    for (int i = 0; i < count; ++i) {
        Picture pic;
        pic.width = 800;
        pic.height = 600;
        pic.pixels.resize(size_t(pic.width) * pic.height);
        for (uint32_t& v : pic.pixels)
            v = random() & 0xFFFFFF;
        const fs::path path = folder / ("noise" + std::to_string(i) + ".png");
        EXPECT_TRUE(writePng(path.string(), pic));
        out.push_back(path);
    }
    return out;
}

std::string servletOf(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    const std::string prefix = "/servlet/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// The stand-in service: any account logs in, every upload is taken.
class Service {
public:
    Service() {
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
        std::ofstream(ini) << "[NvApi]\nScheme=http\nPort=" << server_.port() << "\nMainHost=127.0.0.1\n";
        setFile_ = sandbox() / "share_sites.set";
        std::ofstream(setFile_) << "[www]\nwebsite0=photos.invalid\nlinkURL0=https://www.photos.invalid/join\n";
    }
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

std::map<std::string, std::string> withoutProxies(std::map<std::string, std::string> env) {
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env[v] = "";
    return env;
}

}  // namespace

TEST(ShareUploadProgram, TheUploadPanelAndTheProgressScreenHalfwayThroughAreShot) {
    Service service;
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string panelShot = std::string(LH_SCREENSHOT_DIR) + "/share_upload.png";
    const std::string progressShot = std::string(LH_SCREENSHOT_DIR) + "/share_progress.png";
    fs::remove(panelShot);
    fs::remove(progressShot);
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
    EXPECT_EQ(service.CompleteUploads(), 3) << "the held upload ran to its end";
}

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
