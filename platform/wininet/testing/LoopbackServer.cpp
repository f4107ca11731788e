// The loopback HTTP server: one accepting thread and one thread per
// connection, blocking sockets, OpenSSL for TLS. Certificates are made in
// memory at start; only the CAs' certificates are written to files, for clients.
#include "LoopbackServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace lh::testing {

namespace {

// Compares byte by byte after lowering both sides, as HTTP header names and the "close" token
// ignore case. The cast to unsigned char is needed because std::tolower is undefined for negative
// values other than EOF.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The caller owns the returned key and frees it with EVP_PKEY_free.
EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        throw std::runtime_error("test server: key generation failed");
    return key;
}

// Builds the extension from OpenSSL's config-style text. The context carries issuer and subject
// because values such as "hash" and "keyid" are computed from those certificates, not from the
// text alone.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test server: bad certificate extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`, signed by issuerKey (itself when issuer is null).
X509* newCertificate(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial) {
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from one hour ago, so a small clock difference doesn't make it "not yet valid", until
    // 7 * 24 * 3600 = 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    // The key must be in place before the extensions: the "hash" subject key identifier is
    // computed from it.
    X509_set_pubkey(cert, key);
    // This pointer refers to the name inside cert, so the entry added below lands in the
    // certificate itself. It also serves as the issuer name when the certificate signs itself.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (ca) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        // "keyid" copies the signer's subject key identifier, so the CA must have been built, with
        // its own identifier, before any certificate it signs.
        addExtension(cert, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert, issuerKey, EVP_sha256()))
        throw std::runtime_error("test server: signing failed");
    return cert;
}

void writePem(X509* cert, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || !PEM_write_X509(f, cert))
        throw std::runtime_error("test server: cannot write " + path);
    std::fclose(f);
}

std::string makeFolder() {
    std::string base = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
    std::filesystem::create_directories(base);
    std::string pattern = base + "/loopback-XXXXXX";
    // mkdtemp replaces the six X's in place, so afterwards pattern holds the name of the new
    // folder, unique to this server.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("test server: mkdtemp failed");
    return pattern;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (auto& h : headers)
        if (sameName(h.first, name))
            return h.second;
    return std::nullopt;
}

// For example, http(404, "no") starts with "HTTP/1.1 404 Status" and announces Content-Length 2.
// The "Connection: close" it writes is also the text serve() looks for to end the connection after
// the reply.
ScriptedReply ScriptedReply::http(int status, const std::string& body, const std::string& contentType) {
    ScriptedReply r;
    r.bytes = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\nContent-Type: " +
              contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
              body;
    return r;
}

ScriptedReply ScriptedReply::silent() {
    ScriptedReply r;
    r.answer = false;
    return r;
}

// Fills writes with a 1 for each byte, head included, so a 90-byte reply takes 90 writes. The
// count is taken now, so bytes should be final before this call. It moves out of the object, hence
// the rvalue qualifier.
ScriptedReply ScriptedReply::byteByByte() && {
    writes.assign(bytes.size(), 1);
    return std::move(*this);
}

struct LoopbackServer::Impl {
    // Mode, listening socket, port, file paths and ctx are set before the accepting thread starts
    // and stay unchanged while threads run, so they are read without the lock.
    Mode mode;
    int listenFd = -1;
    uint16_t port = 0;
    std::string folder, caFile, otherCaFile;
    SSL_CTX* ctx = nullptr;

    // Guards the fields below it that both the test's thread and the server's threads touch:
    // requests, replies, handler, connections, failedHandshakes, holdBodies and workers.
    mutable std::mutex mutex;
    // One condition serves all waiters, each with its own predicate, so every change is announced
    // with notify_all.
    mutable std::condition_variable changed;
    // Only ever appended to, so an index stays valid for the server's life. A reference does not,
    // since growth may move the elements; threads therefore keep an index and look it up under the
    // lock.
    std::vector<RecordedRequest> requests;
    std::deque<ScriptedReply> replies;
    std::function<ScriptedReply(const RecordedRequest&)> handler;
    // Sockets stay listed, and open, until the destructor shuts them down and closes them; serve()
    // never closes its own.
    std::vector<int> connections;
    int failedHandshakes = 0;
    bool holdBodies = false;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> workers;

