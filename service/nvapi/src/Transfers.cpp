// Photo upload as a multipart form, photo and file downloads, and the two
// follow-up requests of an upload.
#include "Client_p.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

using namespace nvapi;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Delimiter lines in the body put two more dashes before this text, and the last one also has two
// behind it. The request header names it bare, and the two must agree or the server cannot find
// the parts.
constexpr char kBoundary[] = "-------------741214A990710";
// Each write goes out before it returns, so pieces of 512 bytes spent more time
// in the calls than on the wire; 16 KiB keeps cancel and progress as frequent
// as a person notices.
constexpr DWORD kUploadPiece = 16384;
constexpr DWORD kPhotoPiece = 16384;
// Upper limit of one read in NvFileDownload, and so the most that can arrive between two cancel
// checks there.
constexpr DWORD kFilePiece = 512;
// Stands in as the progress total of a photo whose size is neither announced nor known from its
// record.
constexpr int kDefaultPhotoTotal = 102400;

// The progress callback takes int, while an upload may be up to 4,294,967,295 bytes long. A count
// of 3,000,000,000 is reported as 2,147,483,647 instead of turning negative.
int asInt(uint64_t n) { return static_cast<int>(std::min<uint64_t>(n, INT_MAX)); }

// The blank line ends the part's headers, and the final line break belongs to the next delimiter,
// so the value itself gains nothing. A null value sends an empty part.
std::string textPart(const char* name, const char* value) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           (value ? value : "") + "\r\n";
}

std::string fileHead(const std::string& fileName) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" +
           fileName + "\"\r\nContent-Type: image/jpeg\r\n\r\n";
}

// Starts with a line break because the file's bytes are sent without one, and the delimiter must
// begin a line of its own.
std::string closing() { return std::string("\r\n--") + kBoundary + "--\r\n"; }

// The name the service files the photo under: the record's, or the path's
// file name without folder and extension. Quotes and line ends would end the
// part header early, so they become "_".
std::string uploadName(const NvPhoto* photo, const char* path) {
    std::string name;
    if (photo->useName == 1) {
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        name.assign(photo->name, strnlen(photo->name, sizeof photo->name));
    } else {
        std::string p = path;
        std::size_t slash = p.find_last_of("\\/");
        // The folder goes first, so a dot in a folder name cannot be taken for the extension.
        // "C:\my.pics\beach.2.jpg" gives "beach.2": only the last dot and what follows it are cut.
        name = slash == std::string::npos ? p : p.substr(slash + 1);
        if (std::size_t dot = name.rfind('.'); dot != std::string::npos)
            name.erase(dot);
    }
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; }, '_');
    return name;
}

// Owns the handle and closes it on every way out. Close puts the invalid value back, so calling it
// early and again from the destructor is harmless.
struct File {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~File() { Close(); }
    void Close() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

// A download goes to a temporary file beside the target, which replaces the
// target only when the whole download arrived; otherwise nothing is left.
class DownloadFile {
public:
    // After a successful Commit there is no temporary name left, so this removes nothing; on any
    // earlier return it deletes the partial file.
    ~DownloadFile() { Discard(); }

    bool Open(const char* target) {
        target_ = target;
        std::size_t slash = target_.find_last_of("\\/");
        // The slash is kept, since "C:" alone would mean the current folder of that drive and not
        // its root. Sharing the target's folder also keeps both files on one volume, which the
        // move in Commit needs.
        std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
        char temp[MAX_PATH] = "";
        // With 0 as its number this call creates the file as well as naming it, so a failed open
        // below still has a file to delete.
        if (!GetTempFileNameA(folder.c_str(), "nvd", 0, temp))
            return false;
        temp_ = temp;
        file_.handle = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_.handle == INVALID_HANDLE_VALUE) {
            Discard();
            return false;
        }
        return true;
    }
    bool Write(const void* data, DWORD size) {
        DWORD written = 0;
        // An empty piece counts as written. That occurs when the first read of a photo holds just
        // the 12 marker bytes and nothing remains to be written after them. A short write counts
        // as a failure.
        return size == 0 || (WriteFile(file_.handle, data, size, &written, nullptr) && written == size);
    }
    bool Commit() {
        // The file was opened without sharing, so it has to be closed before it can be moved.
        file_.Close();
        if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        // Forgetting the name marks the file as delivered. When the move fails the name stays, and
        // Discard can still remove the file.
        temp_.clear();
        return true;
    }
    void Discard() {
        file_.Close();
        if (!temp_.empty())
            DeleteFileA(temp_.c_str());
        temp_.clear();
    }

private:
    std::string target_, temp_;
    File file_;
};

