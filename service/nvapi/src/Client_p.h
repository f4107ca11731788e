// The client's state: one object behind one lock, holding the table of
// internet handles that session records refer to by id, the reply reader,
// the record of the last request path, and the helpers every export uses
// to reach the service.
#pragma once

#include "Protocol_p.h"

#include "nvapi/NvApi.h"
#include "wininet.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nvapi {

// The "NvApi" settings, each read from the per-user "Lumenharbor.ini" first
// and then from "Lumenharbor.set".
struct Settings {
    std::string endpoints[3];  // tried in order after the caller's host
    std::string kioskHost;
    std::string webHost;
    bool secure = true;        // "Scheme": "https" (default) or "http"
    INTERNET_PORT port = 0;    // 0: the scheme's own port
    std::string caFile;        // "CAFile": servers are verified against it instead of the user's store

    static Settings Read();
    INTERNET_PORT Port() const {
        return port ? port : static_cast<INTERNET_PORT>(secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    }
};

bool IsLoopbackHost(std::string_view host);

// Internet handles by 32-bit id. A connection may own the internet session it
// was made through, so that the session lives exactly as long as it does.
class HandleTable {
public:
    uint32_t Add(HINTERNET handle, bool secure, HINTERNET owned = nullptr);
    HINTERNET Get(uint32_t id) const;
    bool Secure(uint32_t id) const;
    // Closes the handle (and what it owns) and forgets the id.
    void Close(uint32_t id);

private:
    struct Slot {
        HINTERNET handle = nullptr;
        HINTERNET owned = nullptr;
        bool secure = true;
        uint16_t generation = 1;
    };
    const Slot* find(uint32_t id) const;
    std::vector<Slot> slots_;
};

// Closes a request handle when it leaves scope.
struct Request {
    HINTERNET handle = nullptr;
    Request() = default;
    explicit Request(HINTERNET h) : handle(h) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() { Close(); }
    void Close() {
        if (handle)
            InternetCloseHandle(handle);
        handle = nullptr;
    }
    explicit operator bool() const { return handle != nullptr; }
};

class Client {
public:
    static Client& Instance();

    std::recursive_mutex lock;
    HandleTable handles;
    ReplyReader reader;
    Settings settings;  // read at the start of every export that connects

    // An internet session with the agent.
    HINTERNET OpenInternet(const char* agent);
    // A connection to `host` on the configured port through `internet`, or
    // null. Plain HTTP is only spoken to loopback hosts.
    HINTERNET Connect(HINTERNET internet, const char* host);
    // Sends a GET, or a form POST when the request has a body; null when the
    // request could not be opened or sent.
    HINTERNET Send(uint32_t connection, const RequestText& request);
    HINTERNET SendGet(uint32_t connection, const std::string& path);
    // The first line of the request's reply.
    char* FirstLine(HINTERNET request);
    // Reads the body once (until `size` bytes or its end) into `buffer`.
    std::size_t ReadBody(HINTERNET request, char* buffer, std::size_t size);

    void Record(const std::string& path);
    void TakeRecord(char* out, bool copy);

    // Registers the pair as the session's handles.
    void StoreConnection(NvSession* session, HINTERNET connection, bool secure, HINTERNET owned = nullptr);
    void CloseSession(NvSession* session);

private:
    char lastPath_[kNvUrlBufferSize] = {};
};

bool IsConnected(const NvSession* session);
// Opens a session record of the client's own to `host` (no login): its
// internet and connection set, everything else empty. NvDisconnect or
// Client::CloseSession closes it.
bool OpenSideSession(NvSession* side, const char* host);
void RaiseSendTimeouts(HINTERNET connection);

// Splits a reply line with either grammar; none for a missing line.
enum class Grammar { Delimited, Counted };
std::optional<Fields> ParseLine(char* line, Grammar grammar, int most, int least);

}  // namespace nvapi