    void setUpTls() {
        folder = makeFolder();
        EVP_PKEY* caKey = newKey();
        X509* ca = newCertificate(caKey, "Loopback Test CA", nullptr, caKey, true, 1);
        EVP_PKEY* serverKey = newKey();
        X509* server = newCertificate(serverKey, "127.0.0.1", ca, caKey, false, 2);
        EVP_PKEY* otherKey = newKey();
        X509* other = newCertificate(otherKey, "Other Test CA", nullptr, otherKey, true, 3);
        caFile = folder + "/ca.pem";
        otherCaFile = folder + "/other-ca.pem";
        writePem(ca, caFile);
        writePem(other, otherCaFile);
        ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate(ctx, server) != 1 || SSL_CTX_use_PrivateKey(ctx, serverKey) != 1)
            throw std::runtime_error("test server: TLS context failed");
        // The context holds its own references to the server certificate and key, so all local
        // ones can be released.
        X509_free(ca);
        X509_free(server);
        X509_free(other);
        EVP_PKEY_free(caKey);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(otherKey);
    }

    // One connection: a plain socket or a TLS session over it.
    struct Link {
        int fd;
        SSL* ssl = nullptr;
        // Returns the number of bytes read, or 0 for both an orderly close and an error; callers
        // treat either as the end of the connection.
        long read(char* buf, std::size_t n) {
            if (ssl) {
                int r = SSL_read(ssl, buf, static_cast<int>(n));
                return r > 0 ? r : 0;
            }
            ssize_t r;
            do {
                r = ::recv(fd, buf, n, 0);
            } while (r < 0 && errno == EINTR);
            return r > 0 ? r : 0;
        }
        // Sends all n bytes, looping because one call may accept only part of them. False means
        // the connection failed midway.
        bool write(const char* data, std::size_t n) {
            while (n) {
                long w;
                if (ssl) {
                    int r = SSL_write(ssl, data, static_cast<int>(n));
                    w = r > 0 ? r : -1;
                } else {
                    // MSG_NOSIGNAL turns a write to a departed client into an error return instead
                    // of a SIGPIPE that would kill the test process.
                    w = ::send(fd, data, n, MSG_NOSIGNAL);
                    if (w < 0 && errno == EINTR)
                        continue;
                }
                if (w <= 0)
                    return false;
                data += w;
                n -= static_cast<std::size_t>(w);
            }
            return true;
        }
    };

    ScriptedReply nextReply(const RecordedRequest& request) {
        std::unique_lock lock(mutex);
        if (handler) {
            // The handler is copied and called without the lock, so it may block or call the
            // server's own methods, which take the same mutex. Handlers may run on several
            // connection threads at once.
            auto h = handler;
            lock.unlock();
            return h(request);
        }
        if (replies.empty())
            return ScriptedReply::http(200, "OK");
        ScriptedReply r = std::move(replies.front());
        replies.pop_front();
        return r;
    }

    // Body of a connection's thread. Each round reads a head, records it, reads the body, sends
    // the reply and marks the request ended; requests on one connection are handled strictly one
    // after another.
    void serve(int fd) {
        Link link{fd};
        if (ctx) {
            link.ssl = SSL_new(ctx);
            SSL_set_fd(link.ssl, fd);
            if (SSL_accept(link.ssl) != 1) {
                std::lock_guard lock(mutex);
                // A failed handshake is only counted; it leaves no entry in requests.
                ++failedHandshakes;
                changed.notify_all();
                SSL_free(link.ssl);
                return;
            }
        }
        // Bytes received but not yet used. It outlives a round because one read may bring the end
        // of one request and the start of the next.
        std::string data;
        char buf[65536];
        bool open = true;
        // Indexes of the requests that came over this connection, to be marked ended when it
        // closes.
        std::vector<std::size_t> mine;
        while (open && !stopping) {
            // The head.
            std::size_t headEnd;
            // Searches the whole buffer after each read, since the blank line may be split between
            // two reads.
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
                long n = link.read(buf, sizeof buf);
                if (n <= 0) {
                    open = false;
                    break;
                }
                data.append(buf, static_cast<std::size_t>(n));
            }
            if (!open)
                break;
            RecordedRequest req;
            std::string head = data.substr(0, headEnd);
            // The 4 is the length of the blank-line marker; what remains is body, or the next
            // request.
            data.erase(0, headEnd + 4);
            std::size_t lineEnd = head.find("\r\n");
            std::string line = head.substr(0, lineEnd);
            // First and last space bound the target. In "POST /up HTTP/1.1" they are at 4 and 8,
            // so the target is the 3 characters from 5, "/up", and the version starts at 9. With
            // no space the whole line becomes the method.
            auto s1 = line.find(' '), s2 = line.rfind(' ');
            req.method = line.substr(0, s1);
            req.target = s1 == std::string::npos || s2 <= s1 ? "" : line.substr(s1 + 1, s2 - s1 - 1);
            req.version = s2 == std::string::npos ? "" : line.substr(s2 + 1);
            std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (pos < head.size()) {
                auto e = head.find("\r\n", pos);
                std::string h = head.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
                pos = e == std::string::npos ? head.size() : e + 2;
                auto colon = h.find(':');
                if (colon == std::string::npos)
                    continue;
                std::size_t v = colon + 1;
                while (v < h.size() && h[v] == ' ')
                    ++v;
                req.headers.emplace_back(h.substr(0, colon), h.substr(v));
            }
            // An absent header leaves contentLength empty, which tests can tell from an announced
            // 0; both give want = 0 below.
            if (auto cl = req.header("Content-Length"))
                req.contentLength = std::strtoull(cl->c_str(), nullptr, 10);
            uint64_t want = req.contentLength.value_or(0);
            std::size_t index;
            {
                std::lock_guard lock(mutex);
                // The request is recorded before its body is read, so waitForRequests() can return
                // while the body is still on its way.
                index = requests.size();
                mine.push_back(index);
                requests.push_back(req);
                requests.back().bodyComplete = want == 0;
                changed.notify_all();
            }
            {
                std::unique_lock lock(mutex);
                // Stops reading so the client's writes back up, and sleeps until the destructor
                // sets stopping. The flag is looked at once per request, right after the head, so
                // a later holdBodies() affects only later requests.
                if (holdBodies && want > 0) {
                    changed.wait(lock, [&] { return stopping.load(); });
                    break;
                }
            }
            // The body, recorded as it arrives.
            uint64_t got = 0;
            // Moves the first n buffered bytes into the record, a step at a time, so a test can
            // watch a partial body grow.
            auto take = [&](std::size_t n) {
                std::lock_guard lock(mutex);
                requests[index].body.append(data, 0, n);
                got += n;
                requests[index].bodyComplete = got >= want;
                data.erase(0, n);
                changed.notify_all();
            };
            take(static_cast<std::size_t>(std::min<uint64_t>(want, data.size())));
            while (got < want) {
                long n = link.read(buf, sizeof buf);
                if (n <= 0) {
                    open = false;
                    break;
                }
                data.append(buf, static_cast<std::size_t>(n));
                // Capped at what is still missing. With want 10 and got 4, a read of 9 bytes gives
                // 6 to this body and leaves 3 in data for the next head.
                take(static_cast<std::size_t>(std::min<uint64_t>(want - got, data.size())));
            }
            if (!open)
                break;
            {
                std::lock_guard lock(mutex);
                // The local copy was made before the body came; fetch the full record so the
                // handler sees the body too.
                req = requests[index];
            }
            ScriptedReply reply = nextReply(req);
            if (!reply.answer) {
                // Say nothing; wait for the client to go away.
                while (link.read(buf, sizeof buf) > 0) {
                }
                open = false;
            } else {
                std::size_t at = 0;
                for (std::size_t w : reply.writes) {
                    if (at >= reply.bytes.size())
                        break;
                    // The last piece is cut to what is left. For 10 bytes, writes {3, 4} send 3
                    // and 4, and the remaining 3 go in one write below; {6, 8} send 6 and 4.
                    w = std::min(w, reply.bytes.size() - at);
                    if (!link.write(reply.bytes.data() + at, w))
                        break;
                    at += w;
                }
                if (at < reply.bytes.size())
                    link.write(reply.bytes.data() + at, reply.bytes.size() - at);
                auto connection = req.header("Connection");
                // Either side can end the connection: the reply by this text, the client by its
                // own header. Otherwise the loop goes on to the next head on the same connection.
                if (reply.bytes.find("Connection: close") != std::string::npos ||
                    (connection && sameName(*connection, "close")))
                    open = false;
            }
            std::lock_guard lock(mutex);
            requests[index].ended = true;
            changed.notify_all();
        }
        if (link.ssl) {
            // Sends the TLS close notice. Freeing the session leaves the descriptor open, since
            // SSL_set_fd does not hand over its ownership.
            SSL_shutdown(link.ssl);
            SSL_free(link.ssl);
        }
        // Covers the requests whose round was left early by a break, such as a body cut short;
        // marking the others again changes nothing.
        std::lock_guard lock(mutex);
        for (std::size_t i : mine)
            requests[i].ended = true;
        changed.notify_all();
    }

    void acceptLoop() {
        while (!stopping) {
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Socket and thread are registered under one lock, so the destructor finds both or
            // neither.
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            connections.push_back(fd);
            workers.emplace_back([this, fd] { serve(fd); });
        }
    }
};

