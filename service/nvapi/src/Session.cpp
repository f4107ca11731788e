// Opening and closing a session: the working server is found through the
// caller's host or the configured endpoints, then the account logs in.
#include "Client_p.h"

#include <cstring>
#include <mutex>

using namespace nvapi;

namespace {

// Closes what a failed connect opened; the record stays not connected.
int failConnect(Client& c, NvSession* s, HINTERNET connection, HINTERNET internet, int code) {
    if (s->connection)
        c.handles.Close(s->connection);
    else if (connection)
        InternetCloseHandle(connection);
    s->connection = 0;
    if (internet)
        InternetCloseHandle(internet);
    return code;
}

// Asks the server the connection reaches for the working server's name.
bool discoverServer(Client& c, HINTERNET connection, char* server) {
    auto request = FormatRequestPath(static_cast<int>(Req::GetServer), {});
    uint32_t probe = c.handles.Add(connection, c.settings.secure);
    Request r(c.Send(probe, *request));
    bool found = false;
    if (r) {
        std::size_t n = c.ReadBody(r.handle, server, 255);
        server[n] = '\0';
        TrimLineEnd(server);
        found = n > 0 && IsPlainHostName(server);
    }
    r.Close();
    c.handles.Close(probe);  // closes the discovery connection
    if (!found)
        server[0] = '\0';
    return found;
}

// Sends the login and keeps the session string the service issues.
int logIn(Client& c, NvSession* s) {
    auto request = FormatRequestPath(static_cast<int>(Req::Login), {s->user, s->password});
    if (!request)
        return NV_ERR_REFUSED;
    Request r(c.Send(s->connection, *request));
    if (!r)
        return NV_ERR_REFUSED;
    auto f = ParseLine(c.FirstLine(r.handle), Grammar::Delimited, 3, 1);
    if (!f || f->Status() != 0)
        return NV_ERR_REFUSED;
    // The session string goes into every later path as it stands.
    const char* issued = (*f)[1];
    if (!issued || !IsSafeSessionString(issued))
        return NV_ERR_REFUSED;
    CopyField(s->session, sizeof s->session, issued);
    return NV_OK;
}

int confirm(Client& c, NvSession* s) {
    auto request = FormatRequestPath(static_cast<int>(Req::GetUserInfo), {s->session});
    if (!request)
        return NV_ERR_REFUSED;
    Request r(c.Send(s->connection, *request));
    if (!r)
        return NV_ERR_REFUSED;
    auto f = ParseLine(c.FirstLine(r.handle), Grammar::Delimited, 3, 1);
    if (!f)
        return NV_ERR_REFUSED;
    auto status = f->Status();
    return status == 0 ? NV_OK : status == 4 ? NV_ERR_REFUSED : NV_ERR_REPLY;
}

}  // namespace

extern "C" {

int NvConnect(NvSession* s, const char* host, const char* agent) {
    if (!s || !s->user[0] || !s->password[0])
        return NV_ERR_ARGUMENT;
    Client& c = Client::Instance();
    std::lock_guard lock(c.lock);
    c.settings = Settings::Read();
    if (InternetAttemptConnect(0) != ERROR_SUCCESS)
        return NV_ERR_REQUEST;
    HINTERNET internet = c.OpenInternet(agent && *agent ? agent : "NvApi20");
    if (!internet)
        return NV_ERR_REQUEST;
    s->server[0] = '\0';
    s->connection = 0;
    if (!host)
        return failConnect(c, s, nullptr, internet, NV_ERR_NO_SERVER);

    HINTERNET first = nullptr;
    for (const std::string& candidate :
         {std::string(host), c.settings.endpoints[0], c.settings.endpoints[1], c.settings.endpoints[2]}) {
        if (candidate.empty())
            continue;
        if ((first = c.Connect(internet, candidate.c_str())))
            break;
    }
    if (!first)
        return failConnect(c, s, nullptr, internet, NV_ERR_NO_SERVER);
    if (!discoverServer(c, first, s->server))
        return failConnect(c, s, nullptr, internet, NV_ERR_NO_ANSWER);

    HINTERNET working = c.Connect(internet, s->server);
    if (!working)
        return failConnect(c, s, nullptr, internet, NV_ERR_NO_SERVER);
    c.StoreConnection(s, working, c.settings.secure);
    RaiseSendTimeouts(working);

    int result = logIn(c, s);
    if (result == NV_OK)
        result = confirm(c, s);
    if (result != NV_OK)
        return failConnect(c, s, working, internet, result);
    s->internet = c.handles.Add(internet, c.settings.secure);
    return NV_OK;
}

int NvDisconnect(NvSession* s) {
    Client& c = Client::Instance();
    std::lock_guard lock(c.lock);
    if (!s || !s->internet) {
        // A connection made for the member query alone is still released.
        if (s && s->connection) {
            c.handles.Close(s->connection);
            s->connection = 0;
        }
        return NV_ERR_ARGUMENT;
    }
    c.CloseSession(s);
    return NV_OK;
}

int NvGetURL(char* buffer, int copy) {
    Client& c = Client::Instance();
    std::lock_guard lock(c.lock);
    c.TakeRecord(buffer, copy != 0);
    return 0;
}

}  // extern "C"
