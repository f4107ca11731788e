// A stand-in for the photo service on the loopback server: replies scripted
// per servlet, the client's settings pointed at it, and a check after every
// case that no password ever appeared in a request line.
#pragma once

#include "LoopbackServer.h"
#include "nvapi/NvApi.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nvtest {

using lh::testing::LoopbackServer;
using lh::testing::RecordedRequest;
using lh::testing::ScriptedReply;

constexpr char kUser[] = "ann@example.invalid";
// Characters that percent-encoding changes, so both forms can be looked for.
constexpr char kPassword[] = "s3cret pass&word";
constexpr char kSessionString[] = "sid=AB12cd&uid=7";

// A reply line as the service ends it.
inline std::string Line(const std::string& fields) { return "BRELVIXMESSAGE:" + fields + "<br>\r\n"; }

// The servlet a request went to ("com.api2.ImageList"), or its path.
std::string ServletOf(const std::string& target);

// Files in the sandbox's temp folder, by Windows path.
std::string TempFolder(const std::string& name);  // a fresh, empty folder, ending in "\"
void WriteWinFile(const std::string& path, const std::string& bytes);
std::string ReadWinFile(const std::string& path);
std::vector<std::string> FilesIn(const std::string& folder);

class ServiceTest : public ::testing::Test {
protected:
    explicit ServiceTest(LoopbackServer::Mode mode = LoopbackServer::Mode::Tls);
    void SetUp() override;
    void TearDown() override;

    // Every request to `servlet` gets this body (status 200) unless a reply
    // was queued for it with ReplyOnce.
    void Reply(const std::string& servlet, const std::string& body);
    void ReplyOnce(const std::string& servlet, ScriptedReply reply);
    void Setting(const char* key, const std::string& value);
    // A session connected through the scripted discovery, login and confirmation.
    NvSession Connected();
    static NvSession Account();
    std::vector<RecordedRequest> RequestsTo(const std::string& servlet) const;
    std::string Port() const { return std::to_string(server.port()); }

    LoopbackServer server;

private:
    ScriptedReply answer(const RecordedRequest& request);

    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, std::deque<ScriptedReply>> once_;
};

}  // namespace nvtest