LoopbackServer::LoopbackServer(Mode mode) : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    if (mode == Mode::Tls)
        impl_->setUpTls();
    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in addr lets the system pick a free port, and getsockname then reports which. Tests
    // running side by side thus don't collide.
    socklen_t len = sizeof addr;
    if (impl_->listenFd < 0 || ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl_->listenFd, 64) != 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server: cannot listen");
    impl_->port = ntohs(addr.sin_port);
    // Started last, when everything its threads read is in place. The socket already listens, so a
    // client may connect as soon as the constructor returns.
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex so that a thread in the holdBodies wait cannot check the flag, miss
        // the notification and then sleep on.
        impl_->stopping = true;
        impl_->changed.notify_all();
    }
    ::shutdown(impl_->listenFd, SHUT_RDWR);
    // The shutdown above wakes the blocked accept(). Once this thread is gone, no connection or
    // worker can be added, so the lists below are complete.
    impl_->acceptor.join();
    ::close(impl_->listenFd);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(impl_->mutex);
        // Shutting down, rather than closing, wakes workers blocked in a read or write while their
        // descriptor numbers remain reserved.
        for (int fd : impl_->connections)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(impl_->workers);
    }
    // Joined without the lock, because each worker needs it to mark its requests as ended before
    // it can finish.
    for (auto& t : workers)
        t.join();
    // Only now does nobody use the descriptors; closed earlier, a number could be reused while a
    // worker still read from it.
    for (int fd : impl_->connections)
        ::close(fd);
    if (impl_->ctx)
        SSL_CTX_free(impl_->ctx);
    if (!impl_->folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->folder, ec);
    }
}

