// Photo, album and account queries on a connected session: what each sends,
// how its reply fills the records, and the statuses it maps.
#include "ServiceFixture.h"

#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace nvtest;

// Runs the photo, album and account calls against a scripted loopback server. The fixture connects
// before each test and drops the request paths recorded so far; a test then sets a servlet's reply
// with Reply, makes the call, and checks the return code, the filled record and the target the
// server received. Replies are lines that begin with a status and often go on with fields written
// as length, colon and value. The session s is shared by the helpers and every test, so the test
// that closes it connects it again before TearDown runs.
class Queries : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        s = Connected();
        // Drops whatever has been recorded so far, so that Url() in a test shows only paths from
        // that test's own calls.
        NvGetURL(nullptr, 0);
    }
    void TearDown() override {
        NvDisconnect(&s);
        ServiceTest::TearDown();
    }
    // Needs at least one request on the server; the connect in SetUp has already sent some.
    std::string LastTarget() const { return server.requests().back().target; }
    // The buffer is filled with x and has no terminator, so a correct result, even an empty one,
    // proves that NvGetURL wrote the terminator itself. Reading also empties the record: a second
    // Url() with no call in between gives an empty string.
    std::string Url() {
        char url[kNvUrlBufferSize];
        std::memset(url, 'x', sizeof url);
        NvGetURL(url, 1);
        return url;
    }
    NvSession s{};
};

// A photo line: id, size in kB, width, height, keyword, caption, description, name, two stamps.
std::string photoLine(const std::string& id, const std::string& kb, const std::string& stamp = "2024-03-05 07:08:09.1") {
    // Writes one field with its length in front, so "kw" becomes "/2:kw". Taking the length from
    // the value keeps the two in step when a test passes another id, size or stamp.
    auto f = [](const std::string& v) { return "/" + std::to_string(v.size()) + ":" + v; };
    return Line("0" + f(id) + f(kb) + f("1024") + f("768") + f("kw") + f("a caption") + f("desc") + f(id + ".jpg") +
                f(stamp) + f("2024-03-06 10:11:12.0"));
}

// The photo list reply opens with a line holding only a status, before the line with the count.
// The album replies below start with the count line at once.
const std::string kCountHead = Line("0");

TEST_F(Queries, PhotoListReadsNoMoreThanTheCapacity) {
    // Status 0, then the count 5 as a field one character long. Five photo lines follow, but the
    // call below offers room for two, so 2 is returned and not 5.
    std::string body = kCountHead + Line("0/1:5/1:x");
    for (int i = 1; i <= 5; ++i)
        body += photoLine("p" + std::to_string(i), "300");
    Reply("com.api2.ImageList", body);
    NvPhoto photos[3] = {};
    // The third record lies just past the capacity passed in; its text shows any write beyond the
    // second.
    std::strcpy(photos[2].imageId, "untouched");
    EXPECT_EQ(NvGetPhotoList(&s, photos, 2), 2);
    EXPECT_STREQ(photos[0].imageId, "p1");
    EXPECT_STREQ(photos[1].imageId, "p2");
    EXPECT_STREQ(photos[2].imageId, "untouched");
    // The line gives 300 kB and the record holds bytes: 300 * 1024 = 307200.
    EXPECT_EQ(photos[0].size, 307200);
    EXPECT_EQ(photos[0].width, 1024);
    EXPECT_EQ(photos[0].height, 768);
    EXPECT_STREQ(photos[0].keyword, "kw");
    EXPECT_STREQ(photos[0].caption, "a caption");
    EXPECT_STREQ(photos[0].description, "desc");
    EXPECT_STREQ(photos[0].name, "p1.jpg");
    EXPECT_EQ(photos[0].firstTime.wYear, 2024);
    // 5 March 2024 was a Tuesday, which SYSTEMTIME numbers 2. The value expected here is 8,
    // outside its range of 0 to 6, so this field must not be read as a weekday.
    EXPECT_EQ(photos[0].firstTime.wDayOfWeek, 8);
    EXPECT_EQ(photos[0].secondTime.wHour, 10);
    EXPECT_EQ(LastTarget(), std::string("/servlet/com.api2.ImageList?version=2&") + kSessionString);
    EXPECT_EQ(Url(), LastTarget());

    // The same scripted reply serves again, and the count call returns the full 5, whatever
    // capacity the list call had.
    EXPECT_EQ(NvGetPhotoCount(&s), 5);
    EXPECT_EQ(NvGetPhotoList(&s, photos, 0), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvGetPhotoList(&s, nullptr, 2), NV_ERR_ARGUMENT);
}

