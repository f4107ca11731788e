// What the account holds: photos, albums, space, member data and the clock.
#include "Client_p.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

using namespace nvapi;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Treats a null pointer and a zero-length text alike, so an id or name can be tested in one step
// before it goes into a request.
bool empty(const char* text) { return !text || !*text; }

// Formats, records when asked, and sends one request of a connected session.
struct Query {
    // The Client is shared by every call, and so is its line reader. The entry points therefore
    // hold the lock from before the Query is built until the last reply line is read.
    Client& c = Client::Instance();
    Request request;
    // Has to be tested before First or Next: when it is set there is no open request whose reply
    // could be read.
    int error = NV_OK;

    // The values must come in the order the request's template expects, session string first. A
    // false `record` keeps the path out of the text that NvGetURL later hands back.
    Query(NvSession* s, Req index, std::initializer_list<std::string_view> values, bool record = true) {
        auto text = FormatRequestPath(static_cast<int>(index), values);
        // Values that do not match the template, or that make the path longer than
        // kPathBufferSize, end here, before anything is recorded or sent.
        if (!text) {
            error = NV_ERR_REQUEST;
            return;
        }
        // Recording comes before sending, so the path of a request that then fails can still be
        // fetched.
        if (record)
            c.Record(text->path);
        request.handle = c.Send(s->connection, *text);
        if (!request)
            error = NV_ERR_REQUEST;
    }
    // Begins the reply of this request. Next has no handle of its own and only continues the reply
    // the shared reader has begun, so First must come before it.
    std::optional<Fields> First(Grammar g, int most, int least) { return ParseLine(c.FirstLine(request.handle), g, most, least); }
    std::optional<Fields> Next(Grammar g, int most, int least) { return ParseLine(c.reader.Next(), g, most, least); }
};

// 0 for status 0, `onOne` for status 1, -1 for anything else.
int statusResult(const std::optional<Fields>& f, int onOne) {
    if (!f)
        return NV_ERR_REPLY;
    // A status without digits is an empty optional, which equals neither 0 nor 1 and so ends as
    // NV_ERR_REPLY. Callers that do not tell status 1 apart pass NV_ERR_REPLY as `onOne`.
    auto status = f->Status();
    return status == 0 ? NV_OK : status == 1 ? onOne : NV_ERR_REPLY;
}

// True only for a line that parsed and whose status is the number 0; an empty status compares
// unequal to 0.
bool ok(const std::optional<Fields>& f) { return f && f->Status() == 0; }

// Expects the 11 fields of a photo line: status, id, size, width, height, five texts with the name
// last among them, and two time stamps. Both callers ask the parser for exactly 11.
void fillPhoto(NvPhoto* p, const Fields& f, bool withId, bool kilobytes) {
    // NvPhotoGetInfo passes false, so the id the caller asked with stays in the record untouched.
    if (withId)
        CopyField(p->imageId, sizeof p->imageId, f[1]);
    // Widened to 64 bits before the multiplication. A size of 3,000,000 becomes 3,072,000,000
    // bytes, which would overflow an int; the clamp below then stores 2,147,483,647.
    long long size = LeadingNumber(f[2]);
    if (kilobytes)
        size *= 1024;
    p->size = static_cast<int32_t>(std::clamp<long long>(size, INT_MIN, INT_MAX));
    p->width = LeadingNumber(f[3]);
    p->height = LeadingNumber(f[4]);
    CopyField(p->keyword, sizeof p->keyword, f[5]);
    CopyField(p->caption, sizeof p->caption, f[6]);
    CopyField(p->description, sizeof p->description, f[7]);
    CopyField(p->name, sizeof p->name, f[8]);
    // A stamp that is not 21 characters long leaves the time already in the record, so a reused
    // record can keep an earlier value.
    ParseServerTimestamp(f[9], &p->firstTime);
    ParseServerTimestamp(f[10], &p->secondTime);
}

// Reads up to `n` photo lines into `photos`: n, or -1 at a missing or short line.
int readPhotoLines(Query& q, NvPhoto* photos, int n, bool kilobytes) {
    for (int i = 0; i < n; ++i) {
        auto f = q.Next(Grammar::Counted, 11, 11);
        // Photos filled before the bad line stay written in the caller's array although the call
        // reports an error.
        if (!f)
            return NV_ERR_REPLY;
        fillPhoto(&photos[i], *f, true, kilobytes);
    }
    return n;
}

