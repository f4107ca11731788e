// The kiosk interface (orders a print kiosk fulfils) and the web host's site
// list: requests without a login, each on a side session of its own.
#include "Client_p.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace nvapi;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Room per announced order in the joined list, separator included. It bounds the total, not a
// single id: two orders get 520 bytes together.
constexpr std::size_t kOrderIdSize = 260;
// More orders than a kiosk could hold in a day: a reply claiming more is cut here.
constexpr int kMaxKioskOrders = 10000;

// One kiosk request: side session, request, first line's status. Closes
// both when it leaves scope.
struct KioskCall {
    // The lock must be held before a KioskCall is made and until it is gone, since it replaces the
    // shared settings and uses the shared reader.
    Client& c = Client::Instance();
    NvSession side{};
    Request request;
    // Points into the reader's buffer, so take what you need before calling reader.Next().
    std::optional<Fields> head;
    int error = NV_OK;

    KioskCall(Req index, std::initializer_list<std::string_view> values) {
        c.settings = Settings::Read();
        // An early return still leaves a complete object, so the destructor runs. It finds zero
        // ids in `side` and closes nothing.
        if (!OpenSideSession(&side, c.settings.kioskHost.c_str())) {
            error = NV_ERR_ARGUMENT;
            return;
        }
        // When the path cannot be built the request stays null, and the check below reports it
        // like a failed send.
        auto text = FormatRequestPath(static_cast<int>(index), values);
        if (text)
            request.handle = c.Send(side.connection, *text);
        if (!request) {
            error = NV_ERR_REQUEST;
            return;
        }
        // One field is enough, so a refusal that carries nothing but its status is still
        // recognised.
        head = ParseLine(c.FirstLine(request.handle), Grammar::Delimited, 3, 1);
        if (!head) {
            error = NV_ERR_REPLY;
            return;
        }
        auto status = head->Status();
        // An unreadable status equals neither 0 nor 1 and ends up as a reply error.
        error = status == 0 ? NV_OK : status == 1 ? NV_ERR_REFUSED : NV_ERR_REPLY;
    }
    ~KioskCall() {
        // Members are destroyed after this body, so without the explicit call the request would
        // outlive its connection.
        request.Close();
        c.CloseSession(&side);
    }
    // Valid only when `error` is NV_OK, as `head` must be set. "count:12" gives 12, a missing
    // field or a negative number 0, and 50000 is cut to 10000.
    int Count() const { return std::clamp(LeadingNumber(TextAfterColon((*head)[1])), 0, kMaxKioskOrders); }
};

}  // namespace

// Uses c.settings as they stand, so the caller reads them first.
bool nvapi::OpenSideSession(NvSession* side, const char* host) {
    if (!side || !host || !*host)
        return false;
    Client& c = Client::Instance();
    std::memset(side, 0, sizeof *side);
    HINTERNET internet = c.OpenInternet("BrxINet");
    if (!internet)
        return false;
    HINTERNET connection = c.Connect(internet, host);
    if (!connection) {
        // The session is not in the table yet, so CloseSession could not reach it.
        InternetCloseHandle(internet);
        return false;
    }
    // The two handles get separate slots with no owner link, and CloseSession closes each by its
    // own id.
    side->internet = c.handles.Add(internet, c.settings.secure);
    c.StoreConnection(side, connection, c.settings.secure);
    return true;
}

extern "C" {

// Returns the ids joined by ";", such as "A1;B2", in a block that passes to the caller. With no
// orders the result is NV_OK and `orders` is left unset, so check `count` first.
int NvKioskGetOrder(const char* kioskId, const char* code, int* count, HGLOBAL* orders) {
    Lock lock(Client::Instance().lock);
    if (!kioskId || !code || !count || !orders)
        return NV_ERR_ARGUMENT;
    KioskCall k(Req::KioskGetOrder, {kioskId, code});
    if (k.error)
        return k.error;
    const int announced = k.Count();
    *count = announced;
    if (announced <= 0)
        return NV_OK;
    const std::size_t size = static_cast<std::size_t>(announced) * kOrderIdSize;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!block)
        return NV_ERR_REPLY;
    std::string list;
    int read = 0;
    // A reply that stops early shortens the list, and `count` is then lowered to the lines really
    // read.
    for (; read < announced; ++read) {
        auto f = ParseLine(k.c.reader.Next(), Grammar::Delimited, 2, 1);
        if (!f)
            break;
        if (read)
            list += ';';
        list += TextAfterColon((*f)[1]);
    }
    // Cuts the list to the block's size and always terminates it.
    CopyField(static_cast<char*>(GlobalLock(block)), size, list);
    GlobalUnlock(block);
    *orders = block;
    *count = read;
    return NV_OK;
}

