// The internet calls over libcurl's multi interface: one easy handle per
// request, driven from the calling thread. A streamed body travels through a
// read callback that pauses whenever the caller has not written more, so at
// most one caller write is held at a time; the reply body is held until read,
// and the transfer pauses while more than kReceiveHold bytes wait.
#include "wininet.h"

#include "handles_p.h"
#include "paths_p.h"
#include "win32/registry.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

// These offsets are the 64-bit layout: dwStructSize takes 4 bytes, then 4 of padding put the Next
// pointer at 8. HttpSendRequestExA reads the caller's structure directly through them, so a
// changed field or packing must stop the build and not shift the values at run time.
static_assert(sizeof(INTERNET_BUFFERSA) == 56);
static_assert(offsetof(INTERNET_BUFFERSA, Next) == 8);
static_assert(offsetof(INTERNET_BUFFERSA, lpvBuffer) == 32);
static_assert(offsetof(INTERNET_BUFFERSA, dwBufferTotal) == 44);

namespace lh::wininet {

namespace {

using namespace lh::win32;
using Clock = std::chrono::steady_clock;

// The limit is tested before a block is added, so the buffer can pass it by one block: with
// exactly 1048576 bytes waiting a further 16384 are still taken, and the block after that pauses
// the transfer.
constexpr std::size_t kReceiveHold = 1 << 20;

// Milliseconds. The values are copied downwards when a handle is made, from the process defaults
// to the session, then to the connection, then to the request, so a later change on a parent does
// not reach children that already exist.
struct Timeouts {
    DWORD connect = 60000;
    DWORD send = 30000;
    DWORD receive = 30000;
    DWORD dataSend = 30000;
    DWORD dataReceive = 30000;

    // Maps an option number to its field, or null for an option that is not a timeout. The pointer
    // aims into this object, so it must be used while the object lives and, for a shared one,
    // under its lock.
    DWORD* find(DWORD option) {
        switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            return &connect;
        case INTERNET_OPTION_SEND_TIMEOUT:
            return &send;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            return &receive;
        case INTERNET_OPTION_DATA_SEND_TIMEOUT:
            return &dataSend;
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
            return &dataReceive;
        default:
            return nullptr;
        }
    }
};

// Allocated once and not freed, so a call that comes in while static objects are being destroyed
// at exit still finds a live mutex. The defaults below are kept the same way.
std::mutex& defaultsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
Timeouts& processDefaults() {
    static auto* t = new Timeouts;
    return *t;
}

// curl_global_init must run before the first easy handle and once per process; call_once makes a
// second thread wait until the first has finished it. Both start() and InternetConnectA come
// through here.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Type { Session, Connection, Request };

// Common base of the three handle kinds. The type tag is fixed at construction and is what
// lookupInternet trusts before it casts down.
class InternetObject : public HandleObject {
public:
    explicit InternetObject(Type type) : HandleObject(HandleKind::Other), type(type) {}
    const Type type;
    std::mutex mutex;  // guards timeouts and children
    Timeouts timeouts;
    // Handles, not pointers: a parent does not keep its children alive, it just lets closeTree
    // find them.
    std::vector<HINTERNET> children;
    // Atomic because InternetCloseHandle may set it from another thread while drive() polls it
    // without taking the mutex.
    std::atomic<bool> closed{false};
};

// proxy and bypass are filled for INTERNET_OPEN_TYPE_PROXY alone; for the other access types they
// stay empty and applyProxy does not read them.
struct Proxy {
    DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxy, bypass;
};

class SessionObject : public InternetObject {
public:
    SessionObject() : InternetObject(Type::Session) {}
    std::string agent;
    Proxy proxy;
    std::string caFile;  // INTERNET_OPTION_LH_CA_FILE, guarded by mutex
};

class ConnectionObject : public InternetObject {
public:
    ConnectionObject() : InternetObject(Type::Connection) {}
    std::string agent;
    Proxy proxy;
    std::string host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    // Copied from the session when the connection is made and not changed afterwards, which is why
    // HttpOpenRequestA reads it without the lock.
    std::string caFile;
};

struct Header {
    std::string name, value;
};

// Clears a text that may have held a secret, in a way the compiler keeps.
void wipe(std::string& s) {
    if (!s.empty())
        explicit_bzero(s.data(), s.size());
    s.clear();
}

// Header names compare without regard to case. The casts to unsigned char are needed because
// tolower is undefined for negative values, which a plain char above 0x7F can give.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void applyProxy(CURL* easy, const Proxy& p) {
    if (p.access == INTERNET_OPEN_TYPE_DIRECT) {
        // An empty string is not the same as leaving the option unset: it also stops libcurl from
        // taking a proxy out of the environment.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else if (p.access == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(easy, CURLOPT_PROXY, p.proxy.c_str());
        if (!p.bypass.empty())
            curl_easy_setopt(easy, CURLOPT_NOPROXY, p.bypass.c_str());
    }
    // PRECONFIG: libcurl reads http_proxy, https_proxy and no_proxy itself.
}

// An IPv6 literal needs brackets in a URL, or its colons would run into the port: "::1" becomes
// "[::1]", while "[::1]" and "localhost" pass unchanged. An empty host fails the first test, so
// front() is not reached for it.
std::string hostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