struct Callbacks {
    NvSession* session;
    NvCancelProc cancel;
    NvProgressProc progress;
    // Without a cancel callback a transfer is never cancelled. Both callbacks run on the calling
    // thread while the client lock is held, so a slow one holds up other threads that use the API.
    bool Cancelled() const { return cancel && cancel(session) != 0; }
    void Progress(uint64_t done, uint64_t total) const {
        if (progress)
            progress(session, asInt(done), asInt(total));
    }
};

// Common way out of both downloads once a request was tried: success commits the file, anything
// else discards it, and a failed commit turns success into NV_ERR_WRITE.
int finishDownload(DownloadFile& file, int result) {
    if (result == NV_OK && !file.Commit())
        result = NV_ERR_WRITE;
    if (result != NV_OK)
        file.Discard();
    return result;
}

// Streams the upload body; false on a failed write or a cancel.
struct UploadBody {
    HINTERNET request;
    const Callbacks& cb;
    uint64_t total;
    // Counts all body bytes, form texts and delimiters included, so it is measured against `total`
    // and not against the size of the photo.
    uint64_t written = 0;
    bool cancelled = false;

    bool Write(const void* data, DWORD size) {
        DWORD n = 0;
        // A partial write is a failure, because the next piece would then follow a gap in the
        // announced body.
        if (!InternetWriteFile(request, data, size, &n) || n != size)
            return false;
        written += n;
        return true;
    }
    bool Step() {
        // Kept apart from a failed write by its own flag, since both make sendUpload return false
        // but the caller gets a different code for each.
        if (cb.Cancelled()) {
            cancelled = true;
            return false;
        }
        cb.Progress(written, total);
        return true;
    }
};

// Sends text parts, file head, file bytes and closing delimiter in that order. NvPhotoUpload adds
// up the same four lengths for the announced total, so a piece added here must be added there as
// well.
bool sendUpload(UploadBody& body, const std::string& parts, const std::string& head, HANDLE file) {
    if (!body.Write(parts.data(), static_cast<DWORD>(parts.size())))
        return false;
    bool headSent = body.Write(head.data(), static_cast<DWORD>(head.size()));
    // Step runs even when the head was not sent, so a cancel at that moment is still reported as a
    // cancel and not as a reply error.
    if (!body.Step() || !headSent)
        return false;
    char piece[kUploadPiece];
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, sizeof piece, &got, nullptr))
            return false;
        // A successful read of zero bytes is the end of the file; a failed read has already
        // returned false.
        if (got == 0)
            break;
        if (!body.Write(piece, got) || !body.Step())
            return false;
    }
    std::string end = closing();
    return body.Write(end.data(), static_cast<DWORD>(end.size()));
}

}  // namespace