TEST_F(Queries, CountsOfZeroAndShortLists) {
    // A count of 0 reads no photo line, even when lines follow.
    Reply("com.api2.ImageList", kCountHead + Line("0/1:0/1:x") + photoLine("p1", "1"));
    NvPhoto photo{};
    EXPECT_EQ(NvGetPhotoList(&s, &photo, 1), 0);
    EXPECT_STREQ(photo.imageId, "");

    // A list shorter than its count fails after the records it filled.
    NvPhoto photos[3] = {};
    // The count promises three photos, but the second line stops after its id. The call returns an
    // error although photos[0] is already filled, so a caller cannot take an error to mean that
    // the array is unchanged.
    Reply("com.api2.ImageList", kCountHead + Line("0/1:3/1:x") + photoLine("p1", "1") + Line("0/2:p2"));
    EXPECT_EQ(NvGetPhotoList(&s, photos, 3), NV_ERR_REPLY);
    EXPECT_STREQ(photos[0].imageId, "p1");

    // A status other than 0 in the head line fails the call before there is a count to return.
    Reply("com.api2.ImageList", Line("1"));
    EXPECT_EQ(NvGetPhotoCount(&s), NV_ERR_REPLY);
}

TEST_F(Queries, PhotoInfoAndAlbumPhotosCountSizesTheirWay) {
    // The id in the reply differs from the one asked for, to show that the record keeps its own.
    // The first stamp lacks the fraction and has 19 characters instead of 21, so the year 1999 set
    // below must survive, while the second stamp is complete and is read.
    Reply("com.api2.ImageGetInfo", photoLine("ignored", "300", "2024-03-05 07:08:09"));
    NvPhoto photo{};
    std::strcpy(photo.imageId, "img 7");
    photo.firstTime.wYear = 1999;
    EXPECT_EQ(NvPhotoGetInfo(&s, &photo), NV_OK);
    EXPECT_STREQ(photo.imageId, "img 7");
    EXPECT_EQ(photo.size, 307200);
    EXPECT_EQ(photo.firstTime.wYear, 1999);  // a 19-character stamp changes nothing
    EXPECT_EQ(photo.secondTime.wYear, 2024);
    EXPECT_EQ(LastTarget(), std::string("/servlet/com.api2.ImageGetInfo?") + kSessionString + "&imageid=img%207");

    Reply("com.api2.AlbumImageList", Line("0/1:2/1:x") + photoLine("a1", "300") + photoLine("a2", "40"));
    NvPhoto photos[2] = {};
    EXPECT_EQ(NvAlbumGetPhotoList(&s, "al1", photos, 2), 2);
    // Album photos keep the number as sent: 300 stays 300, where NvPhotoGetInfo turned the same
    // field into 307200. Code that handles records from both calls must not compare their sizes
    // directly.
    EXPECT_EQ(photos[0].size, 300);
    EXPECT_EQ(photos[1].size, 40);
    EXPECT_STREQ(photos[1].imageId, "a2");
    Reply("com.api2.AlbumImageList", Line("0/2:12"));
    EXPECT_EQ(NvAlbumGetPhotoCount(&s, "al1"), 12);
    NvPhoto empty{};
    EXPECT_EQ(NvPhotoGetInfo(&s, &empty), NV_ERR_ARGUMENT);
}