int NvKioskGetOrderDetail(const char* kioskId, const char* code, const char* orderId, HGLOBAL* items, int* count) {
    Lock lock(Client::Instance().lock);
    if (!kioskId || !code || !orderId || !items || !count)
        return NV_ERR_ARGUMENT;
    KioskCall k(Req::KioskGetOrderDetail, {kioskId, code, orderId});
    if (k.error)
        return k.error;
    const int announced = k.Count();
    *count = announced;
    if (announced <= 0)
        return NV_OK;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<std::size_t>(announced) * sizeof(NvPhoto));
    if (!block)
        return NV_ERR_REPLY;
    auto* photos = static_cast<NvPhoto*>(GlobalLock(block));
    int read = 0;
    for (; read < announced; ++read) {
        // The raw line goes to ParseKioskItem, because a file name may contain the characters that
        // ParseLine splits at.
        const char* line = k.c.reader.Next();
        if (!line)
            break;
        KioskItem item = ParseKioskItem(line);
        CopyField(photos[read].name, sizeof photos[read].name, item.name);
        // NvPhoto's `size` carries the number of copies here.
        photos[read].size = item.copies;
        photos[read].width = item.width;
        photos[read].height = item.height;
    }
    GlobalUnlock(block);
    *items = block;
    *count = read;
    return NV_OK;
}

int NvKioskUpdateOrderStatus(const char* kioskId, const char* code, const char* orderId, const char* status) {
    Lock lock(Client::Instance().lock);
    if (!kioskId || !code || !orderId || !status)
        return NV_ERR_ARGUMENT;
    // The constructor does the whole exchange, so its error is the answer.
    KioskCall k(Req::KioskUpdateStatus, {kioskId, code, orderId, status});
    return k.error;
}

int NvKioskGetOrderStatus(const char* kioskId, const char* code, const char* orderId, char* statusText, int size) {
    Lock lock(Client::Instance().lock);
    if (!kioskId || !code || !orderId || !statusText || size < 1)
        return NV_ERR_ARGUMENT;
    KioskCall k(Req::KioskGetStatus, {kioskId, code, orderId});
    if (k.error)
        return k.error;
    const char* field = (*k.head)[1];
    // Unlike TextAfterColon, text without a colon gives an empty status: "status:Ready" yields
    // "Ready", but "Ready" alone yields "".
    const char* colon = field ? std::strchr(field, ':') : nullptr;
    CopyField(statusText, static_cast<std::size_t>(size), colon ? colon + 1 : "");
    return NV_OK;
}

// On success returns the number of sites the server announced, which may exceed `capacity`; no
// more than `capacity` entries are written.
int NvGetWebSite(NvSite* sites, int capacity) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    if (!sites || capacity < 0)
        return NV_ERR_REPLY;
    c.settings = Settings::Read();
    NvSession side{};
    if (!OpenSideSession(&side, c.settings.webHost.c_str()))
        return NV_ERR_REQUEST;
    int result = NV_ERR_REPLY;
    {
        // The inner block closes the request before CloseSession closes its connection.
        Request r(c.SendGet(side.connection, "/api/BrxwareSiteList.asp"));
        if (!r) {
            result = NV_ERR_REQUEST;
        } else if (auto head = ParseLine(c.FirstLine(r.handle), Grammar::Counted, 2, 2); head && head->Status() == 0) {
            result = LeadingNumber((*head)[1]);
            const int n = std::clamp(result, 0, capacity);
            for (int i = 0; i < n; ++i) {
                // The status counts as a field, so a line needs one value; a missing second one is
                // copied as an empty string.
                auto f = ParseLine(c.reader.Next(), Grammar::Counted, 3, 2);
                if (!f)
                    break;
                CopyField(sites[i].field1, sizeof sites[i].field1, (*f)[1]);
                CopyField(sites[i].field2, sizeof sites[i].field2, (*f)[2]);
            }
        }
    }
    c.CloseSession(&side);
    return result;
}

}  // extern "C"
