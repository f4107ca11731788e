// Photo upload through the online-service client against curl, in one run:
// 20 JPEG files of 5 MB posted to the loopback test server over TLS and over
// plain HTTP, by NvPhotoUpload and by `curl -F` with the same form parts.
//
//   nvapi_bench [files=20] [megabytes=5]
//
// Prints MB/s of each client per scheme and the client's time over curl's.
#include "harness/BenchHarness.h"
#include "LoopbackServer.h"
#include "nvapi/NvApi.h"
#include "support/Paths.h"
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lh::testing::LoopbackServer;
using lh::testing::RecordedRequest;
using lh::testing::ScriptedReply;
using lhbench::timedSeconds;
using lhbench::windowsPath;

// The photos are written to disk once, then each scheme gets two timed passes over them, first
// through the client library and then through curl. A LoopbackServer replies from answer in both
// passes. The client finds the server through settings written to the ini file before it connects,
// and receives kSession in the login reply; curl skips the login and carries the same text in its
// URL. Both passes return seconds, which main turns into throughput and a ratio.
constexpr char kSession[] = "sid=bench1";

std::string line(const std::string& fields) { return "BRELVIXMESSAGE:" + fields + "<br>\r\n"; }

// Matches on a substring of the request target and falls through to the upload reply, so a target
// such as /servlet/com.api2.Upload?sid=bench1, which holds none of the three names, ends at the
// last return.
ScriptedReply answer(const RecordedRequest& r) {
    const std::string& t = r.target;
    if (t.find("GetServer") != std::string::npos)
        return ScriptedReply::http(200, "127.0.0.1\r\n");
    if (t.find("ApiLogin") != std::string::npos)
        return ScriptedReply::http(200, line(std::string("0/") + kSession));
    if (t.find("GetUserInfo") != std::string::npos)
        return ScriptedReply::http(200, line("0"));
    return ScriptedReply::http(200, "BRELVIXMESSAGE:0/a/b/img1\r\n");
}

std::vector<fs::path> makePhotos(const fs::path& folder, int files, std::size_t bytes) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    std::string data(bytes, '\0');
    uint32_t x = 1;
    for (int i = 0; i < files; ++i) {
        for (auto& c : data) {
            // Unsigned arithmetic wraps at 32 bits, and the top byte is taken because the low bits
            // of such a generator repeat after short periods. x carries on from file to file, so
            // the photos differ in content.
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        // Only the JPEG start marker is real; the rest is noise, enough for a transfer but not a
        // picture that decodes.
        data[0] = '\xFF';
        data[1] = '\xD8';
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        paths.push_back(folder / name);
        std::ofstream(paths.back(), std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    return paths;
}

void setting(const char* key, const std::string& value) {
    WritePrivateProfileStringA("NvApi", key, value.c_str(), GetIniFilePath());
}

double uploadWithClient(LoopbackServer& server, const std::vector<fs::path>& photos) {
    // The port belongs to this server instance, so the settings are written again before each
    // connect.
    setting("Port", std::to_string(server.port()));
    setting("Scheme", server.caFile().empty() ? "http" : "https");
    setting("CAFile", server.caFile());
    NvSession s{};
    std::strcpy(s.user, "bench");
    std::strcpy(s.password, "bench-password");
    // Connecting happens before the clock starts, so the client's figure covers the uploads alone.
    if (NvConnect(&s, "127.0.0.1", "LH5 Upload") != NV_OK) {
        std::fprintf(stderr, "nvapi_bench: no connection to the loopback server\n");
        std::exit(1);
    }
    double seconds = timedSeconds([&] {
        for (const auto& p : photos) {
            NvPhoto photo{};
            std::strcpy(photo.caption, "caption");
            if (NvPhotoUpload(&s, &photo, windowsPath(p).c_str(), nullptr, nullptr) != NV_OK)
                std::fprintf(stderr, "nvapi_bench: upload of %s failed\n", p.c_str());
        }
    });
    NvDisconnect(&s);
    return seconds;
}

double uploadWithCurl(LoopbackServer& server, const std::vector<fs::path>& photos) {
    const bool tls = !server.caFile().empty();
    const std::string url = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(server.port()) +
                            "/servlet/com.api2.Upload?" + kSession;
    // Each photo costs a shell, a new curl process and a new connection, all inside the timed
    // part.
    return timedSeconds([&] {
        for (const auto& p : photos) {
            // No "Expect: 100-continue": the test server never answers it, and
            // curl would wait a second per file for it.
            std::string command = "curl -s -o /dev/null --noproxy '*' -H 'Expect:' " +
                                  (tls ? "--cacert '" + server.caFile() + "' " : std::string()) +
                                  "-F caption=caption -F keyword= -F description= -F 'upload=@" + p.string() +
                                  ";type=image/jpeg' '" + url + "'";
            // The -s option silences curl's own errors, so a non-zero exit status is the only sign
            // of failure; the time spent still counts.
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "nvapi_bench: curl upload of %s failed\n", p.c_str());
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 20;
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 5.0;
    const fs::path root = lhbench::privateSandbox("nvapi_bench");
    // atoi and atof give 0 for text that is no number, so such arguments are refused here too.
    if (root.empty() || files < 1 || megabytes <= 0)
        return 1;
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(v);
    const auto photos = makePhotos(root / "photos", files, static_cast<std::size_t>(megabytes * 1024 * 1024));
    const double total = files * megabytes;

    std::printf("%d files of %.1f MB\n", files, megabytes);
    for (auto mode : {LoopbackServer::Mode::Tls, LoopbackServer::Mode::Plain}) {
        const char* name = mode == LoopbackServer::Mode::Tls ? "https" : "http";
        double client, curl;
        {
            // A server per run: it keeps every body it receives.
            LoopbackServer server(mode);
            server.setHandler(answer);
            client = uploadWithClient(server, photos);
        }
        {
            LoopbackServer server(mode);
            server.setHandler(answer);
            curl = uploadWithCurl(server, photos);
        }
        // With the defaults total is 100 MB, so 0.5 s gives 200 MB/s; a time ratio below 1 means
        // the client was faster than curl.
        std::printf("%-5s NvPhotoUpload %7.1f MB/s   curl -F %7.1f MB/s   client/curl time %.2f\n", name,
                    total / client, total / curl, client / curl);
    }
    fs::remove_all(root);
    return 0;
}