TEST_F(Queries, StatusesOfTheChangingRequests) {
    NvPhoto photo{};
    std::strcpy(photo.imageId, "p1");
    std::strcpy(photo.caption, "Beach & sea");
    NvAlbum album{};
    std::strcpy(album.albumId, "al1");
    std::strcpy(album.name, "Summer");
    // Each row pairs a call with its expected results for statuses 0, 1 and 5. Only status 1 sets
    // the groups apart: the two photo calls return -3 and the four album calls -1.
    struct Case {
        const char* name;
        const char* servlet;
        std::function<int()> call;
        int onZero, onOne, onFive;
    } cases[] = {
        {"photo set info", "com.api2.UpdateImageDesc", [&] { return NvPhotoSetInfo(&s, &photo); }, 0, -3, -1},
        {"photo delete", "com.api2.DeleteImage", [&] { return NvPhotoDelete(&s, "p1"); }, 0, -3, -1},
        {"album set info", "com.api2.AlbumSetInfo", [&] { return NvAlbumSetInfo(&s, &album); }, 0, -1, -1},
        {"album delete", "com.api2.AlbumDelete", [&] { return NvAlbumDelete(&s, "al1"); }, 0, -1, -1},
        {"album add", "com.api2.AlbumAddImage", [&] { return NvAlbumAddPhoto(&s, "al1", "p1"); }, 0, -1, -1},
        {"album remove", "com.api2.AlbumRemoveImage", [&] { return NvAlbumRemovePhoto(&s, "al1", "p1"); }, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [status, expected] : {std::pair{"0", c.onZero}, {"1", c.onOne}, {"5", c.onFive}}) {
            Reply(c.servlet, Line(status));
            EXPECT_EQ(c.call(), expected) << "status " << status;
        }
        // Text without the reply line form is reported as a bad reply by all six calls, whatever
        // their status mapping.
        Reply(c.servlet, "not a reply line\n");
        EXPECT_EQ(c.call(), NV_ERR_REPLY);
    }
    // The ampersand in the caption must arrive as %26, since a bare one would end the value and
    // start a new parameter. Empty description and keyword are still sent, as parameters without a
    // value.
    auto set = RequestsTo("com.api2.UpdateImageDesc").front();
    EXPECT_EQ(set.target, std::string("/servlet/com.api2.UpdateImageDesc?") + kSessionString +
                              "&imageid=p1&description=&caption=Beach%20%26%20sea&keyword=");
    // Removing a photo sends the password as a form, and is not recorded.
    auto remove = RequestsTo("com.api2.AlbumRemoveImage").front();
    EXPECT_EQ(remove.method, "POST");
    EXPECT_EQ(remove.body, "password=s3cret%20pass%26word");
    EXPECT_EQ(remove.target,
              std::string("/servlet/com.api2.AlbumRemoveImage?") + kSessionString + "&albumid=al1&imageid=p1");
    // The calls in the loop may have left paths behind, so the record is emptied before the one
    // call that must add nothing to it.
    NvGetURL(nullptr, 0);
    Reply("com.api2.AlbumRemoveImage", Line("0"));
    EXPECT_EQ(NvAlbumRemovePhoto(&s, "al1", "p1"), NV_OK);
    EXPECT_EQ(Url(), "");
}

TEST_F(Queries, AlbumsAndTheirRecords) {
    // Three albums are announced and two fit, so the third line stays unread. The second has a
    // field of length 0, which must give an empty description and not shift the fields after it.
    Reply("com.api2.AlbumList", Line("0/1:3") + Line("0/2:a1/6:Summer/3:sea/1:x") + Line("0/2:a2/4:Rain/0:/1:x") +
                                    Line("0/2:a3/1:c/1:d/1:x"));
    NvAlbum albums[2] = {};
    EXPECT_EQ(NvGetAlbumList(&s, albums, 2), 2);
    EXPECT_STREQ(albums[0].albumId, "a1");
    EXPECT_STREQ(albums[0].name, "Summer");
    EXPECT_STREQ(albums[0].description, "sea");
    EXPECT_STREQ(albums[1].description, "");
    EXPECT_EQ(NvGetAlbumCount(&s), 3);

    Reply("com.api2.MakeNewAlbum", Line("0/3:a9z/1:x"));
    NvAlbum fresh{};
    std::strcpy(fresh.name, "New one");
    EXPECT_EQ(NvAlbumNew(&s, &fresh), NV_OK);
    EXPECT_STREQ(fresh.albumId, "a9z");
    EXPECT_EQ(LastTarget(), std::string("/servlet/com.api2.MakeNewAlbum?version=2&") + kSessionString +
                                "&albumname=New%20one&albumdesc=");

    // An id longer than the record's field is cut to fit.
    Reply("com.api2.MakeNewAlbum", Line("0/20:abcdefghijklmnopqrst/1:x"));
    EXPECT_EQ(NvAlbumNew(&s, &fresh), NV_OK);
    // Twenty letters arrive and fifteen are kept, with the terminator after them. The call still
    // returns NV_OK, so the caller is not told about the cut.
    EXPECT_STREQ(fresh.albumId, "abcdefghijklmno");

    Reply("com.api2.AlbumGetInfo", Line("0/3:a9z/5:Title/4:Text"));
    NvAlbum info{};
    std::strcpy(info.albumId, "a9z");
    EXPECT_EQ(NvAlbumGetInfo(&s, &info), NV_OK);
    EXPECT_STREQ(info.name, "Title");
    EXPECT_STREQ(info.description, "Text");
    NvAlbum nameless{};
    EXPECT_EQ(NvAlbumNew(&s, &nameless), NV_ERR_ARGUMENT);
}

