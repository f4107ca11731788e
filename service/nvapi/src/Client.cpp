/*
 * Turns stored settings into open connections and sends requests over them. Each open handle sits
 * in a table slot, and session records keep only its 32-bit id, so a closed handle is noticed on
 * lookup. The usual path is Settings::Read, OpenInternet, Connect, StoreConnection, Send, then
 * FirstLine or ReadBody. Settings must be read first, because OpenInternet and Connect use them.
 * One reply reader serves the whole client, so starting a new reply discards what was left of the
 * last. None of these methods takes the client's lock; the caller holds it.
 */
#include "Client_p.h"

#include "support/Paths.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace nvapi {

namespace {

constexpr char kSection[] = "NvApi";

std::string readSetting(const char* key) {
    char value[512] = "";
    // The per-user file overrides the product's defaults key by key.
    static const char kMissing[] = "\x01";
    GetPrivateProfileStringA(kSection, key, kMissing, value, sizeof value, GetIniFilePath());
    // The marker default tells a missing key from an empty one: "Port=" in the per-user file
    // yields "" and still hides the product's value.
    if (std::strcmp(value, kMissing) == 0)
        GetPrivateProfileStringA(kSection, key, "", value, sizeof value, GetSetFilePath());
    return value;
}

}  // namespace

Settings Settings::Read() {
    Settings s;
    s.endpoints[0] = readSetting("MainHost");
    s.endpoints[1] = readSetting("FallbackHost1");
    s.endpoints[2] = readSetting("FallbackHost2");
    s.kioskHost = readSetting("KioskHost");
    s.webHost = readSetting("WebHost");
    std::string scheme = readSetting("Scheme");
    // Just the word "http", in any letter case, turns TLS off. A missing or misspelt scheme stays
    // secure.
    s.secure = !(scheme.size() == 4 && strncasecmp(scheme.c_str(), "http", 4) == 0);
    int port = LeadingNumber(readSetting("Port").c_str());
    // Text, negative numbers and values such as 70000 all become 0, which Port() replaces with the
    // scheme's default.
    s.port = port > 0 && port < 65536 ? static_cast<INTERNET_PORT>(port) : 0;
    s.caFile = readSetting("CAFile");
    return s;
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]")
        return true;
    if (host.substr(0, 4) != "127.")
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// --- Handle table ------------------------------------------------------------

uint32_t HandleTable::Add(HINTERNET handle, bool secure, HINTERNET owned) {
    std::size_t i = 0;
    while (i < slots_.size() && slots_[i].handle)
        ++i;
    if (i == slots_.size()) {
        // The low half of an id holds the slot index plus one, so 0xFFFF slots is the limit and 0
        // is free to mean "not stored".
        if (slots_.size() >= 0xFFFF)
            return 0;
        slots_.emplace_back();
    }
    Slot& s = slots_[i];
    s.handle = handle;
    s.owned = owned;
    s.secure = secure;
    // Slot index 2 in generation 1 gives 0x00010003.
    return (uint32_t{s.generation} << 16) | static_cast<uint32_t>(i + 1);
}

// The pointer holds only until Add grows the vector.
const HandleTable::Slot* HandleTable::find(uint32_t id) const {
    std::size_t i = (id & 0xFFFF);
    if (i == 0 || i > slots_.size())
        return nullptr;
    const Slot& s = slots_[i - 1];
    return s.handle && s.generation == (id >> 16) ? &s : nullptr;
}

HINTERNET HandleTable::Get(uint32_t id) const {
    const Slot* s = find(id);
    return s ? s->handle : nullptr;
}

// An unknown id counts as secure, so doubt never leads to plain HTTP.
bool HandleTable::Secure(uint32_t id) const {
    const Slot* s = find(id);
    return !s || s->secure;
}

void HandleTable::Close(uint32_t id) {
    if (!find(id))
        return;
    Slot& s = slots_[(id & 0xFFFF) - 1];
    // The connection is closed before the internet session it was made through.
    InternetCloseHandle(s.handle);
    if (s.owned)
        InternetCloseHandle(s.owned);
    // A null handle marks the slot as free for Add. Once id 0x00010001 is closed, the same slot
    // hands out 0x00020001.
    s.handle = s.owned = nullptr;
    // A stale id never reaches the slot's next handle.
    s.generation = static_cast<uint16_t>(s.generation == 0xFFFF ? 1 : s.generation + 1);
}

// --- Client ------------------------------------------------------------------

Client& Client::Instance() {
    // Never destroyed: exports may run while other libraries unload.
    static auto* client = new Client;
    return *client;
}

