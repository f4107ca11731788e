// The Exif/TIFF model: entries and directories in both byte orders, the tag
// map to picture properties, the APP1 search, and damaged structures.
#include "ExifModel.h"
#include "formats_test_util.h"
#include "tiff_builder.h"

#include <array>
#include <cstring>

using namespace fmttest;
using namespace qimexif;

namespace {

// An open sandbox file holding the bytes; closed by the destructor.
struct OpenFile {
    HANDLE h;
    // The bytes are written before the open, so the handle sees the finished file. Objects using
    // the default name share one sandbox file, so a second one made while the first is open would
    // overwrite its content.
    explicit OpenFile(const Bytes& data, const std::string& name = "model.bin") {
        writeFile(name, data);
        h = qimFileOpen(winPath(name).c_str(), 5);
    }
    ~OpenFile() { qimFileClose(h); }
};

// Positions matter here: ifdE(0x8769, 1) points at ifds[1] by index, and the damage test replaces
// that pointer as entries[3] of ifds[0]. Reordering the entries changes what those cases damage.
TiffBuilder cameraTiff(bool le) {
    TiffBuilder b(le);
    b.ifds.resize(2);
    b.ifds[0].entries = {asciiE(0x010F, "Camera"), asciiE(0x0110, "abc"), shortE(0x0112, {6}), ifdE(0x8769, 1)};
    // 0x829D holds two rationals, 28/10 and 56/10, while 0x829A holds one; the property checks
    // rely on that difference. The five bytes of 0x9286 carry no closing zero.
    b.ifds[1].entries = {rationalE(0x829A, 1, 250), {0x829D, 5, 2, {28, 10, 56, 10}, {}}, shortE(0x8827, {200}),
                         {0x9286, 7, 5, {}, {'h', 'e', 'l', 'l', 'o'}}};
    return b;
}

// The first call passes no buffer and gets the size in bytes; a negative answer is raised to 0, so
// a failed query yields an empty vector. An 8-byte rational gives two words, numerator then
// denominator.
std::vector<uint32_t> words(QimPicture* p, int32_t id) {
    std::vector<uint32_t> v(size_t(std::max(qimGetPictureProperty(p, id, nullptr, 0), 0) / 4));
    qimGetPictureProperty(p, id, v.data(), int32_t(v.size() * 4));
    return v;
}

}  // namespace

TEST(ExifModel, BothByteOrdersGiveTheSameProperties) {
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        OpenFile f(cameraTiff(le).Build());
        CExifTiff model;
        ASSERT_TRUE(model.Read(f.h, false));
        EXPECT_EQ(model.littleEndian, le);
        ASSERT_TRUE(model.ifd0 && model.exif);
        EXPECT_FALSE(model.gps);
        // "abc" with its zero fits the entry's own field; "Camera" lies outside.
        EXPECT_FALSE(model.ifd0->Find(0x0110)->OutOfLine());
        // The header takes 8 bytes and the entry count 2; one 12-byte entry precedes this one, and
        // the value field starts 8 bytes into an entry, so the position is 30 in both byte orders.
        EXPECT_EQ(model.ifd0->Find(0x0110)->ValuePosition(), 8u + 2 + 12 * 1 + 8);
        EXPECT_TRUE(model.ifd0->Find(0x010F)->OutOfLine());

        Session s;
        ASSERT_TRUE(model.ApplyToPicture(s.picture));
        EXPECT_EQ(s.pictureText(200), "Camera");
        EXPECT_EQ(s.pictureText(201), "abc");
        uint16_t orientation = 0;
        EXPECT_EQ(qimGetPictureProperty(s.picture, 203, &orientation, 2), 2);
        EXPECT_EQ(orientation, 6);
        EXPECT_EQ(words(s.picture, 208), (std::vector<uint32_t>{1, 250}));
        EXPECT_EQ(qimGetPictureProperty(s.picture, 209, nullptr, 0), 0) << "two rationals are not copied";
        uint16_t iso = 0;
        qimGetPictureProperty(s.picture, 212, &iso, 2);
        EXPECT_EQ(iso, 200);
        EXPECT_EQ(s.pictureText(226), "hello");
    }
}