TEST_F(Queries, SpaceMemberDataAndTheServiceClock) {
    // The space left follows the status as a plain number, without a length in front: 52428800 is
    // 50 * 1024 * 1024.
    Reply("com.api2.GetUserInfo", "BRELVIXMESSAGE:0/52428800\n");
    EXPECT_EQ(NvGetSpaceLeft(&s), 52428800);
    Reply("com.api2.GetUserInfo", "BRELVIXMESSAGE:4\n");
    EXPECT_EQ(NvGetSpaceLeft(&s), NV_ERR_REFUSED);
    Reply("com.api2.GetUserInfo", "");
    EXPECT_EQ(NvGetSpaceLeft(&s), NV_ERR_REPLY);

    std::string texts = "0";
    // Builds fourteen text fields. Taking i modulo 10 keeps each value two characters long, as the
    // prefix "/2:" demands: i = 14 gives "t4". The fields 15 and 16 after them land in numbers.
    for (int i = 1; i <= 14; ++i)
        texts += "/2:t" + std::to_string(i % 10);
    texts += "/2:15/2:16";
    Reply("com.api2.GetMemberInfo", Line("0") + Line("0/3:777") + Line(texts));
    NvMemberInfo info{};
    EXPECT_EQ(NvGetMemberInfo(&s, &info), NV_OK);
    EXPECT_EQ(info.value, 777);
    EXPECT_STREQ(info.texts[0], "t1");
    EXPECT_STREQ(info.texts[13], "t4");
    EXPECT_EQ(info.numbers[0], 15);
    EXPECT_EQ(info.numbers[1], 16);
    Reply("com.api2.GetMemberInfo", Line("0") + Line("0/3:777"));
    EXPECT_EQ(NvGetMemberInfo(&s, &info), NV_ERR_REPLY);

    NvGetURL(nullptr, 0);
    // This reply is the bare stamp, without a status. The line end is removed, and a buffer of 29
    // is refused although the 21 characters and a terminator would fit; 30 is the least accepted.
    Reply("com.api2.GetSystemTime", "2024-03-05 07:08:09.1\r\n");
    char clock[64];
    EXPECT_EQ(NvGetSysTime(&s, clock, 29), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvGetSysTime(&s, clock, 30), NV_OK);
    EXPECT_STREQ(clock, "2024-03-05 07:08:09.1");
    Reply("com.api2.GetSystemTime", "");
    EXPECT_EQ(NvGetSysTime(&s, clock, sizeof clock), NV_ERR_NO_ANSWER);
    EXPECT_EQ(Url(), "");  // the clock request is not recorded
}

TEST_F(Queries, MemberDataOpensItsOwnConnectionWhenTheRecordHasNone) {
    Reply("com.api2.GetMemberInfo", Line("0") + Line("0/1:1") + Line("0" + std::string(16 * 4, '/') ));
    // Only the server and the session string are set. The call opens a connection and leaves it in
    // the record even though it then fails, so the caller still has to disconnect.
    NvSession bare{};
    std::strcpy(bare.server, "127.0.0.1");
    std::strcpy(bare.session, kSessionString);
    NvMemberInfo info{};
    EXPECT_EQ(NvGetMemberInfo(&bare, &info), NV_ERR_REPLY);  // its third line is short
    EXPECT_NE(bare.connection, 0u);
    EXPECT_EQ(RequestsTo("com.api2.GetMemberInfo").size(), 1u);
    EXPECT_EQ(NvDisconnect(&bare), NV_ERR_ARGUMENT);  // never connected, but the connection is let go
    EXPECT_EQ(bare.connection, 0u);
}

