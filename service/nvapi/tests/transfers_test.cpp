// Upload as a multipart form, the two downloads and the upload follow-ups.
#include "ServiceFixture.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using namespace nvtest;

// Sends photos to the loopback server as a multipart form, fetches photos and files back, and runs
// the calls that follow an upload. The helpers rebuild the expected request body and make
// repeatable test bytes, so bodies and files are compared byte for byte. The progress and cancel
// callbacks reach the running test's Progress through one global pointer, set in SetUp and cleared
// in TearDown. Cancelled transfers are checked on both sides: what the server received, and what
// is left in the test's folder.
const std::string kBoundary = "-------------741214A990710";

// One text field: delimiter, header, blank line, value, line end. The delimiter is two dashes and
// then the boundary, which itself begins with dashes, so the total number of dashes matters.
std::string textPart(const std::string& name, const std::string& value) {
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// The parts must come in this order, with the file last. The line end after the bytes belongs to
// the closing delimiter and not to the file, so it is there even when the file is empty.
std::string expectedBody(const NvPhoto& p, const std::string& fileName, const std::string& bytes) {
    return textPart("caption", p.caption) + textPart("keyword", p.keyword) + textPart("description", p.description) +
           "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + fileName +
           "\"\r\nContent-Type: image/jpeg\r\n\r\n" + bytes + "\r\n--" + kBoundary + "--\r\n";
}

// Makes the same bytes on each call, so a test can build them again for comparison, and a shorter
// result is the start of a longer one. The unsigned product wraps at 2^32, and the top byte is
// taken because the low bits of such a generator repeat quickly. From 7, the first step gives
// 3429651764, whose top byte is 0xCC.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    uint32_t x = 7;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

struct Progress {
    std::vector<std::pair<int, int>> calls;
    // At -1 the cancel callback never cancels and does not count its calls.
    int cancelAfter = -1;  // cancel at this call of the cancel callback
    int cancelCalls = 0;
};
// The callbacks receive only the session and numbers, with no pointer for the test's own data, so
// they find it here. It must be set before a transfer that uses them.
Progress* g_progress = nullptr;

void onProgress(NvSession*, int done, int total) { g_progress->calls.emplace_back(done, total); }
// Compares first and counts afterwards. With cancelAfter = 1 the first call sees 0 and goes on,
// the second sees 1 and cancels; with 0 the first call cancels.
int onCancel(NvSession*) { return g_progress->cancelAfter >= 0 && g_progress->cancelCalls++ >= g_progress->cancelAfter; }

class Transfers : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        s = Connected();
        folder = TempFolder("nvapi");
        // The test framework builds a new fixture for each test, so progress starts empty and the
        // pointer must be set anew each time.
        g_progress = &progress;
    }
    void TearDown() override {
        g_progress = nullptr;
        NvDisconnect(&s);
        ServiceTest::TearDown();
    }
    NvSession s{};
    std::string folder;
    Progress progress;
};

TEST_F(Transfers, UploadSendsTheFormByteForByte) {
    const std::string bytes = "\xFF\xD8" + pattern(1500) + "\xFF\xD9";
    WriteWinFile(folder + "IMG_0001.JPG", bytes);
    // The fields here have no lengths in front, and the id is the last of the four parts between
    // slashes.
    Reply("com.api2.Upload", "BRELVIXMESSAGE:0/a/b/img-42\r\n");
    NvPhoto photo{};
    std::strcpy(photo.caption, "At the beach");
    std::strcpy(photo.keyword, "sea,sand");
    std::strcpy(photo.description, "Two lines\r\nof text");
    ASSERT_EQ(NvPhotoUpload(&s, &photo, (folder + "IMG_0001.JPG").c_str(), nullptr, &onProgress), NV_OK);
    EXPECT_STREQ(photo.imageId, "img-42");

    auto up = RequestsTo("com.api2.Upload");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].method, "POST");
    // The query holds the literal text (null), percent-encoded, for all three texts. Their real
    // values travel in the form body.
    EXPECT_EQ(up[0].target, std::string("/servlet/com.api2.Upload?") + kSessionString +
                                "&keyword=%28null%29&caption=%28null%29&description=%28null%29");
    EXPECT_EQ(up[0].header("Content-Type").value_or(""), "multipart/form-data, boundary=" + kBoundary);
    // Without useName the part is named after the file, without its folder and extension:
    // IMG_0001.JPG becomes IMG_0001.
    const std::string body = expectedBody(photo, "IMG_0001", bytes);
    EXPECT_EQ(up[0].body, body);
    // The length is announced before the file is sent, so it must already count the part heads and
    // the closing delimiter.
    EXPECT_EQ(up[0].contentLength.value_or(0), body.size());

    // Progress runs from (0, 0) up to the whole announced body.
    ASSERT_GE(progress.calls.size(), 4u);
    EXPECT_EQ(progress.calls.front(), std::make_pair(0, 0));
    EXPECT_EQ(progress.calls[1], std::make_pair(0, static_cast<int>(body.size())));
    EXPECT_EQ(progress.calls.back(), std::make_pair(static_cast<int>(body.size()), static_cast<int>(body.size())));
    // Starts at 2 because the first two calls are checked by value above; from there the number
    // may stand still but not fall.
    for (std::size_t i = 2; i < progress.calls.size(); ++i)
        EXPECT_GE(progress.calls[i].first, progress.calls[i - 1].first);
    char url[kNvUrlBufferSize];
    NvGetURL(url, 1);
    EXPECT_EQ(url, up[0].target);
}