// Turns the end of a transfer into the error code the caller sees through GetLastError. Codes
// without a case of their own become ERROR_INTERNET_INTERNAL_ERROR.
DWORD errorOfCurl(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// A CA file named by a Windows or host path, as a host path.
std::string hostCaPath(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    // A path that cannot be converted gives an empty string, and start() then leaves libcurl's
    // built-in CA choice in place.
    auto host = toHostPath(path.c_str());
    return host ? *host : std::string();
}

// The CA file named by the user's setting, as a host path, or empty.
std::string caFileSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Lumenharbor\\Internet", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    char buf[1024] = {};
    // One byte is held back from the query and the buffer starts zeroed, so a value stored without
    // its terminator still ends in a NUL. A value that does not fit makes the query fail and
    // counts as no setting.
    DWORD cb = sizeof buf - 1, type = 0;
    LSTATUS e = RegQueryValueExA(key, "CAFile", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !buf[0])
        return {};
    return hostCaPath(buf);
}

// One HTTP exchange, from the caller's headers to the last byte of the reply. The base mutex
// covers the timeouts and children and nothing below, so calls on one request must come one after
// another; closing the handle from another thread is the exception, and works through the closed
// flag.
class RequestObject : public InternetObject {
public:
    RequestObject() : InternetObject(Type::Request) {}
    ~RequestObject() override {
        // The libcurl handles go first, because they hold a pointer to this object for the
        // callbacks and the transfer must be over before the texts are wiped.
        finish();
        // The address, the headers and the reply may carry a session or a password.
        wipe(url);
        for (auto& h : headers)
            wipe(h.value);
        wipe(received);
    }

    // Opened accepts headers and one send. start() moves on to Sending, awaitHead() to
    // AwaitingHead and then Body, and read() to Done at a clean end. fail() leads to Failed from
    // any point, and no path leads back to Opened, so a request is sent once.
    enum class State { Opened, Sending, AwaitingHead, Body, Done, Failed };

    std::string url;
    std::string verb;
    std::string agent;
    Proxy proxy;
    std::string caFile;  // the session's own CA file, else the user's setting
    bool secure = false;
    std::vector<Header> headers;

    State state = State::Opened;
    // Kept after fail() so that later calls on the same handle can report the original cause
    // again.
    DWORD failure = ERROR_SUCCESS;

    // Sending: the body's announced length, what went to libcurl so far and the
    // caller's bytes not yet taken.
    uint64_t total = 0;
    // Counts bytes handed to libcurl, not bytes accepted from the caller. given == total is what
    // ends the body in readCallback and what awaitHead() demands.
    uint64_t given = 0;
    std::string pending;
    // Start of the part of pending that libcurl has not taken. It returns to 0 whenever pending is
    // emptied.
    std::size_t pendingPos = 0;

    // Receiving.
    long status = 0;
    std::string statusText;
    std::vector<Header> replyHeaders;
    // Set at the blank line that closes a head with status 200 or more. It is the signal the waits
    // for a reply look at, and HttpQueryInfoA answers nothing before it.
    bool headDone = false;
    std::string received;
    // Bytes before this position are already with the caller; received.size() - receivedPos is
    // what still waits.
    std::size_t receivedPos = 0;

    // The two flags mirror what the callbacks told libcurl. They are kept separately because
    // curl_easy_pause sets both directions in one call, so lifting one must restate the other.
    bool sendPaused = false;
    bool receivePaused = false;
    uint64_t progress = 0;  // bytes moved either way: resets the stall timers
    // Once this is set, result is final and drive() does no more network work.
    bool transferDone = false;
    CURLcode result = CURLE_OK;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;

    // Releases the libcurl side and may be called repeatedly, since the pointers are cleared. The
    // order matters: the easy handle leaves the multi handle before either is cleaned up, and the
    // header list goes last because libcurl uses it without copying it. The reply's head and the
    // received bytes are left alone.
    void finish() {
        // Taking the handle out mid-transfer closes its connection: nothing more is sent.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headerList)
            curl_slist_free_all(headerList);
        easy = nullptr;
        multi = nullptr;
        headerList = nullptr;
        // The caller's bytes are not kept once the request ends.
        wipe(pending);
    }

    // Ends the request for good. It destroys the easy handle, so it must not be called from inside
    // a libcurl callback; the callbacks here just set flags and leave the decision to drive() and
    // its callers.
    void fail(DWORD error) {
        failure = error;
        state = State::Failed;
        finish();
    }

    // Called by libcurl when it wants body bytes. With total 100 and a first piece of 40, the
    // first call hands over 40; the next finds nothing left, sees 40 < 100 and pauses; once the
    // other 60 have gone, a call returns 0, which means the end of the body.
    static std::size_t readCallback(char* buf, std::size_t size, std::size_t n, void* self) {
        auto* r = static_cast<RequestObject*>(self);
        std::size_t room = size * n;
        std::size_t left = r->pending.size() - r->pendingPos;
        if (left == 0) {
            // Returning 0 while bytes are still owed would tell libcurl the body is complete, so
            // running dry early has to pause instead.
            if (r->given >= r->total)
                return 0;
            r->sendPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        std::size_t take = std::min(room, left);
        std::memcpy(buf, r->pending.data() + r->pendingPos, take);
        r->pendingPos += take;
        r->given += take;
        r->progress += take;
        // Wiping pending as soon as it is used up also makes pending.empty() mean "libcurl took it
        // all", the condition sendPending() and sendWhole() wait for.
        if (r->pendingPos == r->pending.size()) {
            wipe(r->pending);
            r->pendingPos = 0;
        }
        return take;
    }

    static std::size_t writeCallback(char* data, std::size_t size, std::size_t n, void* self) {
        auto* r = static_cast<RequestObject*>(self);
        // When pausing, none of the block may be stored: libcurl keeps it and delivers the same
        // bytes again after the pause is lifted, so storing them here would double them.
        if (r->received.size() - r->receivedPos > kReceiveHold) {
            r->receivePaused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        r->received.append(data, size * n);
        r->progress += size * n;
        return size * n;
    }

    // libcurl calls this with one complete header line at a time. For "HTTP/1.1 404 Not Found" the
    // first space is at 8 and the second at 12, giving status 404 and text "Not Found"; a line
    // without a second space gives an empty text.
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t n, void* self) {
        auto* r = static_cast<RequestObject*>(self);
        std::string line(data, size * n);
        r->progress += line.size();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            // A new head (after a 1xx one): start over.
            r->replyHeaders.clear();
            r->headDone = false;
            auto sp = line.find(' ');
            r->status = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
            auto sp2 = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
            r->statusText = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
        } else if (line.empty()) {
            // The blank line after a 1xx head, such as 100, does not count as the reply, so the
            // wait goes on to the head that follows.
            if (r->status >= 200)
                r->headDone = true;
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            std::size_t v = colon + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
                ++v;
            r->replyHeaders.push_back({line.substr(0, colon), line.substr(v)});
        }
        return size * n;
    }