// The photo count: a header line, then a line whose field 1 is the count.
std::optional<int> photoCount(Query& q) {
    // The first line carries a status alone. It has to be read even though it holds no count,
    // because the count is on the line after it.
    if (!ok(q.First(Grammar::Counted, 1, 1)))
        return std::nullopt;
    auto f = q.Next(Grammar::Counted, 3, 3);
    if (!ok(f))
        return std::nullopt;
    // The reader is left just behind the count line, which is where NvGetPhotoList goes on with
    // the photo lines.
    return LeadingNumber((*f)[1]);
}

}  // namespace

extern "C" {

int NvGetPhotoCount(NvSession* s) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s))
        return NV_ERR_ARGUMENT;
    // The lock is already held here and stays held until return, which covers both the sending and
    // the reading of the reply.
    Query q(s, Req::PhotoCount, {s->session});
    if (q.error)
        return q.error;
    return photoCount(q).value_or(NV_ERR_REPLY);
}

int NvGetPhotoList(NvSession* s, NvPhoto* photos, int capacity) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !photos || capacity <= 0)
        return NV_ERR_ARGUMENT;
    Query q(s, Req::PhotoList, {s->session});
    if (q.error)
        return q.error;
    auto count = photoCount(q);
    if (!count)
        return NV_ERR_REPLY;
    // The clamp keeps writes inside the array and turns a negative count into 0. With 250 photos
    // reported and a capacity of 100, the first 100 are read and 100 is returned. Sizes in this
    // list are multiplied by 1024.
    return readPhotoLines(q, photos, std::clamp(*count, 0, capacity), true);
}

int NvPhotoGetInfo(NvSession* s, NvPhoto* photo) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !photo || empty(photo->imageId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::PhotoGetInfo, {s->session, photo->imageId});
    if (q.error)
        return q.error;
    auto f = q.First(Grammar::Counted, 11, 11);
    if (!ok(f))
        return NV_ERR_REPLY;
    // Reached only with status 0, so a refused or unreadable reply leaves the caller's record as
    // it was.
    fillPhoto(photo, *f, false, true);
    return NV_OK;
}

int NvPhotoSetInfo(NvSession* s, NvPhoto* photo) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !photo || empty(photo->imageId))
        return NV_ERR_ARGUMENT;
    // The texts go in as description, caption, keyword, which is not the order in which fillPhoto
    // reads them from a reply. Swapping them here would still format but store them under the
    // wrong names.
    Query q(s, Req::PhotoSetInfo, {s->session, photo->imageId, photo->description, photo->caption, photo->keyword});
    if (q.error)
        return q.error;
    // Status 1 is reported as a refusal, unlike in the album edits, where it counts as a reply
    // error.
    return statusResult(q.First(Grammar::Delimited, 3, 1), NV_ERR_REFUSED);
}

int NvPhotoDelete(NvSession* s, const char* imageId) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(imageId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::PhotoDelete, {s->session, imageId});
    if (q.error)
        return q.error;
    return statusResult(q.First(Grammar::Delimited, 3, 1), NV_ERR_REFUSED);
}

int NvGetSpaceLeft(NvSession* s) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::GetUserInfo, {s->session});
    if (q.error)
        return q.error;
    // One byte more than is read. This reply is taken as a raw body and split in place, without
    // the line reader.
    char body[513];
    std::size_t n = q.c.ReadBody(q.request.handle, body, 512);
    // Must precede the next statement, which writes at n - 1 and would land before the buffer for
    // an empty body.
    if (n == 0)
        return NV_ERR_REPLY;
    body[n - 1] = '\0';  // the reply's last byte is its line end
    auto f = SplitReplyFields(body, 3, 1);
    if (!f)
        return NV_ERR_REPLY;
    auto status = f->Status();
    // Status 0 without a second field is not a success: it falls through to the return below and
    // gives NV_ERR_REPLY.
    if (status == 0 && (*f)[1])
        return LeadingNumber((*f)[1]);
    return status == 4 ? NV_ERR_REFUSED : NV_ERR_REPLY;
}