HINTERNET Client::OpenInternet(const char* agent) {
    HINTERNET internet = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // If the CA file cannot be set, the session is given up instead of verifying servers against
    // another store.
    if (internet && !settings.caFile.empty() &&
        !InternetSetOptionA(internet, INTERNET_OPTION_LH_CA_FILE, settings.caFile.data(),
                            static_cast<DWORD>(settings.caFile.size()))) {
        InternetCloseHandle(internet);
        return nullptr;
    }
    return internet;
}

HINTERNET Client::Connect(HINTERNET internet, const char* host) {
    if (!internet || !host || !*host)
        return nullptr;
    if (!settings.secure && !IsLoopbackHost(host))
        return nullptr;
    return InternetConnectA(internet, host, settings.Port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
}

HINTERNET Client::Send(uint32_t connection, const RequestText& request) {
    HINTERNET c = handles.Get(connection);
    if (!c)
        return nullptr;
    // The secure flag comes from the table, as it was when the connection was added, so settings
    // read again later do not change an open connection.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (handles.Secure(connection) ? INTERNET_FLAG_SECURE : 0);
    const bool form = !request.body.empty();
    HINTERNET r = HttpOpenRequestA(c, form ? "POST" : "GET", request.path.c_str(), nullptr, nullptr, nullptr, flags, 0);
    if (!r)
        return nullptr;
    BOOL sent;
    if (form) {
        static const char kForm[] = "Content-Type: application/x-www-form-urlencoded\r\n";
        sent = HttpAddRequestHeadersA(r, kForm, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW) &&
               HttpSendRequestA(r, nullptr, 0, const_cast<char*>(request.body.data()),
                                static_cast<DWORD>(request.body.size()));
    } else {
        sent = HttpSendRequestA(r, nullptr, 0, nullptr, 0);
    }
    if (!sent) {
        InternetCloseHandle(r);
        return nullptr;
    }
    return r;
}

HINTERNET Client::SendGet(uint32_t connection, const std::string& path) {
    RequestText text;
    text.path = path;
    return Send(connection, text);
}

char* Client::FirstLine(HINTERNET request) {
    // The reader keeps this callback for later lines, so the request handle must stay open until
    // the last Next.
    return reader.Begin([request](char* buffer, std::size_t want, std::size_t* got) {
        DWORD n = 0;
        BOOL ok = InternetReadFile(request, buffer, static_cast<DWORD>(want), &n);
        *got = n;
        return ok != FALSE;
    });
}

std::size_t Client::ReadBody(HINTERNET request, char* buffer, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        DWORD n = 0;
        // A single read may return less than asked, hence the loop. A failed read ends the body
        // just as its real end does.
        if (!InternetReadFile(request, buffer + at, static_cast<DWORD>(size - at), &n) || n == 0)
            break;
        at += n;
    }
    return at;
}

void Client::Record(const std::string& path) { CopyField(lastPath_, sizeof lastPath_, path); }

void Client::TakeRecord(char* out, bool copy) {
    // Copies the whole buffer, so `out` needs kNvUrlBufferSize bytes. The record is cleared even
    // when nothing is copied.
    if (copy && out)
        std::memcpy(out, lastPath_, sizeof lastPath_);
    std::memset(lastPath_, 0, sizeof lastPath_);
}

void Client::StoreConnection(NvSession* session, HINTERNET connection, bool secure, HINTERNET owned) {
    // Sets the connection id alone; session->internet is left to the caller.
    session->connection = handles.Add(connection, secure, owned);
}

void Client::CloseSession(NvSession* session) {
    if (session->connection)
        handles.Close(session->connection);
    session->connection = 0;
    if (session->internet)
        handles.Close(session->internet);
    session->internet = 0;
}

// Checks local state without asking the server. A side session never passes, as its user and
// password are empty.
bool IsConnected(const NvSession* session) {
    return session && session->internet && Client::Instance().handles.Get(session->internet) && session->user[0] &&
           session->password[0];
}

void RaiseSendTimeouts(HINTERNET connection) {
    for (DWORD option : {DWORD{INTERNET_OPTION_SEND_TIMEOUT}, DWORD{INTERNET_OPTION_DATA_SEND_TIMEOUT}}) {
        DWORD value = 0, size = sizeof value;
        if (!InternetQueryOptionA(connection, option, &value, &size))
            continue;
        // 30000 becomes 120000, and a value too large to multiply is held at the maximum instead
        // of wrapping to a short timeout. Each call multiplies again, so call it once per
        // connection.
        DWORD raised = value > UINT32_MAX / 4 ? UINT32_MAX : value * 4;
        InternetSetOptionA(connection, option, &raised, sizeof raised);
    }
}

std::optional<Fields> ParseLine(char* line, Grammar grammar, int most, int least) {
    if (!line)
        return std::nullopt;
    // Both parsers write terminators into the line, so a line can be parsed only once and the
    // fields point into it.
    return grammar == Grammar::Delimited ? SplitReplyFields(line, most, least) : ParseCountedFields(line, most, least);
}

}  // namespace nvapi