    void updatePause() {
        if (easy)
            curl_easy_pause(easy, (sendPaused ? CURLPAUSE_SEND : 0) | (receivePaused ? CURLPAUSE_RECV : 0));
    }

    // Runs the transfer until `ready()` holds or the transfer ends; fails with
    // ERROR_INTERNET_TIMEOUT after `stallMs` without a byte moving either way
    // (0: no limit),
    // and with ERROR_INTERNET_OPERATION_CANCELLED once the handle was closed.
    template <class Ready>
    bool drive(Ready ready, DWORD stallMs) {
        // The timer starts anew with each call. Time the caller spends between two calls therefore
        // does not count against the limit.
        uint64_t seen = progress;
        auto lastMove = Clock::now();
        // The condition is tested before any network work, so a wait that is already satisfied
        // returns at once and sends nothing.
        while (!ready()) {
            // A true result also covers a transfer that ended without the condition being met.
            // Callers have to follow up with settle() or a check of their own.
            if (transferDone || !multi)
                return true;
            if (closed) {
                fail(ERROR_INTERNET_OPERATION_CANCELLED);
                return false;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                fail(ERROR_INTERNET_INTERNAL_ERROR);
                return false;
            }
            int queued = 0;
            // Ending is reported through this queue and not by curl_multi_perform's return value,
            // which speaks for the multi handle alone. The result is copied out because the
            // message does not outlive the handle's removal.
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    transferDone = true;
                    result = msg->data.result;
                }
            }
            // The perform above may have met the condition through a callback. Testing again here
            // avoids a needless sleep in the poll.
            if (transferDone || ready())
                break;
            // Any byte in either direction restarts the limit, so a slow but moving transfer is
            // not cut off however long it takes in total.
            auto now = Clock::now();
            if (progress != seen) {
                seen = progress;
                lastMove = now;
            } else if (stallMs && now - lastMove >= std::chrono::milliseconds(stallMs)) {
                fail(ERROR_INTERNET_TIMEOUT);
                return false;
            }
            // Closing the handle does not wake the poll, so sleeping at most 100 ms bounds how
            // long a close goes unnoticed.
            int wait = 100;
            if (stallMs) {
                // With a limit of 30000 and 29950 ms already idle, 50 are left and the poll gets
                // 51. The extra one makes up for the cast rounding down, which could otherwise
                // wake the loop just short of the limit.
                auto left = std::chrono::milliseconds(stallMs) - (now - lastMove);
                wait = static_cast<int>(std::clamp<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1, 100));
            }
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
        return true;
    }

    // Fails the request when the transfer ended in an error before `enough` held.
    bool settle(bool enough) {
        // When enough holds, an error is passed over for now, but result keeps it and a later step
        // can still report it.
        if (enough || !transferDone || result == CURLE_OK)
            return true;
        fail(errorOfCurl(result));
        return false;
    }

    // Creates the handles and sets every option, but moves no data: adding to the multi handle
    // just queues the transfer, and the first drive() runs it. That leaves the caller room to fill
    // pending after start() and before the first read callback. Call it once, from Opened.
    bool start(uint64_t bodyTotal, bool streamed) {
        initCurl();
        easy = curl_easy_init();
        multi = curl_multi_init();
        if (!easy || !multi) {
            fail(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        Timeouts t;
        {
            // Of this copy the connect timeout alone is used, so it must be set before sending.
            // The others are looked up again at each wait and may be changed between calls.
            std::lock_guard lock(mutex);
            t = timeouts;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Without this libcurl would fold "/a/../b" into "/b", and the server would see a path
        // other than the one the caller named.
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are handed to the caller as ordinary replies with their 3xx status and
        // headers.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Calls may come from any thread, and libcurl must not use process-wide signals for its
        // timeouts there.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.connect));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (secure) {
            // The registry is asked just for secure requests that carry no CA file of their own. A
            // caFile that fails to convert does not fall back to the setting.
            if (std::string ca = caFile.empty() ? caFileSetting() : hostCaPath(caFile); !ca.empty())
                curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
        }
        applyProxy(easy, proxy);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &RequestObject::headerCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &RequestObject::writeCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &RequestObject::readCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);

        // POST and PUT count as having a body even at length 0, so the length is still announced.
        // Verbs compare by exact case, so "post" with a body takes the upload branch below and
        // goes out as written.
        bool hasBody = bodyTotal > 0 || streamed || verb == "POST" || verb == "PUT";
        if (verb == "GET" && !hasBody) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (verb == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (verb == "POST") {
            // No post data is given to libcurl, which makes it take the body from readCallback;
            // the size set here becomes the Content-Length.
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyTotal));
        } else if (hasBody) {
            // An upload would go out as PUT. CUSTOMREQUEST changes the word on the request line
            // and keeps the way the body is sent, so this branch serves PUT, PATCH or a GET with a
            // body alike.
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodyTotal));
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        // The body follows the head at once; no Accept unless the caller asked for one.
        bool accept = false;
        for (auto& h : headers) {
            headerList = curl_slist_append(headerList, (h.name + ": " + h.value).c_str());
            accept = accept || sameName(h.name, "Accept");
        }
        // A name with nothing after the colon removes a header libcurl would add itself: here
        // Expect, which could hold the body back for a 100 reply, and below the default Accept.
        headerList = curl_slist_append(headerList, "Expect:");
        if (!accept)
            headerList = curl_slist_append(headerList, "Accept:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        total = bodyTotal;
        given = 0;
        curl_multi_add_handle(multi, easy);
        state = State::Sending;
        return true;
    }

    Timeouts currentTimeouts() {
        std::lock_guard lock(mutex);
        return timeouts;
    }

    // Sends what is pending; true once libcurl took all of it.
    bool sendPending() {
        if (sendPaused) {
            sendPaused = false;
            updatePause();
        }
        DWORD stall = currentTimeouts().dataSend;
        // The wait also stops at headDone, since a server that has answered may not read the rest
        // and pending might not empty again.
        if (!drive([&] { return pending.empty() || headDone; }, stall))
            return false;
        if (!pending.empty()) {
            // The server answered or hung up before taking the body.
            fail(transferDone && result != CURLE_OK ? errorOfCurl(result) : ERROR_INTERNET_CONNECTION_ABORTED);
            return false;
        }
        return true;
    }

    bool awaitHead() {
        // The announced length is a promise to the server. With total 100 and just 60 given, it
        // would go on waiting for 40 bytes, so the request is ended here and not left to time out.
        if (given < total) {
            fail(ERROR_INTERNET_CONNECTION_ABORTED);
            return false;
        }
        state = State::AwaitingHead;
        if (!drive([&] { return headDone; }, currentTimeouts().receive))
            return false;
        // Passing false makes an error count even if the head did arrive. A short reply that ended
        // cleanly passes, and its body waits in received for read().
        if (!settle(false))
            return false;
        if (!headDone) {
            fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            return false;
        }
        state = State::Body;
        return true;
    }

    // Starts the request with a whole body and waits for the reply's head.
    bool sendWhole(const void* body, DWORD length) {
        if (!start(length, false))
            return false;
        if (length)
            pending.assign(static_cast<const char*>(body), length);
        // With a body this runs until libcurl took it all, under the send timeout. With length 0
        // pending is empty at once, so nothing is sent here and the whole exchange happens inside
        // awaitHead() under the receive timeout.
        if (!drive([&] { return headDone || pending.empty(); }, currentTimeouts().send))
            return false;
        if (!settle(headDone))
            return false;
        return awaitHead();
    }

    // Fills the caller's buffer as far as it can, waiting for more data as needed, so fewer bytes
    // than wanted mean the reply ended or broke off. Buffered bytes go first, and the network is
    // touched when none are left. Zero wanted returns TRUE without waiting.
    BOOL read(char* out, DWORD want, DWORD& got) {
        got = 0;
        while (got < want) {
            std::size_t avail = received.size() - receivedPos;
            if (avail) {
                std::size_t take = std::min<std::size_t>(avail, want - got);
                std::memcpy(out + got, received.data() + receivedPos, take);
                receivedPos += take;
                got += static_cast<DWORD>(take);
                // The used front is cut off when everything is read or more than kReceiveHold of
                // it has built up. Doing it on every small read would move up to a megabyte each
                // time.
                if (receivedPos > kReceiveHold || receivedPos == received.size()) {
                    explicit_bzero(received.data(), receivedPos);
                    received.erase(0, receivedPos);
                    receivedPos = 0;
                }
                continue;
            }
            if (transferDone || !multi) {
                // Bytes already copied are not thrown away for an error: this call returns them
                // with TRUE, and the next, which starts with got at 0, reports the failure.
                if (result != CURLE_OK && got == 0) {
                    fail(errorOfCurl(result));
                    SetLastError(failure);
                    return FALSE;
                }
                // With 300 bytes left and 1000 wanted, this call returns 300 and marks the end,
                // and the next InternetReadFile returns TRUE with 0 bytes. If exactly 300 were
                // wanted, the loop ends first and the following call finds the end.
                if (result == CURLE_OK)
                    state = State::Done;
                break;
            }
            if (receivePaused) {
                // The flag is cleared before the call because curl_easy_pause can deliver the held
                // block at once through writeCallback, which may set it again. This point is
                // reached with the buffer drained, so there is room for it.
                receivePaused = false;
                updatePause();
            }
            if (!drive([&] { return received.size() > receivedPos; }, currentTimeouts().dataReceive)) {
                if (got)
                    break;
                SetLastError(failure);
                return FALSE;
            }
        }
        return TRUE;
    }
};