TEST_F(Transfers, UploadOfAnEmptyFileAndTheRecordsName) {
    WriteWinFile(folder + "empty.jpg", "");
    Reply("com.api2.Upload", "BRELVIXMESSAGE:0/a/b/img-1\r\n");
    NvPhoto photo{};
    std::strcpy(photo.name, "Holiday \"best\".jpg");
    // Takes the name from the record and not from the path. Here the extension is kept, and each
    // quote becomes an underscore.
    photo.useName = 1;
    ASSERT_EQ(NvPhotoUpload(&s, &photo, (folder + "empty.jpg").c_str(), nullptr, nullptr), NV_OK);
    auto up = RequestsTo("com.api2.Upload");
    // The file part head is followed directly by the closing; quotes in the
    // name cannot end the part header.
    EXPECT_EQ(up[0].body, expectedBody(photo, "Holiday _best_.jpg", ""));
    EXPECT_EQ(up[0].contentLength.value_or(0), up[0].body.size());

    NvPhoto missing{};
    EXPECT_EQ(NvPhotoUpload(&s, &missing, (folder + "nothing.jpg").c_str(), nullptr, nullptr), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvPhotoUpload(&s, nullptr, (folder + "empty.jpg").c_str(), nullptr, nullptr), NV_ERR_ARGUMENT);
    Reply("com.api2.Upload", "BRELVIXMESSAGE:3\r\n");
    // The file is readable this time, so the error comes from status 3 in the reply, and the id
    // stays empty.
    EXPECT_EQ(NvPhotoUpload(&s, &missing, (folder + "empty.jpg").c_str(), nullptr, nullptr), NV_ERR_REPLY);
    EXPECT_STREQ(missing.imageId, "");
}

TEST_F(Transfers, ACancelledUploadEndsTheConnectionShortOfTheAnnouncedLength) {
    WriteWinFile(folder + "big.jpg", pattern(64 * 1024));
    NvPhoto photo{};
    progress.cancelAfter = 1;  // after the headers, the first answer is "go on"
    EXPECT_EQ(NvPhotoUpload(&s, &photo, (folder + "big.jpg").c_str(), &onCancel, &onProgress), NV_ERR_CANCELLED);
    // Discovery, login and confirmation came first: the upload is request 3.
    ASSERT_TRUE(server.waitForRequests(4));
    // The index counts from 0. The body may be examined only once the connection has ended, as
    // bytes could still arrive until then.
    ASSERT_TRUE(server.waitForEnd(3));
    auto up = RequestsTo("com.api2.Upload");
    ASSERT_EQ(up.size(), 1u);
    // Ending the connection below the announced length is what tells the server that the upload is
    // incomplete.
    EXPECT_FALSE(up[0].bodyComplete);
    EXPECT_LT(up[0].body.size(), up[0].contentLength.value_or(0));
    // No padding: what arrived is the start of the real body.
    EXPECT_EQ(up[0].body, expectedBody(photo, "big", pattern(64 * 1024)).substr(0, up[0].body.size()));
    EXPECT_STREQ(photo.imageId, "");

    // The session is still usable afterwards.
    Reply("com.api2.ImageList", Line("0") + Line("0/1:1/1:x"));
    EXPECT_EQ(NvGetPhotoCount(&s), 1);
}

// Builds the start of a JPEG with the size in a comment segment: FF D8 opens the image, FF FE the
// comment, and 00 08 is its length, counting these two bytes, "LH" and four size bytes, highest
// first. A total of 50000 is written as 00 00 C3 50.
std::string marked(uint32_t total, const std::string& rest) {
    std::string m = "\xFF\xD8\xFF\xFE";
    // The zero byte is added on its own, because a string literal assigned to m would end at it.
    m += '\0';
    m += '\x08';
    m += "LH";
    for (int shift : {24, 16, 8, 0})
        m += static_cast<char>((total >> shift) & 0xFF);
    return m + rest;
}

