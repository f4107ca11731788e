// The internet calls against the loopback server: requests as they arrive on
// the wire, streamed bodies, aborted bodies, replies in small pieces, TLS
// verification and the timeouts.
#include "LoopbackServer.h"
#include "wininet.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lh::testing::LoopbackServer;
using lh::testing::ScriptedReply;
using Clock = std::chrono::steady_clock;

// The machine's proxy settings would send the loopback requests elsewhere.
class NoProxies : public ::testing::Environment {
public:
    // GoogleTest runs the global environments before the first test, so the variables are gone
    // before a session is opened. unsetenv acts on the whole process, and nothing puts the values
    // back afterwards.
    void SetUp() override {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
    }
};
// The registration has to happen before RUN_ALL_TESTS, and initializing a namespace variable does
// that without a main of its own. GoogleTest takes ownership of the object, so it must not be
// deleted here.
const auto* const kNoProxies = ::testing::AddGlobalTestEnvironment(new NoProxies);

// Only the session is closed, because closing it also closes the connection and any request a test
// left open. In the tests the server is declared before the Handles, so the session is closed
// while the server still exists.
struct Handles {
    HINTERNET session = nullptr, connection = nullptr;
    ~Handles() {
        if (session)
            InternetCloseHandle(session);
    }
};

// InternetConnectA already reaches for the port, as ConnectToClosedPortFailsAtOnce shows, so the
// server must be listening before this is called. The checks are EXPECT and not ASSERT because an
// ASSERT can't return from a function that has a result.
Handles open(uint16_t port, const char* agent = "LH5 Test") {
    Handles h;
    h.session = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    EXPECT_NE(h.session, nullptr);
    h.connection = InternetConnectA(h.session, "127.0.0.1", port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(h.connection, nullptr) << GetLastError();
    return h;
}

// Reads to the end of the body in calls of at most piece bytes. A successful read of 0 bytes is
// the end, while FALSE is an error: it is recorded as a test failure and what came so far is
// returned. A body of 21 bytes with a piece of 255 takes two reads, 21 and then 0.
std::string readAll(HINTERNET request, DWORD piece) {
    std::string out;
    std::vector<char> buf(piece);
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request, buf.data(), piece, &got)) {
            ADD_FAILURE() << "read failed " << GetLastError();
            break;
        }
        if (!got)
            break;
        out.append(buf.data(), got);
    }
    return out;
}

// Makes n bytes that look random but are the same on every run, so a lost, repeated or swapped
// piece shows up in a comparison. Zero bytes can occur, so the result must be handled by its
// length and not as a C string.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly: with
        // arithmetic modulo 2^32 the lowest byte would cycle after 256 steps.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// The setting lives in the registry and outlasts the test that made it, so the TLS tests finish by