// Finds a handle of one given kind, or null. The table also holds other HandleObject kinds, hence
// the dynamic cast; after the type check the static cast is valid. The returned pointer keeps the
// object alive for the whole call, even if another thread closes the handle meanwhile.
template <class T>
std::shared_ptr<T> lookupInternet(HINTERNET h, Type type) {
    auto object = std::dynamic_pointer_cast<InternetObject>(handles().lookup(reinterpret_cast<HANDLE>(h)));
    if (!object || object->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}

// Accepts any of the three kinds. Callers also use it after a failed lookupInternet to tell a
// handle of the wrong kind from one that does not exist.
std::shared_ptr<InternetObject> lookupAny(HINTERNET h) {
    return std::dynamic_pointer_cast<InternetObject>(handles().lookup(reinterpret_cast<HANDLE>(h)));
}

// Puts the object in the handle table and notes the handle in the parent, so that closing the
// parent closes it too. A session has no parent.
HINTERNET registerChild(const std::shared_ptr<InternetObject>& parent, std::shared_ptr<InternetObject> child) {
    HANDLE h = handles().insert(child);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (parent) {
        std::lock_guard lock(parent->mutex);
        parent->children.push_back(h);
    }
    return h;
}

BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Header lines of a caller's text: "Name: value" each, CR LF between them.
bool parseHeaderLines(LPCSTR text, DWORD length, std::vector<Header>& out) {
    // A length of -1 means the text ends at its NUL. Any other length is taken literally, so one
    // that counts the NUL puts a control character in the last line and the text is refused.
    std::string all = length == static_cast<DWORD>(-1) ? std::string(text) : std::string(text, length);
    std::size_t i = 0;
    while (i < all.size()) {
        // Lines split at LF and one CR before it is dropped, so bare LF works too: "A: 1\r\nB:2"
        // gives A with "1" and B with "2". Empty lines are skipped.
        auto end = all.find('\n', i);
        std::string line = all.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? all.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        auto colon = line.find(':');
        if (colon == 0 || colon == std::string::npos)
            return false;
        std::string name = line.substr(0, colon);
        std::size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
            ++v;
        std::string value = line.substr(v);
        // A control character inside a line, such as a lone CR, could start a new line in the
        // request as sent. Tab is the one allowed.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return false;
        if (name.find_first_of(" \t") != std::string::npos)
            return false;
        // The length and framing of the body come from the total given to start(). A second
        // statement from the caller could contradict what is really sent.
        if (sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding"))
            return false;
        out.push_back({name, value});
    }
    return true;
}

// Parsing finishes before anything changes, so one malformed line rejects the whole text. The
// modifiers then apply line by line, and a line that fails leaves the earlier ones in place.
BOOL addHeaders(RequestObject& r, LPCSTR text, DWORD length, DWORD modifiers) {
    if (!text)
        return failWith(ERROR_INVALID_PARAMETER);
    std::vector<Header> lines;
    if (!parseHeaderLines(text, length, lines))
        return failWith(ERROR_HTTP_INVALID_HEADER);
    for (auto& h : lines) {
        auto it = std::find_if(r.headers.begin(), r.headers.end(), [&](const Header& x) { return sameName(x.name, h.name); });
        // ADD_IF_NEW wins over REPLACE when both are set. REPLACE changes the first header of that
        // name and needs ADD beside it to create a missing one; with neither flag the line is
        // appended even if the name is already there.
        if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
            if (it != r.headers.end())
                return failWith(ERROR_HTTP_HEADER_ALREADY_EXISTS);
            r.headers.push_back(h);
        } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
            if (it != r.headers.end())
                it->value = h.value;
            else if (modifiers & HTTP_ADDREQ_FLAG_ADD)
                r.headers.push_back(h);
            else
                return failWith(ERROR_HTTP_HEADER_NOT_FOUND);
        } else {
            r.headers.push_back(h);
        }
    }
    return TRUE;
}