TEST_F(Transfers, DownloadWithTheSizeMarker) {
    const std::string jpeg = "\xFF\xE0" + pattern(40000);
    // The marker says 50000 although only 40014 bytes are sent, so the totals checked below can
    // have come only from the marker.
    const std::string sent = marked(50000, jpeg);
    Reply("com.api2.GetImage", sent);
    NvPhoto photo{};
    std::strcpy(photo.imageId, "p 1");
    const std::string target = folder + "p1.jpg";
    ASSERT_EQ(NvPhotoDownload(&s, &photo, target.c_str(), nullptr, &onProgress, 1, "640x480"), NV_OK);
    const std::string got = ReadWinFile(target);
    // The comment segment takes 10 bytes: two for its code, two for the length, two letters and
    // four size bytes. It is removed and the leading FF D8 kept, so 40004 bytes reach the file.
    EXPECT_EQ(got.size(), sent.size() - 10);
    EXPECT_EQ(got, "\xFF\xD8" + jpeg);
    for (std::size_t i = 2; i < progress.calls.size(); ++i)
        EXPECT_EQ(progress.calls[i].second, 50000);
    EXPECT_EQ(progress.calls.back().first, static_cast<int>(sent.size() - 10));
    EXPECT_EQ(RequestsTo("com.api2.GetImage").back().target,
              std::string("/servlet/com.api2.GetImage?reportsize=y&") + kSessionString + "&imageid=p%201&type=l");
    // The finished file must be the only one in the folder, with no working file beside it.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"p1.jpg"});
}

TEST_F(Transfers, DownloadWithoutMarkerAndTheTypeLetters) {
    const std::string plain = "\xFF\xD8\xFF\xE0" + pattern(20000);
    Reply("com.api2.GetImage", plain);
    NvPhoto photo{};
    std::strcpy(photo.imageId, "p1");
    const std::string target = folder + "p.jpg";
    WriteWinFile(target, "old contents");
    ASSERT_EQ(NvPhotoDownload(&s, &photo, target.c_str(), nullptr, &onProgress, 4, "640x480"), NV_OK);
    EXPECT_EQ(ReadWinFile(target), plain);
    // With no marker and no size in the record, the total is a fixed 102400, though 20004 bytes
    // arrive. A caller cannot rely on the count reaching the total.
    EXPECT_EQ(progress.calls.back(), std::make_pair(static_cast<int>(plain.size()), 102400));
    // Types 1, 2 and 3 have letters of their own; 0 and 4 both give "o".
    for (auto [type, letter] : {std::pair{1, "l"}, {2, "m"}, {3, "s"}, {0, "o"}, {4, "o"}}) {
        ASSERT_EQ(NvPhotoDownload(&s, &photo, target.c_str(), nullptr, nullptr, type, "1x1"), NV_OK);
        const std::string t = RequestsTo("com.api2.GetImage").back().target;
        // The last seven characters are "&type=" and one letter, so this also proves that the type
        // ends the target.
        EXPECT_EQ(t.substr(t.size() - 7), std::string("&type=") + letter);
        EXPECT_EQ(t.find("1x1"), std::string::npos);
    }
    // A size in the record replaces the fixed total. At 5000 it is below the 20004 bytes sent, so
    // the total is an estimate and not a limit.
    photo.size = 5000;
    ASSERT_EQ(NvPhotoDownload(&s, &photo, target.c_str(), nullptr, &onProgress, 2, nullptr), NV_OK);
    EXPECT_EQ(progress.calls.back().second, 5000);
}

TEST_F(Transfers, ACancelledOrRefusedDownloadLeavesNothing) {
    Reply("com.api2.GetImage", pattern(100000));
    NvPhoto photo{};
    std::strcpy(photo.imageId, "p1");
    // The third call of the cancel callback answers yes, and what has been written by then must be
    // gone when the call returns.
    progress.cancelAfter = 2;  // during the pieces
    EXPECT_EQ(NvPhotoDownload(&s, &photo, (folder + "c.jpg").c_str(), &onCancel, &onProgress, 1, nullptr),
              NV_ERR_CANCELLED);
    EXPECT_TRUE(FilesIn(folder).empty());

    progress.cancelCalls = 0;
    progress.cancelAfter = 0;  // before the first piece
    EXPECT_EQ(NvPhotoDownload(&s, &photo, (folder + "c.jpg").c_str(), &onCancel, nullptr, 1, nullptr),
              NV_ERR_CANCELLED);
    EXPECT_TRUE(FilesIn(folder).empty());

    // A target whose folder does not exist cannot be opened.
    EXPECT_EQ(NvPhotoDownload(&s, &photo, (folder + "no\\such\\x.jpg").c_str(), nullptr, nullptr, 1, nullptr),
              NV_ERR_ARGUMENT);
    EXPECT_EQ(NvPhotoDownload(&s, &photo, "", nullptr, nullptr, 1, nullptr), NV_ERR_ARGUMENT);
}