extern "C" {

// Opens the file, opens the request, announces the exact length, streams the body and reads the
// reply. Each stage depends on the one before, and every return after the file is opened closes it
// through File.
int NvPhotoUpload(NvSession* s, NvPhoto* photo, const char* path, NvCancelProc cancel, NvProgressProc progress) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    if (!IsConnected(s) || !photo || !path)
        return NV_ERR_ARGUMENT;
    const Callbacks cb{s, cancel, progress};
    const std::string fileName = uploadName(photo, path);
    cb.Progress(0, 0);
    File file;
    // Others may read the file meanwhile but not open it for writing, so its length stays what is
    // announced below.
    file.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE)
        return NV_ERR_ARGUMENT;

    // The texts travel in the form; the path carries placeholders.
    auto text = FormatRequestPath(static_cast<int>(Req::Upload), {s->session, "(null)", "(null)", "(null)"});
    if (!text)
        return NV_ERR_REPLY;
    c.Record(text->path);
    // The request is opened here and not through Client::Send because its body is streamed in
    // pieces instead of being one text.
    HINTERNET connection = c.handles.Get(s->connection);
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (c.handles.Secure(s->connection) ? INTERNET_FLAG_SECURE : 0);
    Request r(connection ? HttpOpenRequestA(connection, "POST", text->path.c_str(), nullptr, nullptr, nullptr, flags, 0)
                         : nullptr);
    if (!r)
        return NV_ERR_REPLY;

    // Built before the total is worked out, which needs their exact lengths.
    const std::string parts = textPart("caption", photo->caption) + textPart("keyword", photo->keyword) +
                              textPart("description", photo->description);
    const std::string head = fileHead(fileName);
    const std::string header = std::string("Content-Type: multipart/form-data, boundary=") + kBoundary;
    if (!HttpAddRequestHeadersA(r.handle, header.c_str(), static_cast<DWORD>(header.size()), HTTP_ADDREQ_FLAG_ADD_IF_NEW))
        return NV_ERR_REPLY;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0)
        return NV_ERR_REPLY;
    UploadBody body{r.handle, cb, static_cast<uint64_t>(size.QuadPart) + parts.size() + head.size() + closing().size()};
    // The announced length is a 32-bit field, so a body of 4 GiB or more is refused before
    // anything is sent rather than cut down by the cast.
    if (body.total > UINT32_MAX)
        return NV_ERR_ARGUMENT;
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    // Becomes the length the server is told to expect; the writes that follow must add up to it.
    buffers.dwBufferTotal = static_cast<DWORD>(body.total);
    // This only starts the request. The body goes out through InternetWriteFile, and
    // HttpEndRequestA completes it before a reply can be read.
    bool failed = !HttpSendRequestExA(r.handle, &buffers, nullptr, HSR_INITIATE, 0);
    // Setting `failed` too is what keeps both the body and the closing call from being sent.
    if (cb.Cancelled()) {
        body.cancelled = true;
        failed = true;
    }
    cb.Progress(0, body.total);
    if (!failed)
        failed = !sendUpload(body, parts, head, file.handle);

    int result = NV_ERR_REPLY;
    if (!failed && HttpEndRequestA(r.handle, nullptr, 0, 0)) {
        char reply[513];
        std::size_t n = c.ReadBody(r.handle, reply, 512);
        reply[n] = '\0';
        auto f = SplitReplyFields(reply, 4, 1);
        if (f && f->Status() == 0) {
            // The id is optional: a reply with fewer than four fields still counts as a success
            // and leaves the record's id as it was.
            if ((*f)[3])
                CopyField(photo->imageId, sizeof photo->imageId, (*f)[3]);
            result = NV_OK;
        }
    }
    // A failed or cancelled body is cut off by closing the request: the
    // server sees the connection end before the announced length.
    file.Close();
    r.Close();
    cb.Progress(body.written, body.total);
    // A cancel takes precedence over the NV_ERR_REPLY that `result` holds whenever the body was
    // not completed.
    return body.cancelled ? NV_ERR_CANCELLED : result;
}