// Closes a handle and everything opened from it. It leaves the table first, so new lookups fail,
// and then the flag stops a drive() still running on another thread. The object itself dies when
// the last call holding it returns.
void closeTree(HINTERNET h) {
    auto object = std::dynamic_pointer_cast<InternetObject>(handles().remove(reinterpret_cast<HANDLE>(h)));
    if (!object)
        return;
    object->closed = true;
    std::vector<HINTERNET> children;
    {
        std::lock_guard lock(object->mutex);
        // The list is taken out under the lock and walked after it is released, so no parent's
        // mutex is held while the children are closed.
        children.swap(object->children);
    }
    for (HINTERNET c : children)
        closeTree(c);
}

// The length means different things on the two paths. For "200" a 3-byte buffer fails and reports
// 4, the size needed with the NUL; a 4-byte buffer succeeds and reports 3, the length without it.
// A null buffer asks for the size.
BOOL copyText(const std::string& text, LPVOID buffer, LPDWORD length) {
    DWORD need = static_cast<DWORD>(text.size() + 1);
    if (!buffer || *length < need) {
        *length = need;
        return failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), need);
    *length = need - 1;
    return TRUE;
}

}  // namespace

}  // namespace lh::wininet

using namespace lh::wininet;

extern "C" {

// Reports success without touching the network; the real attempt to connect is made in
// InternetConnectA.
DWORD WINAPI InternetAttemptConnect(DWORD) { return ERROR_SUCCESS; }

HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                               DWORD) {
    if (dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT &&
        dwAccessType != INTERNET_OPEN_TYPE_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY && (!lpszProxy || !*lpszProxy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = std::make_shared<SessionObject>();
    s->agent = lpszAgent ? lpszAgent : "";
    s->proxy.access = dwAccessType;
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
        s->proxy.proxy = lpszProxy;
        s->proxy.bypass = lpszProxyBypass ? lpszProxyBypass : "";
    }
    {
        // The defaults are copied now, so changing them later affects sessions opened after that.
        std::lock_guard lock(defaultsMutex());
        s->timeouts = processDefaults();
    }
    return registerChild(nullptr, s);
}

// Makes a connection object and tests that the host can be reached. It blocks for up to the
// connect timeout. The probe's connection is closed again; requests open their own.
HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort, LPCSTR,
                                  LPCSTR, DWORD dwService, DWORD, DWORD_PTR) {
    auto s = lookupInternet<SessionObject>(hInternet, Type::Session);
    if (!s) {
        SetLastError(lookupAny(hInternet) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dwService != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string host = lpszServerName ? lpszServerName : "";
    // The host is pasted into a URL, where any of these characters would end the host part or
    // change its meaning.
    if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto c = std::make_shared<ConnectionObject>();
    c->agent = s->agent;
    c->proxy = s->proxy;
    c->host = host;
    c->port = nServerPort ? nServerPort : INTERNET_DEFAULT_HTTP_PORT;
    {
        std::lock_guard lock(s->mutex);
        c->timeouts = s->timeouts;
        c->caFile = s->caFile;
    }
    // One real attempt within the connect timeout, so that an unreachable host
    // is known now and a caller's fallback hosts mean something.
    initCurl();
    CURL* probe = curl_easy_init();
    if (!probe) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Plain http fits here even if the requests will be secure: CONNECT_ONLY stops once the
    // connection is up, so no request is sent, and whether TLS is wanted is not known until
    // HttpOpenRequestA.
    std::string url = "http://" + hostForUrl(c->host) + ":" + std::to_string(c->port) + "/";
    curl_easy_setopt(probe, CURLOPT_URL, url.c_str());
    curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c->timeouts.connect));
    applyProxy(probe, c->proxy);
    CURLcode rc = curl_easy_perform(probe);
    curl_easy_cleanup(probe);
    if (rc != CURLE_OK) {
        SetLastError(rc == CURLE_OPERATION_TIMEDOUT ? ERROR_INTERNET_TIMEOUT
                     : rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY
                         ? ERROR_INTERNET_NAME_NOT_RESOLVED
                         : ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    // The session may have been closed by another thread while the probe was blocking. A
    // connection registered now would have no parent left to close it.
    if (s->closed)
        return nullptr;
    return registerChild(s, c);
}

// Builds the request in memory and sends nothing. Everything it needs is copied from the
// connection, so the request does not depend on that object later.
HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR,
                                  LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR) {
    auto c = lookupInternet<ConnectionObject>(hConnect, Type::Connection);
    if (!c) {
        SetLastError(lookupAny(hConnect) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::string verb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
    std::string object = lpszObjectName && *lpszObjectName ? lpszObjectName : "/";
    // Finds spaces, control characters and DEL, which would break up the request line or a header.
    // In the verb or path they are an error; a referrer or accept type that has them is just left
    // out.
    auto bad = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F; });
    };
    if (bad(verb) || bad(object)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    if (object[0] != '/')
        object = "/" + object;
    auto r = std::make_shared<RequestObject>();
    r->verb = verb;
    r->secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    r->agent = c->agent;
    r->proxy = c->proxy;
    r->caFile = c->caFile;
    r->url = std::string(r->secure ? "https://" : "http://") + hostForUrl(c->host) + ":" + std::to_string(c->port) + object;
    {
        std::lock_guard lock(c->mutex);
        r->timeouts = c->timeouts;
    }
    if (lpszReferrer && *lpszReferrer && !bad(lpszReferrer))
        r->headers.push_back({"Referer", lpszReferrer});
    if (lplpszAcceptTypes) {
        std::string types;
        for (LPCSTR* t = lplpszAcceptTypes; *t; ++t) {
            if (bad(*t))
                continue;
            types += (types.empty() ? "" : ", ") + std::string(*t);
        }
        if (!types.empty())
            r->headers.push_back({"Accept", types});
    }
    if (dwFlags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE))
        r->headers.push_back({"Cache-Control", "no-cache"});
    // INTERNET_FLAG_NO_CACHE_WRITE: there is no cache to keep the reply out of.
    return registerChild(c, r);
}