int NvGetAlbumCount(NvSession* s) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumCount, {s->session});
    if (q.error)
        return q.error;
    auto f = q.First(Grammar::Counted, 2, 2);
    // Here the status and the count share one line, while the account's photo count needs two.
    return ok(f) ? LeadingNumber((*f)[1]) : NV_ERR_REPLY;
}

int NvGetAlbumList(NvSession* s, NvAlbum* albums, int capacity) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !albums || capacity <= 0)
        return NV_ERR_ARGUMENT;
    // The album count request serves for the list as well: its reply has one line per album after
    // the count line, which NvGetAlbumCount leaves unread.
    Query q(s, Req::AlbumCount, {s->session});
    if (q.error)
        return q.error;
    auto head = q.First(Grammar::Counted, 2, 2);
    if (!ok(head))
        return NV_ERR_REPLY;
    // Limits the loop to the caller's array; a count of 12 with a capacity of 5 reads five lines
    // and returns 5.
    const int n = std::clamp(LeadingNumber((*head)[1]), 0, capacity);
    for (int i = 0; i < n; ++i) {
        auto f = q.Next(Grammar::Counted, 4, 4);
        if (!f)
            return NV_ERR_REPLY;
        // The fields point into the line buffer, so they are copied before the next pass reads
        // another line over them.
        CopyField(albums[i].albumId, sizeof albums[i].albumId, (*f)[1]);
        CopyField(albums[i].name, sizeof albums[i].name, (*f)[2]);
        CopyField(albums[i].description, sizeof albums[i].description, (*f)[3]);
    }
    return n;
}

int NvAlbumNew(NvSession* s, NvAlbum* album) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !album || empty(album->name))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumNew, {s->session, album->name, album->description});
    if (q.error)
        return q.error;
    auto f = q.First(Grammar::Counted, 3, 3);
    if (!ok(f))
        return NV_ERR_REPLY;
    // The id the service gave the new album is written back, so the same record can go straight to
    // NvAlbumGetInfo or NvAlbumSetInfo.
    CopyField(album->albumId, sizeof album->albumId, (*f)[1]);
    return NV_OK;
}

int NvAlbumGetInfo(NvSession* s, NvAlbum* album) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !album || empty(album->albumId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumGetInfo, {s->session, album->albumId});
    if (q.error)
        return q.error;
    auto f = q.First(Grammar::Counted, 4, 4);
    if (!ok(f))
        return NV_ERR_REPLY;
    // The fields are laid out as in the lines of NvGetAlbumList, with the id at 1. It is skipped
    // because the caller supplied it.
    CopyField(album->name, sizeof album->name, (*f)[2]);
    CopyField(album->description, sizeof album->description, (*f)[3]);
    return NV_OK;
}

int NvAlbumSetInfo(NvSession* s, NvAlbum* album) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || !album || empty(album->albumId))
        return NV_ERR_ARGUMENT;
    // Name and description are both sent on each call, so a caller who changes one must fill in
    // the other too, for instance through NvAlbumGetInfo.
    Query q(s, Req::AlbumSetInfo, {s->session, album->albumId, album->name, album->description});
    if (q.error)
        return q.error;
    return statusResult(q.First(Grammar::Counted, 1, 1), NV_ERR_REPLY);
}

int NvAlbumDelete(NvSession* s, const char* albumId) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(albumId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumDelete, {s->session, albumId});
    if (q.error)
        return q.error;
    return statusResult(q.First(Grammar::Delimited, 1, 1), NV_ERR_REPLY);
}

int NvAlbumAddPhoto(NvSession* s, const char* albumId, const char* imageId) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(albumId) || empty(imageId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumAddPhoto, {s->session, albumId, imageId});
    if (q.error)
        return q.error;
    return statusResult(q.First(Grammar::Delimited, 1, 1), NV_ERR_REPLY);
}

int NvAlbumRemovePhoto(NvSession* s, const char* albumId, const char* imageId) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(albumId) || empty(imageId))
        return NV_ERR_ARGUMENT;
    // The password travels in the form body; the path is not recorded.
    Query q(s, Req::AlbumRemovePhoto, {s->session, albumId, imageId, s->password}, false);
    if (q.error)
        return q.error;
    return statusResult(q.First(Grammar::Counted, 1, 1), NV_ERR_REPLY);
}