int NvPhotoDownload(NvSession* s, NvPhoto* photo, const char* path, NvCancelProc cancel, NvProgressProc progress,
                    int type, const char*) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    if (!IsConnected(s) || !photo || !path || !*path)
        return NV_ERR_ARGUMENT;
    DownloadFile file;
    // Opened before the request is sent, so a target that cannot be written costs no traffic.
    if (!file.Open(path))
        return NV_ERR_ARGUMENT;
    const Callbacks cb{s, cancel, progress};
    cb.Progress(0, 0);
    // Any `type` other than 1, 2 or 3 asks for "o".
    const char* letter = type == 1 ? "l" : type == 2 ? "m" : type == 3 ? "s" : "o";
    auto text = FormatRequestPath(static_cast<int>(Req::PhotoDownload), {s->session, photo->imageId, letter});
    if (!text)
        return finishDownload(file, NV_ERR_REQUEST);
    c.Record(text->path);
    Request r(c.Send(s->connection, *text));
    if (!r)
        return finishDownload(file, NV_ERR_REQUEST);
    if (cb.Cancelled())
        return finishDownload(file, NV_ERR_CANCELLED);
    cb.Progress(0, 0);

    static thread_local unsigned char piece[kPhotoPiece];
    // The first piece is read apart from the loop because only the start of the reply can hold the
    // size marker.
    std::size_t got = c.ReadBody(r.handle, reinterpret_cast<char*>(piece), sizeof piece);
    uint64_t total = 0, count = 0;
    if (got > 0) {
        if (auto marked = ReadSizeMarker(piece, got)) {
            // The service's comment segment announces the size: keep the
            // start of image and drop the segment.
            total = *marked;
            // Bytes 0 and 1 are kept and bytes 2 to 11 dropped, so writing resumes at offset 12.
            if (!file.Write(piece, 2) || !file.Write(piece + kSizeMarkerLength, static_cast<DWORD>(got - kSizeMarkerLength)))
                return finishDownload(file, NV_ERR_WRITE);
            // Ten bytes were left out: a first read of 16,384 puts 16,374 in the file.
            count = got - 10;
        } else {
            // Without a marker the total is only an estimate for the progress callback. A recorded
            // size of 500 is below 1024 and gives 102,400, while 50,000 is used as it is.
            total = photo->size >= 1024 ? static_cast<uint64_t>(photo->size) : kDefaultPhotoTotal;
            if (!file.Write(piece, static_cast<DWORD>(got)))
                return finishDownload(file, NV_ERR_WRITE);
            count = got;
        }
    }
    for (;;) {
        DWORD n = 0;
        if (!InternetReadFile(r.handle, piece, sizeof piece, &n) || n == 0)
            break;
        if (!file.Write(piece, n))
            return finishDownload(file, NV_ERR_WRITE);
        // Asked after the piece is written; a cancel still discards the whole temporary file, so
        // the target keeps its old content.
        if (cb.Cancelled())
            return finishDownload(file, NV_ERR_CANCELLED);
        count += n;
        cb.Progress(count, total);
    }
    r.Close();
    return finishDownload(file, NV_OK);
}