TEST(ExifModel, BuiltFromPictureWritesAndReadsBack) {
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        Session src;
        // Property 207 is set before 200, so the ascending tags expected below cannot come from
        // the order of these calls. The length 7 counts the closing zero.
        qimSetPictureProperty(src.picture, 207, "(c) me", 7);
        qimSetPictureProperty(src.picture, 200, "Maker", 6);
        const uint16_t flash = 1;
        qimSetPictureProperty(src.picture, 223, &flash, 2);
        const uint32_t exposure[2] = {1, 60};
        qimSetPictureProperty(src.picture, 208, exposure, 8);

        CExifTiff model;
        model.littleEndian = le;
        model.BuildFromPicture(src.picture);
        ASSERT_TRUE(model.ifd0 && model.exif);
        std::vector<uint16_t> tags;
        for (const auto& e : model.ifd0->Entries())
            tags.push_back(e->Tag());
        // TIFF wants entries in ascending tag order. 0x8769 matches no property set above: it is
        // the pointer that the model adds because it has an Exif directory.
        EXPECT_EQ(tags, (std::vector<uint16_t>{0x010F, 0x8298, 0x8769}));

        const std::string name = le ? "built-ii.tif" : "built-mm.tif";
        HANDLE w = qimFileCreate(winPath(name).c_str(), 14);
        ASSERT_TRUE(model.Write(w, nullptr));
        qimFileClose(w);
        EXPECT_EQ(readFile(name).size(), model.Size());

        // Reading back starts from the bytes on disk, stored under a second name, so nothing can
        // pass from the first model to the second except through the file.
        OpenFile f(readFile(name), name + ".copy");
        CExifTiff back;
        ASSERT_TRUE(back.Read(f.h, false));
        Session dst;
        ASSERT_TRUE(back.ApplyToPicture(dst.picture));
        EXPECT_EQ(dst.pictureText(200), "Maker");
        EXPECT_EQ(dst.pictureText(207), "(c) me");
        EXPECT_EQ(words(dst.picture, 208), (std::vector<uint32_t>{1, 60}));
        uint16_t f2 = 0;
        qimGetPictureProperty(dst.picture, 223, &f2, 2);
        EXPECT_EQ(f2, 1);
    }
}

TEST(ExifModel, PictureWithoutExifPropertiesBuildsNoExifPointer) {
    Session s;
    CExifTiff model;
    model.BuildFromPicture(s.picture);
    // The directory is replaced by one with a single entry, which gives Write something to store
    // while the model still has no Exif directory.
    model.ifd0 = std::make_unique<CTiffIfd>();
    model.ifd0->Add(256, TT_LONG, 1, std::array<uint32_t, 1>{5}.data());
    HANDLE w = qimFileCreate(winPath("plain.tif").c_str(), 14);
    ASSERT_TRUE(model.Write(w, nullptr));
    qimFileClose(w);
    EXPECT_FALSE(model.exif);
    // Checked after Write, so a pointer added during writing would show up as well.
    EXPECT_EQ(model.ifd0->Find(TAG_EXIF_IFD), nullptr);
}