int NvAlbumGetPhotoCount(NvSession* s, const char* albumId) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(albumId))
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumPhotoCount, {s->session, albumId});
    if (q.error)
        return q.error;
    auto f = q.First(Grammar::Counted, 2, 2);
    return ok(f) ? LeadingNumber((*f)[1]) : NV_ERR_REPLY;
}

int NvAlbumGetPhotoList(NvSession* s, const char* albumId, NvPhoto* photos, int capacity) {
    Lock lock(Client::Instance().lock);
    if (!IsConnected(s) || empty(albumId) || !photos || capacity <= 0)
        return NV_ERR_ARGUMENT;
    Query q(s, Req::AlbumPhotoList, {s->session, albumId});
    if (q.error)
        return q.error;
    auto head = q.First(Grammar::Counted, 3, 3);
    if (!ok(head))
        return NV_ERR_REPLY;
    // The header line of this list holds both status and count, and the sizes in it are stored as
    // they come, without the factor 1024 used for the account's list.
    return readPhotoLines(q, photos, std::clamp(LeadingNumber((*head)[1]), 0, capacity), false);
}

int NvGetMemberInfo(NvSession* s, NvMemberInfo* info) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    // Asks only for a session string, not for a live connection; a missing connection is made
    // below.
    if (!s || !info || !s->session[0])
        return NV_ERR_ARGUMENT;
    c.settings = Settings::Read();
    HINTERNET internet = c.OpenInternet("NvApi20");
    if (!internet)
        return NV_ERR_REQUEST;
    // A live connection is reused, and the internet handle just opened is then only closed again
    // at the end.
    if (!c.handles.Get(s->connection)) {
        HINTERNET connection = c.Connect(internet, s->server);
        if (!connection) {
            InternetCloseHandle(internet);
            return NV_ERR_NO_SERVER;
        }
        // The new connection keeps the session it was made through alive.
        c.StoreConnection(s, connection, c.settings.secure, internet);
        RaiseSendTimeouts(connection);
        // The handle now belongs to the stored connection. Clearing the local copy keeps the close
        // at the end from cutting that connection off.
        internet = nullptr;
    }
    int result = NV_ERR_REPLY;
    {
        // The inner block ends the Query before the internet handle is closed below.
        Query q(s, Req::MemberInfo, {s->session});
        if (q.error) {
            result = q.error;
        } else if (ok(q.First(Grammar::Counted, 1, 1))) {
            auto value = q.Next(Grammar::Counted, 2, 2);
            if (ok(value)) {
                // The reply has three lines: a status, a status with one number, and 17 fields.
                // Nothing is written to `info` until all three have passed, so a failure leaves it
                // unchanged.
                auto texts = q.Next(Grammar::Counted, 17, 17);
                if (ok(texts)) {
                    info->value = LeadingNumber((*value)[1]);
                    // Of the 17 fields, 0 is the status, 1 to 14 are the texts and 15 and 16 the
                    // two numbers.
                    for (int i = 0; i < 14; ++i)
                        CopyField(info->texts[i], sizeof info->texts[i], (*texts)[i + 1]);
                    info->numbers[0] = LeadingNumber((*texts)[15]);
                    info->numbers[1] = LeadingNumber((*texts)[16]);
                    result = NV_OK;
                }
            }
        }
    }
    if (internet)
        InternetCloseHandle(internet);
    return result;
}

int NvGetSysTime(NvSession* s, char* buffer, int size) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    // Besides the session string this wants a live connection handle and room for at least 30
    // bytes.
    if (!s || !s->session[0] || !c.handles.Get(s->connection) || !buffer || size < 30)
        return NV_ERR_ARGUMENT;
    Query q(s, Req::SystemTime, {s->session}, false);
    if (q.error)
        return q.error;
    // One byte is held back for the terminator: a buffer of 30 takes at most 29 bytes of reply.
    std::size_t n = c.ReadBody(q.request.handle, buffer, static_cast<std::size_t>(size) - 1);
    // Terminated before the empty check, so the caller finds an empty text when NV_ERR_NO_ANSWER
    // is returned.
    buffer[n] = '\0';
    if (n == 0)
        return NV_ERR_NO_ANSWER;
    TrimLineEnd(buffer);
    return NV_OK;
}

}  // extern "C"