int NvFileDownload(const char* address, const char* path, NvCancelProc cancel, NvProgressProc progress) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    if (!address || !*address || !path || !*path)
        return NV_ERR_ARGUMENT;
    std::string_view a = address;
    // Either scheme may be left out or written in any letter case. Only the prefix is removed, so
    // what remains begins with the host.
    for (std::string_view scheme : {"http://", "https://"})
        if (a.size() >= scheme.size() && strncasecmp(a.data(), scheme.data(), scheme.size()) == 0) {
            a.remove_prefix(scheme.size());
            break;
        }
    std::size_t slash = a.find('/');
    // There must be a host and a path: "host/a/b.jpg" splits into "host" and "/a/b.jpg", while
    // "host" alone and "/a.jpg" are refused.
    if (slash == std::string_view::npos || slash == 0)
        return NV_ERR_ARGUMENT;
    const std::string host(a.substr(0, slash));
    const std::string object(a.substr(slash));

    c.settings = Settings::Read();
    NvSession side{};
    if (!OpenSideSession(&side, host.c_str()))
        return NV_ERR_ARGUMENT;
    // Declared before the file and the request, so it is destroyed after them and the side session
    // outlives what uses it.
    struct SideCloser {
        NvSession* s;
        ~SideCloser() { Client::Instance().CloseSession(s); }
    } closer{&side};
    DownloadFile file;
    if (!file.Open(path))
        return NV_ERR_ARGUMENT;
    // The callbacks are given the temporary side session, which is gone once this call returns;
    // they must not keep the pointer.
    const Callbacks cb{&side, cancel, progress};
    cb.Progress(0, 0);
    Request r(c.SendGet(side.connection, object));
    if (!r)
        return finishDownload(file, NV_ERR_REQUEST);
    if (cb.Cancelled())
        return finishDownload(file, NV_ERR_CANCELLED);
    cb.Progress(0, 0);
    char piece[kFilePiece];
    uint64_t count = 0;
    for (;;) {
        DWORD n = 0;
        if (!InternetReadFile(r.handle, piece, sizeof piece, &n) || n == 0)
            break;
        if (!file.Write(piece, n))
            return finishDownload(file, NV_ERR_WRITE);
        if (cb.Cancelled())
            return finishDownload(file, NV_ERR_CANCELLED);
        count += n;
        // A total of 0 tells the callback that the size is unknown.
        cb.Progress(count, 0);
    }
    r.Close();
    return finishDownload(file, NV_OK);
}

// Identifies the account by user name and password instead of the session string. A null
// `pictureId` or `shareTo` is sent as an empty value, since the template needs all four.
int NvFinalizeUpload(NvSession* s, const char* pictureId, const char* shareTo) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    if (!IsConnected(s))
        return NV_ERR_ARGUMENT;
    // User name and password go in the form body; the path is not recorded.
    auto text = FormatRequestPath(static_cast<int>(Req::FinalizeUpload),
                                  {pictureId ? pictureId : "", shareTo ? shareTo : "", s->user, s->password});
    if (!text)
        return NV_ERR_REQUEST;
    Request r(c.Send(s->connection, *text));
    if (!r)
        return NV_ERR_REQUEST;
    auto f = ParseLine(c.FirstLine(r.handle), Grammar::Delimited, 3, 1);
    if (!f)
        return NV_ERR_REPLY;
    // 0 is success and 1 a refusal; any other status, or one without digits, is a reply error.
    auto status = f->Status();
    return status == 0 ? NV_OK : status == 1 ? NV_ERR_REFUSED : NV_ERR_REPLY;
}

int NvEmailUpload(NvSession* s, const char* start, const char* end) {
    Client& c = Client::Instance();
    Lock lock(c.lock);
    // Checks both stored handles and the session string, so a record with only the connection
    // NvGetMemberInfo made is turned away.
    if (!s || !c.handles.Get(s->internet) || !c.handles.Get(s->connection) || !s->session[0])
        return NV_ERR_ARGUMENT;
    // Both texts travel as hex behind a fixed prefix: "a" becomes "LHENC1.061". A null text is
    // treated as an empty one.
    const std::string from = EncodeHexText(start ? start : ""), to = EncodeHexText(end ? end : "");
    auto text = FormatRequestPath(static_cast<int>(Req::EmailUpload), {s->session, from, to});
    if (!text)
        return NV_ERR_REFUSED;
    Request r(c.Send(s->connection, *text));
    if (!r)
        return NV_ERR_REFUSED;
    auto f = ParseLine(c.FirstLine(r.handle), Grammar::Delimited, 3, 1);
    if (!f)
        return NV_ERR_REFUSED;
    auto status = f->Status();
    if (status == 0) {
        const char* issued = (*f)[1];
        // The reply brings a new session string that goes into later paths unencoded, so it gets
        // the same check as at login. When it fails, the old string stays in the record.
        if (!issued || !IsSafeSessionString(issued))
            return NV_ERR_REFUSED;
        CopyField(s->session, sizeof s->session, issued);
        return NV_OK;
    }
    return status == 1 || status == 2 ? NV_ERR_REFUSED : NV_OK;
}

}  // extern "C"