TEST(ExifModel, App1SearchFollowsSegmentRules) {
    const Bytes exif = app1Segment(cameraTiff(true).Build());
    const Bytes soi = {0xFF, 0xD8};
    const Bytes app0 = {0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
    const Bytes app2 = {0xFF, 0xE2, 0x00, 0x04, 1, 2};
    const Bytes dqt = {0xFF, 0xDB, 0x00, 0x04, 0, 0};
    // A segment's length counts its own two bytes: 0x0A is 2 plus the 8 bytes of payload. The
    // other hand-made segments follow the same sum, such as 6 for the four letters in APP0.
    const Bytes xmp = {0xFF, 0xE1, 0x00, 0x0A, 'h', 't', 't', 'p', ':', '/', '/', 'x'};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Other APPn segments are stepped over, but a DQT or an APP1 without the Exif signature ends
    // the search, even though a good Exif segment follows in both cases.
    struct Case {
        const char* what;
        Bytes file;
        bool found;
    } cases[] = {
        {"APP1 first", join({soi, exif}), true},
        {"APP0 and APP2 skipped", join({soi, app0, app2, exif}), true},
        {"DQT first", join({soi, dqt, exif}), false},
        {"APP1 that is not Exif", join({soi, xmp, exif}), false},
        {"no marker", Bytes{0x00, 0x01, 0x02}, false},
        {"empty", Bytes{}, false},
        {"segment length past the end", join({soi, Bytes{0xFF, 0xE0, 0xFF, 0xFF}}), false},
        {"segment length below 2", join({soi, Bytes{0xFF, 0xE0, 0x00, 0x01}, exif}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFile f(c.file);
        CExifApp1Ref ref;
        EXPECT_EQ(ref.FindAndRead(f.h), c.found);
        if (c.found) {
            Session s;
            ref.ApplyToPicture(s.picture);
            EXPECT_EQ(s.pictureText(200), "Camera");
        }
    }
}

TEST(ExifModel, DamagedStructuresAreRefusedWithinTheirBounds) {
    // Changes the builder before the bytes are laid out, for damage in the entries themselves;
    // patched instead overwrites bytes of a finished file.
    auto with = [](std::function<void(TiffBuilder&)> change) {
        TiffBuilder b = cameraTiff(true);
        change(b);
        return b.Build();
    };
    // Works on its own copy, so the good file stays intact for the next case, and drops patch
    // bytes that would fall past the end.
    auto patched = [](Bytes data, size_t at, std::initializer_list<uint8_t> bytes) {
        size_t i = at;
        for (uint8_t v : bytes)
            if (i < data.size())
                data[i++] = v;
        return data;
    };
    const Bytes good = cameraTiff(true).Build();
    // Marks the case where the number of surviving entries is left open.
    constexpr size_t kAny = ~size_t(0);
    // Patches are low byte first, as the file is little-endian. Offset 8 + 2 + 8 is the value
    // field of the first entry; damage there leaves 0 entries, so the later ones are lost too.
    // 0x40000001 values of 4 bytes make 0x100000004, which 32 bits would cut to 4; that last entry
    // is dropped and 3 remain. An unknown type is kept as a fifth entry.
    struct Case {
        const char* what;
        Bytes file;
        bool reads;        // CExifTiff::Read succeeds
        size_t ifd0Entries;  // entries kept in IFD0
    } cases[] = {
        {"no byte order", patched(good, 0, {'X', 'X'}), false, 0},
        {"IFD0 offset 0", patched(good, 4, {0, 0, 0, 0}), false, 0},
        {"header only", Bytes(good.begin(), good.begin() + 6), false, 0},
        {"IFD0 past the end", patched(good, 4, {0xF0, 0xFF, 0, 0}), true, 0},
        {"entry count past the end", patched(good, 8, {0xFF, 0xFF}), true, kAny},
        {"value offset past the end", patched(good, 8 + 2 + 8, {0xF0, 0xFF, 0xFF, 0x7F}), true, 0},
        {"count times size wraps", with([](TiffBuilder& b) { b.ifds[0].entries[3] = {0x0111, 4, 0x40000001, {}, {}}; }),
         true, 3},
        {"unknown type", with([](TiffBuilder& b) { b.ifds[0].entries.push_back({0x0200, 99, 1000, {}, {}}); }), true,
         5},
        {"directory chain loops", with([](TiffBuilder& b) { b.ifds[0].next = 0; }), true, 4},
        {"Exif pointer loops to IFD0", with([](TiffBuilder& b) { b.ifds[0].entries[3] = ifdE(0x8769, 0); }), true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFile f(c.file);
        CExifTiff model;
        ASSERT_EQ(model.Read(f.h, true), c.reads);
        if (c.reads) {
            ASSERT_TRUE(model.ifd0);
            if (c.ifd0Entries != kAny) {
                EXPECT_EQ(model.ifd0->EntryCount(), c.ifd0Entries);
            }
            Session s;
            // No property is checked; applying whatever was kept only has to come back without a
            // fault.
            model.ApplyToPicture(s.picture);
        }
    }
}

TEST(ExifModel, AsciiValuesAreTerminated) {
    TiffBuilder b(true);
    b.ifds.resize(1);
    // Neither count includes a zero: seven characters lie outside the entry, three fit inside it,
    // so both ways of storing a value are covered.
    b.ifds[0].entries = {{0x010F, 2, 7, {}, {'N', 'o', 'Z', 'e', 'r', 'o', '!'}}, {0x0110, 2, 3, {}, {'a', 'b', 'c'}}};
    OpenFile f(b.Build());
    CExifTiff model;
    ASSERT_TRUE(model.Read(f.h, false));
    Session s;
    model.ApplyToPicture(s.picture);
    // Seven characters plus the added zero make 8 bytes; the inline value below grows from 3 to 4
    // in the same way.
    EXPECT_EQ(qimGetPictureProperty(s.picture, 200, nullptr, 0), 8);
    EXPECT_EQ(s.pictureText(200), "NoZero!");
    EXPECT_EQ(qimGetPictureProperty(s.picture, 201, nullptr, 0), 4);
    EXPECT_EQ(s.pictureText(201), "abc");
}