uint16_t LoopbackServer::port() const { return impl_->port; }
const std::string& LoopbackServer::caFile() const { return impl_->caFile; }
const std::string& LoopbackServer::otherCaFile() const { return impl_->otherCaFile; }

void LoopbackServer::queue(ScriptedReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.push_back(std::move(reply));
}

void LoopbackServer::holdBodies() {
    std::lock_guard lock(impl_->mutex);
    impl_->holdBodies = true;
}

// Replaces any earlier handler. Queued replies stay untouched while one is set, and an empty
// function brings them back into use.
void LoopbackServer::setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

// Returns a copy, a snapshot the caller can examine while the connections go on recording.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->requests.size() >= count; });
}

bool LoopbackServer::waitForEnd(std::size_t index, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // The index counts from zero and may name a request that has not arrived yet; the size test
    // comes first so the element is not read too early.
    return impl_->changed.wait_for(lock, limit,
                                   [&] { return impl_->requests.size() > index && impl_->requests[index].ended; });
}

bool LoopbackServer::waitForFailedHandshakes(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->failedHandshakes >= count; });
}

int LoopbackServer::failedHandshakes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failedHandshakes;
}

// Without a listen() call the system refuses connections to the port, while the open socket keeps
// the number reserved until the destructor closes it.
ClosedPort::ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server: cannot bind");
    port_ = ntohs(addr.sin_port);
}

ClosedPort::~ClosedPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace lh::testing
