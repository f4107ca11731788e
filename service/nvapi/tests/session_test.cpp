// Connecting and disconnecting: hosts tried in order, discovery, login and
// its confirmation, and what a failed connect leaves behind.
#include "ServiceFixture.h"

#include <cstring>

namespace {

using namespace nvtest;

// Drives NvConnect and NvDisconnect against the loopback server and follows the three requests of
// a connect: discovery names the server, the login returns the session string, and a confirmation
// sends that string back. A test bends one of these steps with a one-time reply or a changed
// setting, then checks the return code and that the record holds no open ids. The plain fixture
// runs the server without TLS to check which hosts may be reached that way.
class Session : public ServiceTest {};

class PlainSession : public ServiceTest {
protected:
    PlainSession() : ServiceTest(LoopbackServer::Mode::Plain) {}
};

TEST_F(Session, ConnectLogsInOverTlsAndDisconnectClosesOnce) {
    NvSession s = Connected();
    EXPECT_NE(s.internet, 0u);
    EXPECT_NE(s.connection, 0u);
    EXPECT_STREQ(s.server, "127.0.0.1");  // the discovery reply's CR LF is gone
    EXPECT_STREQ(s.session, kSessionString);

    auto reqs = server.requests();
    // Stops the test here if the number is wrong, because the checks below index into the list.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].target, "/servlet/com.api.GetServer?IP=Y");
    EXPECT_EQ(reqs[0].header("User-Agent").value_or(""), "LH5 Test");
    // The login is a form POST: the account travels in the body alone.
    EXPECT_EQ(reqs[1].method, "POST");
    EXPECT_EQ(reqs[1].target, "/servlet/com.api2.ApiLogin");
    EXPECT_EQ(reqs[1].header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    // Both values are percent-encoded: the password's ampersand becomes %26, as a bare one would
    // end the field and cut the password short.
    EXPECT_EQ(reqs[1].body, "username=ann%40example.invalid&password=s3cret%20pass%26word");
    EXPECT_EQ(reqs[2].method, "GET");
    EXPECT_EQ(reqs[2].target, std::string("/servlet/com.api2.GetUserInfo?") + kSessionString);

    // Closing sets both ids to 0, and that is how the second call below knows that there is
    // nothing left to close.
    EXPECT_EQ(NvDisconnect(&s), NV_OK);
    EXPECT_EQ(s.internet, 0u);
    EXPECT_EQ(s.connection, 0u);
    EXPECT_STREQ(s.user, kUser);  // the account stays in the record
    EXPECT_EQ(NvDisconnect(&s), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvDisconnect(nullptr), NV_ERR_ARGUMENT);
}

TEST_F(Session, RefusedBeforeAnyTraffic) {
    NvSession noPassword = Account();
    noPassword.password[0] = '\0';
    EXPECT_EQ(NvConnect(&noPassword, "127.0.0.1", "LH5 Test"), NV_ERR_ARGUMENT);
    NvSession noUser = Account();
    noUser.user[0] = '\0';
    EXPECT_EQ(NvConnect(&noUser, "127.0.0.1", "LH5 Test"), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvConnect(nullptr, "127.0.0.1", "LH5 Test"), NV_ERR_ARGUMENT);

    // A missing host ends the attempt even with endpoints configured.
    Setting("MainHost", "127.0.0.1");
    NvSession s = Account();
    // A null host differs from an empty one: null ends the attempt, while an empty string moves on
    // to the configured endpoints, as the next test shows.
    EXPECT_EQ(NvConnect(&s, nullptr, nullptr), NV_ERR_NO_SERVER);
    EXPECT_EQ(s.internet, 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Session, AnEmptyHostGoesToTheEndpointsInOrder) {
    // The first endpoint refuses connections (nothing listens on 127.0.0.2 at
    // this port), the second answers; the caller's host is empty.
    Setting("MainHost", "127.0.0.2");
    // An empty endpoint is passed over and does not end the search.
    Setting("FallbackHost1", "");
    Setting("FallbackHost2", "127.0.0.1");
    NvSession s = Account();
    ASSERT_EQ(NvConnect(&s, "", nullptr), NV_OK);
    // With no agent given, the requests carry a default name.
    EXPECT_EQ(server.requests().front().header("User-Agent").value_or(""), "NvApi20");
    NvDisconnect(&s);

    // Now only the address that refuses connections is left, so the list runs out.
    Setting("FallbackHost2", "");
    NvSession none = Account();
    EXPECT_EQ(NvConnect(&none, "", "LH5 Test"), NV_ERR_NO_SERVER);
    EXPECT_EQ(none.internet, 0u);
}

TEST_F(Session, FailedStepsGiveTheirCodesAndLeaveTheRecordClosed) {
    struct Case {
        const char* name;
        const char* servlet;
        std::string body;
        int result;
    } cases[] = {
        {"login status 1", "com.api2.ApiLogin", Line("1/bad account"), NV_ERR_REFUSED},
        {"login status 2", "com.api2.ApiLogin", Line("2/locked"), NV_ERR_REFUSED},
        {"login status 9", "com.api2.ApiLogin", Line("9"), NV_ERR_REFUSED},
        {"login without a line", "com.api2.ApiLogin", "no reply line", NV_ERR_REFUSED},
        {"login without a session", "com.api2.ApiLogin", Line("0"), NV_ERR_REFUSED},
        {"confirmation 4", "com.api2.GetUserInfo", Line("4"), NV_ERR_REFUSED},
        {"confirmation 7", "com.api2.GetUserInfo", Line("7"), NV_ERR_REPLY},
        {"empty discovery", "com.api.GetServer", "", NV_ERR_NO_ANSWER},
        {"discovery naming a path", "com.api.GetServer", "evil.invalid/x?a=\r\n", NV_ERR_NO_ANSWER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply counts for one request, so each case bends a single step and the other steps
        // get their usual answers.
        ReplyOnce(c.servlet, ScriptedReply::http(200, c.body));
        NvSession s = Account();
        EXPECT_EQ(NvConnect(&s, "127.0.0.1", "LH5 Test"), c.result);
        EXPECT_EQ(s.internet, 0u);
        EXPECT_EQ(s.connection, 0u);
        EXPECT_EQ(NvGetPhotoCount(&s), NV_ERR_ARGUMENT);
        EXPECT_EQ(NvDisconnect(&s), NV_ERR_ARGUMENT);
    }
}

TEST_F(Session, AHostileSessionStringIsRefusedAndChangesNoLaterRequest) {
    // The session string goes into later query strings as it stands. A space would end the request
    // target, a hash sign would start a fragment, a question mark does not belong there, and %zz
    // is not a valid escape.
    for (const char* issued : {"sid=1 HTTP/1.1", "sid=1#x", "sid=%zz", "sid=1?y"}) {
        SCOPED_TRACE(issued);
        ReplyOnce("com.api2.ApiLogin", ScriptedReply::http(200, Line(std::string("0/") + issued)));
        NvSession s = Account();
        EXPECT_EQ(NvConnect(&s, "127.0.0.1", "LH5 Test"), NV_ERR_REFUSED);
        EXPECT_EQ(s.internet, 0u);
    }
    // A string of 280 characters is refused and not cut to fit, since a shortened one would no
    // longer be the string that was issued.
    ReplyOnce("com.api2.ApiLogin", ScriptedReply::http(200, Line("0/" + std::string(280, 'a'))));
    NvSession tooLong = Account();
    EXPECT_EQ(NvConnect(&tooLong, "127.0.0.1", "LH5 Test"), NV_ERR_REFUSED);

    // No confirmation was sent with a refused string; the next connect is clean.
    EXPECT_TRUE(RequestsTo("com.api2.GetUserInfo").empty());
    NvSession s = Connected();
    EXPECT_EQ(RequestsTo("com.api2.GetUserInfo").back().target,
              std::string("/servlet/com.api2.GetUserInfo?") + kSessionString);
    NvDisconnect(&s);
}

TEST_F(Session, RepliesCutIntoSingleBytesReadTheSame) {
    ReplyOnce("com.api.GetServer", ScriptedReply::http(200, "127.0.0.1\r\n").byteByByte());
    // The session string must come from the first line alone; the second also has status 0 and
    // must not replace it.
    ReplyOnce("com.api2.ApiLogin",
              ScriptedReply::http(200, Line(std::string("0/") + kSessionString) + Line("0/more")).byteByByte());
    ReplyOnce("com.api2.GetUserInfo", ScriptedReply::http(200, Line("0/name")).byteByByte());
    NvSession s = Connected();
    EXPECT_STREQ(s.server, "127.0.0.1");
    EXPECT_STREQ(s.session, kSessionString);
    NvDisconnect(&s);
}

TEST_F(Session, TheServerIsVerifiedAgainstTheConfiguredCa) {
    Setting("CAFile", server.otherCaFile());
    NvSession s = Account();
    EXPECT_EQ(NvConnect(&s, "127.0.0.1", "LH5 Test"), NV_ERR_NO_ANSWER);
    EXPECT_EQ(s.internet, 0u);
    EXPECT_TRUE(server.requests().empty());
    // Waits for the count, as the server may notice the failed handshake only after NvConnect has
    // returned.
    EXPECT_TRUE(server.waitForFailedHandshakes(1)) << server.failedHandshakes();
}

TEST_F(PlainSession, PlainHttpReachesLoopbackHostsOnly) {
    NvSession s = Connected();
    EXPECT_NE(s.internet, 0u);
    NvDisconnect(&s);

    // Over plain HTTP a password would travel in the clear: other hosts are
    // not even tried.
    NvSession away = Account();
    EXPECT_EQ(NvConnect(&away, "www.example.invalid", "LH5 Test"), NV_ERR_NO_SERVER);
    // These are the three requests of the first connect; the refused host added none.
    EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