TEST_F(Transfers, FileDownloadOnASideSession) {
    const std::string bytes = pattern(3000);
    Reply("/files/a.bin", bytes);
    const std::string target = folder + "a.bin";
    const std::string address = "http://127.0.0.1/files/a.bin";
    ASSERT_EQ(NvFileDownload(address.c_str(), target.c_str(), nullptr, &onProgress), NV_OK);
    EXPECT_EQ(ReadWinFile(target), bytes);
    // The total stays 0 for such a download, so a progress display must not divide by it.
    EXPECT_EQ(progress.calls.back(), std::make_pair(3000, 0));
    auto r = RequestsTo("/files/a.bin");
    ASSERT_EQ(r.size(), 1u);
    // The request does not carry the agent name of the connected session, as this call takes no
    // session at all.
    EXPECT_EQ(r[0].header("User-Agent").value_or(""), "BrxINet");

    // An address needs a scheme, a host and a path; each of these lacks at least one.
    for (const char* bad : {"http://127.0.0.1", "/files/a.bin", "", "127.0.0.1"})
        EXPECT_EQ(NvFileDownload(bad, target.c_str(), nullptr, nullptr), NV_ERR_ARGUMENT) << bad;
    progress.cancelCalls = 0;
    progress.cancelAfter = 1;
    EXPECT_EQ(NvFileDownload(address.c_str(), (folder + "b.bin").c_str(), &onCancel, nullptr), NV_ERR_CANCELLED);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"a.bin"});
}

TEST_F(Transfers, FinalizeAndEmailUpload) {
    Reply("com.api.FinalizeUpload", Line("0"));
    EXPECT_EQ(NvFinalizeUpload(&s, "pict 1", "friends"), NV_OK);
    auto f = RequestsTo("com.api.FinalizeUpload");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].method, "POST");
    // This request carries no session string. It identifies the user by name and password in the
    // form body instead.
    EXPECT_EQ(f[0].target, "/servlet/com.api.FinalizeUpload?pictid=pict%201&shareto=friends");
    EXPECT_EQ(f[0].body, "username=ann%40example.invalid&password=s3cret%20pass%26word");
    Reply("com.api.FinalizeUpload", Line("1"));
    EXPECT_EQ(NvFinalizeUpload(&s, "p", "x"), NV_ERR_REFUSED);
    Reply("com.api.FinalizeUpload", Line("6"));
    EXPECT_EQ(NvFinalizeUpload(&s, "p", "x"), NV_ERR_REPLY);

    // Status 5 counts as success here and leaves the session string alone, unlike the photo and
    // album changes, where it is an error.
    Reply("com.api2.UploadEmail", Line("5"));
    EXPECT_EQ(NvEmailUpload(&s, "abc", ""), NV_OK);
    // The start time is sent as a prefix and the hex codes of its characters: "abc" gives 616263.
    EXPECT_EQ(RequestsTo("com.api2.UploadEmail").back().target,
              std::string("/servlet/com.api2.UploadEmail?") + kSessionString + "&starttime=LHENC1.0616263&endtime=");
    EXPECT_STREQ(s.session, kSessionString);
    // A string that comes with status 0 replaces the one in the record, so later requests use the
    // new one.
    Reply("com.api2.UploadEmail", Line("0/sid=new1"));
    EXPECT_EQ(NvEmailUpload(&s, "a", "b"), NV_OK);
    EXPECT_STREQ(s.session, "sid=new1");
    // The space makes this string unfit for a query. The call is refused and the record keeps the
    // string it had, so the session stays usable.
    Reply("com.api2.UploadEmail", Line("0/sid=2 HTTP/1.0"));
    EXPECT_EQ(NvEmailUpload(&s, "a", "b"), NV_ERR_REFUSED);
    EXPECT_STREQ(s.session, "sid=new1");
    Reply("com.api2.UploadEmail", Line("2"));
    EXPECT_EQ(NvEmailUpload(&s, "a", "b"), NV_ERR_REFUSED);
    char url[kNvUrlBufferSize];
    NvGetURL(url, 1);
    EXPECT_STREQ(url, "");  // neither follow-up is recorded
}

}  // namespace