BOOL WINAPI HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers) {
    auto r = lookupInternet<RequestObject>(hRequest, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    // Headers are handed to libcurl in start(), so one added after that would not be sent.
    if (r->state != RequestObject::State::Opened)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return addHeaders(*r, lpszHeaders, dwHeadersLength, dwModifiers);
}

BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                             DWORD dwOptionalLength) {
    auto r = lookupInternet<RequestObject>(hRequest, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    if (r->state != RequestObject::State::Opened)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (lpszHeaders && dwHeadersLength && !addHeaders(*r, lpszHeaders, dwHeadersLength, HTTP_ADDREQ_FLAG_ADD))
        return FALSE;
    if (dwOptionalLength && !lpOptional)
        return failWith(ERROR_INVALID_PARAMETER);
    if (!r->sendWhole(lpOptional, dwOptionalLength))
        return failWith(r->failure);
    return TRUE;
}

// Starts a request whose body the caller supplies in pieces. The sequence is this call, then
// InternetWriteFile until the announced total is reached, then HttpEndRequestA, and after that the
// reply can be read.
BOOL WINAPI HttpSendRequestExA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersIn, LPINTERNET_BUFFERSA, DWORD,
                               DWORD_PTR) {
    auto r = lookupInternet<RequestObject>(hRequest, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    if (r->state != RequestObject::State::Opened)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    uint64_t total = 0;
    const char* first = nullptr;
    DWORD firstLength = 0;
    if (lpBuffersIn) {
        // Chained buffers are refused; the rest of the body comes through InternetWriteFile.
        if (lpBuffersIn->dwStructSize != sizeof(INTERNET_BUFFERSA) || lpBuffersIn->Next)
            return failWith(ERROR_INVALID_PARAMETER);
        if (lpBuffersIn->lpcszHeader && lpBuffersIn->dwHeadersLength &&
            !addHeaders(*r, lpBuffersIn->lpcszHeader, lpBuffersIn->dwHeadersLength, HTTP_ADDREQ_FLAG_ADD))
            return FALSE;
        // dwBufferTotal fixes the length of the whole body, and the first piece counts towards it.
        // Without lpBuffersIn the total is 0 and no body bytes may follow.
        total = lpBuffersIn->dwBufferTotal;
        first = static_cast<const char*>(lpBuffersIn->lpvBuffer);
        firstLength = lpBuffersIn->dwBufferLength;
        if ((firstLength && !first) || firstLength > total)
            return failWith(ERROR_INVALID_PARAMETER);
    }
    if (!r->start(total, true))
        return failWith(r->failure);
    if (firstLength)
        r->pending.assign(first, firstLength);
    // Run until the head is out and libcurl asks for body bytes (or the server
    // answered already).
    if (!r->drive([&] { return r->headDone || (r->pending.empty() && (r->sendPaused || r->given >= r->total)); },
                  r->currentTimeouts().send))
        return failWith(r->failure);
    if (!r->settle(r->headDone))
        return failWith(r->failure);
    return TRUE;
}

// Hands one piece of the body to libcurl and returns once it has been taken, so the caller may
// reuse its buffer. It is all or nothing: on failure the count stays 0 and the request is over.
BOOL WINAPI InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                              LPDWORD lpdwNumberOfBytesWritten) {
    if (!lpdwNumberOfBytesWritten)
        return failWith(ERROR_INVALID_PARAMETER);
    *lpdwNumberOfBytesWritten = 0;
    auto r = lookupInternet<RequestObject>(hFile, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    if (r->state == RequestObject::State::Failed)
        return failWith(r->failure);
    if (r->state != RequestObject::State::Sending)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (dwNumberOfBytesToWrite && !lpBuffer)
        return failWith(ERROR_INVALID_PARAMETER);
    // More than was announced is refused before anything is sent, and the request stays usable:
    // with total 100 and 60 given, 41 bytes fail and 40 pass. The sum is 64-bit, so it cannot
    // wrap.
    if (r->given + r->pending.size() + dwNumberOfBytesToWrite > r->total)
        return failWith(ERROR_INVALID_PARAMETER);
    if (dwNumberOfBytesToWrite == 0)
        return TRUE;
    r->pending.assign(static_cast<const char*>(lpBuffer), dwNumberOfBytesToWrite);
    r->pendingPos = 0;
    if (!r->sendPending())
        return failWith(r->failure);
    *lpdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
    return TRUE;
}

// Closes the body and waits for the reply's head. awaitHead() fails the request if fewer bytes
// were written than announced.
BOOL WINAPI HttpEndRequestA(HINTERNET hRequest, LPINTERNET_BUFFERSA, DWORD, DWORD_PTR) {
    auto r = lookupInternet<RequestObject>(hRequest, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    if (r->state == RequestObject::State::Failed)
        return failWith(r->failure);
    if (r->state != RequestObject::State::Sending)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!r->awaitHead())
        return failWith(r->failure);
    return TRUE;
}

BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                             LPDWORD lpdwNumberOfBytesRead) {
    if (!lpdwNumberOfBytesRead)
        return failWith(ERROR_INVALID_PARAMETER);
    *lpdwNumberOfBytesRead = 0;
    if (dwNumberOfBytesToRead && !lpBuffer)
        return failWith(ERROR_INVALID_PARAMETER);
    auto r = lookupInternet<RequestObject>(hFile, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    if (r->state == RequestObject::State::Failed)
        return failWith(r->failure);
    // TRUE with a count of 0 is how the caller learns that the reply is complete, and it may ask
    // again as often as it likes.
    if (r->state == RequestObject::State::Done)
        return TRUE;
    if (r->state != RequestObject::State::Body)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    DWORD got = 0;
    BOOL ok = r->read(static_cast<char*>(lpBuffer), dwNumberOfBytesToRead, got);
    *lpdwNumberOfBytesRead = got;
    return ok;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                           LPDWORD lpdwIndex) {
    if (!lpdwBufferLength)
        return failWith(ERROR_INVALID_PARAMETER);
    auto r = lookupInternet<RequestObject>(hRequest, Type::Request);
    if (!r)
        return failWith(ERROR_INVALID_HANDLE);
    // This tests the head and not the state, so status and headers can still be read after the
    // body is done or has failed.
    if (!r->headDone)
        return failWith(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The low 16 bits name the item and the bits above them are modifiers, of which the number
    // flag is the one used here.
    DWORD level = dwInfoLevel & 0xFFFFu;
    bool number = (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    std::string text;
    // Finds one header by name, counting repeated ones. With two of the same name, index 0 gives
    // the first and becomes 1, index 1 gives the second and becomes 2, and index 2 finds nothing,
    // which ends the caller's loop. Without an index the first is taken.
    auto header = [&](const char* name) -> bool {
        DWORD want = lpdwIndex ? *lpdwIndex : 0, seen = 0;
        for (auto& h : r->replyHeaders) {
            if (!sameName(h.name, name))
                continue;
            if (seen++ == want) {
                text = h.value;
                if (lpdwIndex)
                    ++*lpdwIndex;
                return true;
            }
        }
        return false;
    };
    switch (level) {
    case HTTP_QUERY_STATUS_CODE:
        text = std::to_string(r->status);
        break;
    case HTTP_QUERY_STATUS_TEXT:
        text = r->statusText;
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
        if (!header("Content-Length"))
            return failWith(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    case HTTP_QUERY_CONTENT_TYPE:
        if (!header("Content-Type"))
            return failWith(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        // The head is put together again from its parsed parts, in the order received. The version
        // is written as HTTP/1.1 whatever the server used, and the lines end in CR LF with an
        // empty line last.
        text = "HTTP/1.1 " + std::to_string(r->status) + " " + r->statusText + "\r\n";
        for (auto& h : r->replyHeaders)
            text += h.name + ": " + h.value + "\r\n";
        text += "\r\n";
        break;
    case HTTP_QUERY_CUSTOM: {
        if (!lpBuffer)
            return failWith(ERROR_INVALID_PARAMETER);
        // The header's name comes in the buffer itself.
        std::string name(static_cast<const char*>(lpBuffer), strnlen(static_cast<const char*>(lpBuffer), *lpdwBufferLength));
        if (!header(name.c_str()))
            return failWith(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    }
    default:
        return failWith(ERROR_INTERNET_INVALID_OPTION);
    }
    if (number) {
        if (*lpdwBufferLength < sizeof(DWORD) || !lpBuffer) {
            *lpdwBufferLength = sizeof(DWORD);
            return failWith(ERROR_INSUFFICIENT_BUFFER);
        }
        char* end = nullptr;
        unsigned long v = std::strtoul(text.c_str(), &end, 10);
        // The whole text must be a number: "1234" passes, while an empty value or "12abc" is
        // refused.
        if (text.empty() || *end)
            return failWith(ERROR_HTTP_INVALID_HEADER);
        DWORD d = static_cast<DWORD>(v);
        std::memcpy(lpBuffer, &d, sizeof d);
        *lpdwBufferLength = sizeof d;
        return TRUE;
    }
    return copyText(text, lpBuffer, lpdwBufferLength);
}

BOOL WINAPI InternetQueryOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, LPDWORD lpdwBufferLength) {
    if (!lpdwBufferLength)
        return failWith(ERROR_INVALID_PARAMETER);
    // A copy is taken under the lock, so the pointer from find() aims at this local and can be
    // used after the lock is released.
    Timeouts t;
    if (hInternet) {
        auto o = lookupAny(hInternet);
        if (!o)
            return failWith(ERROR_INVALID_HANDLE);
        std::lock_guard lock(o->mutex);
        t = o->timeouts;
    } else {
        std::lock_guard lock(defaultsMutex());
        t = processDefaults();
    }
    DWORD* v = t.find(dwOption);
    if (!v)
        return failWith(ERROR_INTERNET_INVALID_OPTION);
    if (!lpBuffer || *lpdwBufferLength < sizeof(DWORD)) {
        *lpdwBufferLength = sizeof(DWORD);
        return failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(lpBuffer, v, sizeof(DWORD));
    *lpdwBufferLength = sizeof(DWORD);
    return TRUE;
}

BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
    // The CA file belongs to the session and is copied at InternetConnectA, so it must be set
    // before connecting. A null buffer clears it, and the user's setting then applies again.
    if (dwOption == INTERNET_OPTION_LH_CA_FILE) {
        auto s = lookupInternet<SessionObject>(hInternet, Type::Session);
        if (!s)
            return failWith(lookupAny(hInternet) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
        const char* text = static_cast<const char*>(lpBuffer);
        std::string path = text ? std::string(text, strnlen(text, dwBufferLength)) : std::string();
        std::lock_guard lock(s->mutex);
        s->caFile = path;
        return TRUE;
    }
    // Trying the option on a temporary first proves that find() knows it, so the two writes below
    // can use its result without a null check.
    if (!Timeouts{}.find(dwOption))
        return failWith(ERROR_INTERNET_INVALID_OPTION);
    if (!lpBuffer || dwBufferLength != sizeof(DWORD))
        return failWith(ERROR_INTERNET_BAD_OPTION_LENGTH);
    DWORD value;
    std::memcpy(&value, lpBuffer, sizeof value);
    // Without a handle the process defaults change, which reaches sessions opened later; with one,
    // just that object changes and not the children it already has.
    if (hInternet) {
        auto o = lookupAny(hInternet);
        if (!o)
            return failWith(ERROR_INVALID_HANDLE);
        std::lock_guard lock(o->mutex);
        *o->timeouts.find(dwOption) = value;
    } else {
        std::lock_guard lock(defaultsMutex());
        *processDefaults().find(dwOption) = value;
    }
    return TRUE;
}

// Closes any of the three kinds together with everything beneath it. A transfer running on another
// thread is told to stop but is not waited for.
BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
    if (!lookupAny(hInternet))
        return failWith(ERROR_INVALID_HANDLE);
    closeTree(hInternet);
    return TRUE;
}

}  // extern "C"
