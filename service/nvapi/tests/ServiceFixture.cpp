/*
 * Runs service tests of the client library against a loopback server. SetUp writes the client's
 * INI settings so that its requests reach that server, whose handler calls answer() to pick a
 * reply by servlet. A reply queued with ReplyOnce is used up first, then the standing body set
 * with Reply, then a 404. The test and the handler share both reply tables, so each access takes
 * the mutex. TearDown reads the recorded requests back and fails the case if a password shows in a
 * target. The free functions work on files through Win32 calls.
 */
#include "ServiceFixture.h"

#include "support/Paths.h"
#include "win32.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace nvtest {

namespace {

// The machine's proxy settings would send the loopback requests elsewhere.
// The test server's TLS writes to a client that hung up (a cancelled upload)
// raise SIGPIPE, which must not end the test program.
class LoopbackEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        std::signal(SIGPIPE, SIG_IGN);
    }
};
// Registered during static initialisation, because GoogleTest calls SetUp only for environments
// added before the tests run. GoogleTest owns the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

}  // namespace

std::string ServletOf(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    static const std::string prefix = "/servlet/";
    // "/servlet/com.api2.GetImage?sid=1" gives "com.api2.GetImage"; "/api/BrxwareSiteList.asp"
    // comes back whole, so replies for it are keyed by the full path.
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

std::string TempFolder(const std::string& name) {
    static std::atomic<int> serial{0};
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name + std::to_string(serial++) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteWinFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT_ macros need a void function and leave only this one: the calling test runs on after
    // a failure.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, bytes.size());
}

std::string ReadWinFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string out;
    char buf[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so both results are tested.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
        out.append(buf, got);
    CloseHandle(h);
    return out;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    // The pattern is the folder plus "*", so the folder must end in a backslash.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, ".."))
            names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

ServiceTest::ServiceTest(LoopbackServer::Mode mode) : server(mode) {}

void ServiceTest::SetUp() {
    // A null key removes the whole section, so no setting of an earlier case survives; this must
    // come before the new settings.
    WritePrivateProfileStringA("NvApi", nullptr, nullptr, GetIniFilePath());
    Setting("CAFile", server.caFile());
    Setting("Scheme", server.caFile().empty() ? "http" : "https");
    Setting("Port", Port());
    Setting("KioskHost", "127.0.0.1");
    Setting("WebHost", "127.0.0.1");
    server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    NvGetURL(nullptr, 0);  // the record outlives a case
    Reply("com.api.GetServer", "127.0.0.1\r\n");
    Reply("com.api2.ApiLogin", Line(std::string("0/") + kSessionString));
    Reply("com.api2.GetUserInfo", Line("0/name"));
}

void ServiceTest::TearDown() {
    // kPassword with its space as %20 and its "&" as %26.
    const std::string encoded = "s3cret%20pass%26word";
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.target.find(kPassword), std::string::npos) << r.target;
        EXPECT_EQ(r.target.find(encoded), std::string::npos) << r.target;
        EXPECT_EQ(r.target.find("password"), std::string::npos) << r.target;
    }
}

ScriptedReply ServiceTest::answer(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const std::string servlet = ServletOf(request.target);
    // A drained queue stays in the map, hence the empty() test before falling back to the standing
    // body.
    if (auto q = once_.find(servlet); q != once_.end() && !q->second.empty()) {
        ScriptedReply r = std::move(q->second.front());
        q->second.pop_front();
        return r;
    }
    if (auto b = bodies_.find(servlet); b != bodies_.end())
        return ScriptedReply::http(200, b->second);
    return ScriptedReply::http(404, "no such servlet");
}

void ServiceTest::Reply(const std::string& servlet, const std::string& body) {
    std::lock_guard lock(mutex_);
    bodies_[servlet] = body;
}

void ServiceTest::ReplyOnce(const std::string& servlet, ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    once_[servlet].push_back(std::move(reply));
}

void ServiceTest::Setting(const char* key, const std::string& value) {
    WritePrivateProfileStringA("NvApi", key, value.c_str(), GetIniFilePath());
}

NvSession ServiceTest::Account() {
    NvSession s{};
    std::strcpy(s.user, kUser);
    std::strcpy(s.password, kPassword);
    return s;
}

NvSession ServiceTest::Connected() {
    NvSession s = Account();
    // EXPECT_EQ rather than ASSERT_EQ, which can't be used in a function that returns a value;
    // after a failed connect the session is still returned.
    EXPECT_EQ(NvConnect(&s, "127.0.0.1", "LH5 Test"), NV_OK);
    return s;
}

std::vector<RecordedRequest> ServiceTest::RequestsTo(const std::string& servlet) const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.requests())
        if (ServletOf(r.target) == servlet)
            out.push_back(r);
    return out;
}

}  // namespace nvtest
