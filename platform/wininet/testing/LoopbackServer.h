// An HTTP server on 127.0.0.1 for tests of code that speaks HTTP: plain or
// over TLS with a certificate of a CA made when the server starts. It records
// every request (line, headers, body as it arrives) and answers with scripted
// replies, each written in the TCP pieces the test chooses or never sent at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lh::testing {

struct RecordedRequest {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                        // the bytes received after the head
    std::optional<uint64_t> contentLength;   // as announced
    bool bodyComplete = false;               // the announced length arrived
    bool ended = false;                      // answered, or its connection closed

    // The first header of that name (ignoring case), or nullopt.
    std::optional<std::string> header(const std::string& name) const;
};

struct ScriptedReply {
    std::string bytes;               // the whole reply as it goes on the wire
    std::vector<std::size_t> writes; // sizes of the first TCP writes; the rest goes in one
    bool answer = true;              // false: read the request, then say nothing until the client leaves

    // A complete reply with Content-Length and "Connection: close".
    static ScriptedReply http(int status, const std::string& body, const std::string& contentType = "text/plain");
    static ScriptedReply silent();
    // This reply written one byte per TCP write.
    ScriptedReply byteByByte() &&;
};

class LoopbackServer {
public:
    enum class Mode { Plain, Tls };
    explicit LoopbackServer(Mode mode = Mode::Plain);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const;
    // TLS: a PEM file of the CA that signed the server's certificate (for
    // 127.0.0.1 and localhost), and one of another CA that signed nothing here.
    const std::string& caFile() const;
    const std::string& otherCaFile() const;

    // Replies are taken in order, one per request; without one the answer is
    // 200 "OK". A handler, when set, answers instead.
    void queue(ScriptedReply reply);
    void setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler);
    // From now on, read no request body: a client's body fills the socket's
    // buffers and its writes stall.
    void holdBodies();

    std::vector<RecordedRequest> requests() const;
    // Wait until `count` requests have arrived (their heads), or until the
    // request at `index` has ended; false when the limit passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool waitForEnd(std::size_t index, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // How many TLS handshakes failed (a client that refused our certificate).
    int failedHandshakes() const;
    // Wait until `count` handshakes have failed: the client may give up before
    // the server has read its refusal. False when the limit passed first.
    bool waitForFailedHandshakes(int count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that refuses connections: bound, so nobody else takes it
// while it lives, but not listening.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace lh::testing