TEST_F(Queries, RecordedPathsAndNvGetURL) {
    Reply("com.api2.ImageList", kCountHead + Line("0/1:4/1:x"));
    ASSERT_EQ(NvGetPhotoCount(&s), 4);
    EXPECT_EQ(NvGetURL(nullptr, 0), 0);  // emptied without a copy
    EXPECT_EQ(Url(), "");
    NvGetPhotoCount(&s);
    EXPECT_EQ(Url(), LastTarget());
    EXPECT_EQ(Url(), "");
}

TEST_F(Queries, CallsFromTwoThreadsEachGetTheirOwnReply) {
    // Each album's count comes back from its own request; with a shared reply
    // buffer and no lock, the threads would read each other's lines.
    NvSession other = Connected();
    server.setHandler([](const RecordedRequest& r) {
        // Takes everything after "albumid=", which works because the id ends the target. The id
        // itself is sent back as the count, so id 1003 must return 1003 and any mix-up shows as a
        // wrong number.
        const std::string id = r.target.substr(r.target.find("albumid=") + 8);
        return ScriptedReply::http(200, Line("0/" + std::to_string(id.size()) + ":" + id)).byteByByte();
    });
    std::vector<int> wrong(2, 0);
    auto run = [&](NvSession* session, int which) {
        for (int i = 0; i < 15; ++i) {
            const std::string id = std::to_string(which * 1000 + i);
            if (NvAlbumGetPhotoCount(session, id.c_str()) != which * 1000 + i)
                ++wrong[which - 1];
        }
    };
    std::thread a(run, &s, 1), b(run, &other, 2);
    a.join();
    b.join();
    EXPECT_EQ(wrong, (std::vector<int>{0, 0}));
    NvDisconnect(&other);
}

TEST_F(Queries, EveryQueryNeedsAConnectedSession) {
    NvSession off = Account();
    // The ids and names are filled in so that the refusals below can come only from the session
    // and not from an empty argument.
    NvPhoto photo{};
    std::strcpy(photo.imageId, "p");
    NvAlbum album{};
    std::strcpy(album.albumId, "a");
    std::strcpy(album.name, "n");
    const size_t before = server.requests().size();
    // NvGetMemberInfo is not in this list, since it opens a connection for a record that has none.
    std::function<int(NvSession*)> calls[] = {
        [](NvSession* x) { return NvGetPhotoCount(x); },
        [&](NvSession* x) { return NvGetPhotoList(x, &photo, 1); },
        [&](NvSession* x) { return NvPhotoGetInfo(x, &photo); },
        [&](NvSession* x) { return NvPhotoSetInfo(x, &photo); },
        [](NvSession* x) { return NvPhotoDelete(x, "p"); },
        [](NvSession* x) { return NvGetSpaceLeft(x); },
        [](NvSession* x) { return NvGetAlbumCount(x); },
        [&](NvSession* x) { return NvGetAlbumList(x, &album, 1); },
        [&](NvSession* x) { return NvAlbumNew(x, &album); },
        [&](NvSession* x) { return NvAlbumGetInfo(x, &album); },
        [&](NvSession* x) { return NvAlbumSetInfo(x, &album); },
        [](NvSession* x) { return NvAlbumDelete(x, "a"); },
        [](NvSession* x) { return NvAlbumAddPhoto(x, "a", "p"); },
        [](NvSession* x) { return NvAlbumRemovePhoto(x, "a", "p"); },
        [](NvSession* x) { return NvAlbumGetPhotoCount(x, "a"); },
        [&](NvSession* x) { return NvAlbumGetPhotoList(x, "a", &photo, 1); },
    };
    for (auto& call : calls) {
        EXPECT_EQ(call(&off), NV_ERR_ARGUMENT);
        EXPECT_EQ(call(nullptr), NV_ERR_ARGUMENT);
    }
    // A record with a stale id is not connected either.
    NvSession stale = s;
    NvDisconnect(&stale);
    EXPECT_EQ(NvGetPhotoCount(&s), NV_ERR_ARGUMENT);
    // Compared before s connects again, since a connect sends requests of its own.
    EXPECT_EQ(server.requests().size(), before);
    s = Connected();
}

}  // namespace