// passing an empty path, which deletes the value. A failed ASSERT leaves only this helper; the
// calling test goes on.
void setCaFile(const std::string& path) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Lumenharbor\\Internet", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size given for a REG_SZ value counts the terminating null, hence the + 1.
    if (path.empty())
        RegDeleteValueA(key, "CAFile");
    else
        RegSetValueExA(key, "CAFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

TEST(WinInet, GetSendsAgentAndPathAndReadsStatusAndBody) {
    LoopbackServer server;
    server.queue(ScriptedReply::http(200, "www.example.invalid\r\n"));
    Handles h = open(server.port(), "LH5 Upload");
    HINTERNET r = HttpOpenRequestA(h.connection, "GET", "/servlet/com.api.GetServer?IP=Y", nullptr, nullptr, nullptr,
                                   INTERNET_FLAG_NO_CACHE_WRITE, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0)) << GetLastError();

    char status[8];
    // The length goes in as the buffer's size and comes back as the text's length without its
    // null, 3 for "200".
    DWORD len = sizeof status;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE, status, &len, nullptr));
    EXPECT_STREQ(status, "200");
    EXPECT_EQ(len, 3u);
    DWORD code = 0;
    // With the NUMBER flag the answer is a binary DWORD instead of text, so the length has to be
    // set again to the size of the DWORD.
    len = sizeof code;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &len, nullptr));
    EXPECT_EQ(code, 200u);
    // A text from the wire never runs past the caller's buffer.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Claims 2 bytes of the 4. On this failure the length comes back as the size needed, this time
    // with the null: 10 characters and 1 make 11. The untouched 'x' shows that no partial text was
    // written.
    len = 2;
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_CONTENT_TYPE, small, &len, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(len, sizeof "text/plain");
    EXPECT_EQ(small[0], 'x');

    EXPECT_EQ(readAll(r, 255), "www.example.invalid\r\n");
    InternetCloseHandle(r);

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/servlet/com.api.GetServer?IP=Y");
    EXPECT_EQ(reqs[0].version, "HTTP/1.1");
    EXPECT_EQ(reqs[0].header("User-Agent").value_or(""), "LH5 Upload");
    // No accept types were passed to HttpOpenRequestA, so no Accept header may be added on the
    // caller's behalf.
    EXPECT_FALSE(reqs[0].header("Accept"));
    EXPECT_EQ(reqs[0].header("Host").value_or(""), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(WinInet, RequestTextsThatCouldSmuggleLinesAreRefused) {
    LoopbackServer server;
    Handles h = open(server.port());
    // A space would end the target early in the request line, and a line break would begin a
    // header of its own. Both are refused when the request is opened, before anything is sent.
    EXPECT_EQ(HttpOpenRequestA(h.connection, "GET", "/a b", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
    EXPECT_EQ(HttpOpenRequestA(h.connection, "GET", "/a\r\nX-Evil: 1", nullptr, nullptr, nullptr, 0, 0), nullptr);

    HINTERNET r = HttpOpenRequestA(h.connection, "POST", "/up", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(r, nullptr);
    // The second case is well formed but would compete with the length the layer announces itself.
    // The third has a bare carriage return, which a lenient server could take for a line end.
    struct Case {
        const char* headers;
        DWORD error;
    } cases[] = {
        {"no colon here", ERROR_HTTP_INVALID_HEADER},
        {"Content-Length: 5", ERROR_HTTP_INVALID_HEADER},
        {"X-A: 1\rX-B: 2", ERROR_HTTP_INVALID_HEADER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.headers);
        EXPECT_FALSE(HttpAddRequestHeadersA(r, c.headers, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A single header with its closing line break is accepted. It also sets up the next check:
    // names are compared without regard to case, so "content-type" counts as already present even
    // though its value differs.
    EXPECT_TRUE(HttpAddRequestHeadersA(r, "Content-Type: text/plain\r\n", static_cast<DWORD>(-1),
                                       HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_FALSE(HttpAddRequestHeadersA(r, "content-type: x/y", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_ALREADY_EXISTS));
    InternetCloseHandle(r);
}

// The order of calls matters: HttpSendRequestExA announces the length, InternetWriteFile supplies
// the bytes, HttpEndRequestA completes the exchange, and only then is the reply read.
TEST(WinInet, StreamedPostArrivesWithAnnouncedLengthAndSameBytes) {
    LoopbackServer server;
    server.queue(ScriptedReply::http(200, "BRELVIXMESSAGE:0/1/2/77\r\n"));
    Handles h = open(server.port());
    HINTERNET r = HttpOpenRequestA(h.connection, "POST", "/servlet/com.api2.Upload?s=1", nullptr, nullptr, nullptr,
                                   INTERNET_FLAG_NO_CACHE_WRITE, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(HttpAddRequestHeadersA(r, "Content-Type: multipart/form-data; boundary=XyZ\r\n",
                                       static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    // The odd 17 bytes keep the total, 5242897, from being a multiple of either write size.
    const std::string body = pattern(5 * 1024 * 1024 + 17);

    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = 40;  // the 32-bit size is refused: callers take sizeof
    buffers.dwBufferTotal = static_cast<DWORD>(body.size());
    EXPECT_FALSE(HttpSendRequestExA(r, &buffers, nullptr, HSR_INITIATE, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    buffers.dwStructSize = sizeof buffers;
    // The same handle is used again, so the refused structure size must not have spoiled the
    // request.
    ASSERT_TRUE(HttpSendRequestExA(r, &buffers, nullptr, HSR_INITIATE, 0)) << GetLastError();

    // Small and large writes alternate, 66048 bytes a pair. After 79 pairs 25105 bytes remain: one
    // write of 512 and a last one cut by std::min to 24593.
    std::size_t at = 0, piece = 512;
    while (at < body.size()) {
        DWORD n = static_cast<DWORD>(std::min(piece, body.size() - at)), written = 0;
        ASSERT_TRUE(InternetWriteFile(r, body.data() + at, n, &written)) << GetLastError() << " at " << at;
        ASSERT_EQ(written, n);
        at += n;
        piece = piece == 512 ? 65536 : 512;
    }
    // Nothing beyond the announced length is taken.
    DWORD written = 0;
    // The body is already complete, so even one byte more is refused. The refusal must leave the
    // request usable, since HttpEndRequestA has to succeed next.
    EXPECT_FALSE(InternetWriteFile(r, "x", 1, &written));
    ASSERT_TRUE(HttpEndRequestA(r, nullptr, 0, 0)) << GetLastError();
    EXPECT_EQ(readAll(r, 512), "BRELVIXMESSAGE:0/1/2/77\r\n");
    InternetCloseHandle(r);

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].contentLength, body.size());
    // The body is framed by Content-Length alone, not sent in chunks, and no Expect header asks
    // the server for a go-ahead first.
    EXPECT_FALSE(reqs[0].header("Transfer-Encoding"));
    EXPECT_FALSE(reqs[0].header("Expect"));
    EXPECT_EQ(reqs[0].header("Content-Type").value_or(""), "multipart/form-data; boundary=XyZ");
    EXPECT_TRUE(reqs[0].bodyComplete);
    // Comparing inside EXPECT_TRUE keeps five megabytes of binary data out of the message when the
    // bodies differ.
    EXPECT_TRUE(reqs[0].body == body);
}

// A body cut short, by closing the request or by ending it early, ends the
// connection before the announced length: the server never sees a complete body.
TEST(WinInet, UnfinishedBodyEndsTheConnection) {
    // Each round has its own server, so index 0 and the count of one request hold for both.
    for (bool endFirst : {false, true}) {
        SCOPED_TRACE(endFirst ? "HttpEndRequestA" : "InternetCloseHandle");
        LoopbackServer server;
        Handles h = open(server.port());
        HINTERNET r = HttpOpenRequestA(h.connection, "POST", "/up", nullptr, nullptr, nullptr, 0, 0);
        ASSERT_NE(r, nullptr);
        INTERNET_BUFFERSA buffers{};
        buffers.dwStructSize = sizeof buffers;
        buffers.dwBufferTotal = 100000;
        ASSERT_TRUE(HttpSendRequestExA(r, &buffers, nullptr, HSR_INITIATE, 0));
        std::string part = pattern(3000);
        DWORD written = 0;
        ASSERT_TRUE(InternetWriteFile(r, part.data(), static_cast<DWORD>(part.size()), &written));
        // 3000 of 100000 bytes were written, so 97000 are missing and HttpEndRequestA must report
        // an aborted connection instead of waiting for a reply. The handle still has to be closed
        // afterwards.
        if (endFirst) {
            EXPECT_FALSE(HttpEndRequestA(r, nullptr, 0, 0));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
        }
        InternetCloseHandle(r);
        // The server sees the connection end in its own time, so the test waits for that before it
        // looks at the recorded request.
        ASSERT_TRUE(server.waitForEnd(0));
        auto reqs = server.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].contentLength, 100000u);
        EXPECT_FALSE(reqs[0].bodyComplete);
        EXPECT_EQ(reqs[0].body, part);
    }
}

// InternetReadFile must gather arriving bytes until the buffer is full or the body ends, not
// return whatever one receive brought. So 5000 bytes through a 2048 byte buffer give 2048, 2048,
// 904 and a final 0.
TEST(WinInet, ReplyInOneByteWritesFillsTheReadBuffer) {
    struct Case {
        std::size_t body, buffer;
        std::vector<DWORD> reads;
    } cases[] = {
        {300, 2048, {300, 0}},
        {5000, 2048, {2048, 2048, 904, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.body);
        LoopbackServer server;
        const std::string body = pattern(c.body);
        server.queue(ScriptedReply::http(200, body).byteByByte());
        Handles h = open(server.port());
        HINTERNET r = HttpOpenRequestA(h.connection, "GET", "/x", nullptr, nullptr, nullptr, 0, 0);
        ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0)) << GetLastError();
        // The 16 extra bytes are a guard area: the call is told only of c.buffer bytes, so every
        // '#' behind them must survive each read.
        std::vector<char> buf(c.buffer + 16, '#');
        std::string got;
        for (DWORD want : c.reads) {
            // A value no read can give, so a call that forgets to set the count is noticed, also
            // where 0 is expected.
            DWORD n = 99999;
            ASSERT_TRUE(InternetReadFile(r, buf.data(), static_cast<DWORD>(c.buffer), &n));
            EXPECT_EQ(n, want);
            got.append(buf.data(), n);
            for (std::size_t i = c.buffer; i < buf.size(); ++i)
                ASSERT_EQ(buf[i], '#') << "written past the buffer";
        }
        EXPECT_TRUE(got == body);
        InternetCloseHandle(r);
    }
}

TEST(WinInet, CertificatesAreVerified) {
    LoopbackServer server(LoopbackServer::Mode::Tls);
    struct Case {
        std::string ca;
        bool ok;
    } cases[] = {
        {server.caFile(), true},
        {server.otherCaFile(), false},
        {"", false},  // the system's store knows no test CA
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ca.empty() ? "system store" : c.ca);
        setCaFile(c.ca);
        // A reply is queued for the refused cases too, so the failure can't come from a server
        // with nothing to say.
        server.queue(ScriptedReply::http(200, "secret page"));
        Handles h = open(server.port());
        // TLS is chosen by the flag on the request, not by the connection. That is why open
        // succeeds in all three cases and a bad certificate only shows when the request is sent.
        HINTERNET r = HttpOpenRequestA(h.connection, "GET", "/s", nullptr, nullptr, nullptr,
                                       INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_CACHE_WRITE, 0);
        ASSERT_NE(r, nullptr);
        BOOL sent = HttpSendRequestA(r, nullptr, 0, nullptr, 0);
        EXPECT_EQ(sent != FALSE, c.ok) << GetLastError();
        if (c.ok)
            EXPECT_EQ(readAll(r, 100), "secret page");
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
        InternetCloseHandle(r);
    }
    setCaFile("");
    EXPECT_TRUE(server.waitForFailedHandshakes(1)) << server.failedHandshakes();
}

TEST(WinInet, ASessionsOwnCaFileTakesThePlaceOfTheSetting) {
    LoopbackServer server(LoopbackServer::Mode::Tls);
    // The setting names the wrong CA on purpose. The first round can then succeed only through the
    // session's own file, and the second fails because an empty option leaves the setting in
    // force.
    setCaFile(server.otherCaFile());
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "session's CA file" : "setting");
        server.queue(ScriptedReply::http(200, "page"));
        HINTERNET session = InternetOpenA("LH5 Test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        std::string ca = own ? server.caFile() : "";
        ASSERT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_LH_CA_FILE, ca.data(), static_cast<DWORD>(ca.size())));
        HINTERNET c = InternetConnectA(session, "127.0.0.1", server.port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
        ASSERT_NE(c, nullptr);
        // Only a session takes the option.
        EXPECT_FALSE(InternetSetOptionA(c, INTERNET_OPTION_LH_CA_FILE, ca.data(), static_cast<DWORD>(ca.size())));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
        HINTERNET r = HttpOpenRequestA(c, "GET", "/s", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 0);
        EXPECT_EQ(HttpSendRequestA(r, nullptr, 0, nullptr, 0) != FALSE, own) << GetLastError();
        // The connection and the request are not closed one by one; they go with their session.
        InternetCloseHandle(session);
    }
    setCaFile("");
}

TEST(WinInet, SilentServerFailsWithinTheReceiveTimeout) {
    LoopbackServer server;
    server.queue(ScriptedReply::silent());
    Handles h = open(server.port());
    DWORD ms = 300;
    // Set on the connection before the request is opened, so the request takes the value over from
    // it.
    ASSERT_TRUE(InternetSetOptionA(h.connection, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    HINTERNET r = HttpOpenRequestA(h.connection, "GET", "/never", nullptr, nullptr, nullptr, 0, 0);
    auto start = Clock::now();
    // HttpSendRequestA waits for the reply's head, so a silent server makes this call fail and not
    // a later read.
    EXPECT_FALSE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    auto elapsed = Clock::now() - start;
    // The lower bound shows that the call really waited; 250 instead of 300 leaves room for coarse
    // timers. The upper bound is generous so that a busy machine doesn't fail the test.
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    InternetCloseHandle(r);
    EXPECT_TRUE(server.waitForEnd(0));
}

TEST(WinInet, StalledBodyFailsWithinTheDataSendTimeout) {
    LoopbackServer server;
    server.holdBodies();
    Handles h = open(server.port());
    DWORD ms = 300;
    ASSERT_TRUE(InternetSetOptionA(h.connection, INTERNET_OPTION_DATA_SEND_TIMEOUT, &ms, sizeof ms));
    HINTERNET r = HttpOpenRequestA(h.connection, "POST", "/up", nullptr, nullptr, nullptr, 0, 0);
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    // Announces 3840 MiB, far more than the loop's limit of 512 writes of 1 MiB. The writes
    // therefore can't fail by reaching the announced length, only by stalling.
    buffers.dwBufferTotal = 0xF0000000u;
    ASSERT_TRUE(HttpSendRequestExA(r, &buffers, nullptr, HSR_INITIATE, 0)) << GetLastError();
    // The socket's buffers take some megabytes; then the writes stall.
    const std::string piece(1 << 20, 'x');
    BOOL ok = TRUE;
    DWORD written = 0;
    // Stops at the first failed write. If none fails, the limit ends the loop with ok still TRUE
    // and the check below reports it, instead of the test running on.
    for (int i = 0; i < 512 && ok; ++i)
        ok = InternetWriteFile(r, piece.data(), static_cast<DWORD>(piece.size()), &written);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    InternetCloseHandle(r);
}

TEST(WinInet, ConnectToClosedPortFailsAtOnce) {
    HINTERNET s = InternetOpenA("t", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD ms = 2000;
    // Must be set on the session beforehand, because the connection is attempted inside
    // InternetConnectA and there is no later handle to set it on.
    ASSERT_TRUE(InternetSetOptionA(s, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    lh::testing::ClosedPort closed;
    auto start = Clock::now();
    EXPECT_EQ(InternetConnectA(s, "127.0.0.1", closed.port(), "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    // A refused connection has its own error, distinct from the ERROR_INTERNET_TIMEOUT of a server
    // that doesn't answer.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    InternetCloseHandle(s);
}

TEST(WinInet, OptionsAreInheritedAndHandlesChecked) {
    LoopbackServer server;
    HINTERNET s = InternetOpenA("t", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    DWORD v = 0, len = sizeof v;
    ASSERT_TRUE(InternetQueryOptionA(s, INTERNET_OPTION_SEND_TIMEOUT, &v, &len));
    EXPECT_EQ(v, 30000u);
    // Four times the default of 30000 is 120000. The connection's value below can then only have
    // come from the session, not from the default.
    v *= 4;
    ASSERT_TRUE(InternetSetOptionA(s, INTERNET_OPTION_SEND_TIMEOUT, &v, sizeof v));
    // Two bytes are too few for a DWORD option. The refused call must leave the stored value
    // alone, which the connection's 120000 confirms.
    EXPECT_FALSE(InternetSetOptionA(s, INTERNET_OPTION_SEND_TIMEOUT, &v, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
    HINTERNET c = InternetConnectA(s, "127.0.0.1", server.port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(c, nullptr);
    // Cleared so that the 120000 checked below has to come from the query and not from the earlier
    // assignment.
    v = 0;
    ASSERT_TRUE(InternetQueryOptionA(c, INTERNET_OPTION_SEND_TIMEOUT, &v, &len));
    EXPECT_EQ(v, 120000u);
    // A connection is not a request; closing the session closes its children.
    EXPECT_FALSE(HttpSendRequestA(c, nullptr, 0, nullptr, 0));
    EXPECT_TRUE(InternetCloseHandle(s));
    // The connection's handle went stale with its session. Using it again must give an ordinary
    // error, both when closing it and when opening a request on it.
    EXPECT_FALSE(InternetCloseHandle(c));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(HttpOpenRequestA(c, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
}

}  // namespace
