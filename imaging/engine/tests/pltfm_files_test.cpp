// Files: opening, sharing, reading, positions, sizes and folder listing.
#include "qim/qimpltfm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A Windows path for a name inside the test's sandbox folder.
std::string winPath(const std::string& name) {
    // LH_SANDBOX must be set before the tests run, because a null result from getenv cannot be
    // turned into a std::string.
    std::string host = std::string(std::getenv("LH_SANDBOX")) + "/files";
    std::filesystem::create_directories(host);
    // With LH_SANDBOX at /tmp/s, the name a.bin becomes Z:\tmp\s\files\a.bin, the same file that
    // writeHost reaches by its host path.
    std::string p = "Z:" + host + "/" + name;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// Sets up input through the standard library alone, so a test does not depend on the functions it
// checks. An existing file of that name is replaced.
void writeHost(const std::string& name, const std::string& text) {
    std::string host = std::string(std::getenv("LH_SANDBOX")) + "/files";
    std::filesystem::create_directories(host);
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a test opens it.
    std::ofstream(host + "/" + name, std::ios::binary) << text;
}

// Returns 0 when fn raises nothing, so a missing error shows up as a mismatch with the expected
// code. Other exception types pass through.
uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(QimFile, OpenCreateAndSharing) {
    writeHost("a.bin", "0123456789");
    HANDLE r1 = qimFileOpen(winPath("a.bin").c_str(), 5);  // read, others may read
    HANDLE r2 = qimFileOpen(winPath("a.bin").c_str(), 1);
    EXPECT_EQ(raised([&] { qimFileOpen(winPath("a.bin").c_str(), 2); }), QERR_OPEN);  // readers do not share writing
    qimFileClose(r2);
    qimFileClose(r1);
    HANDLE w1 = qimFileOpen(winPath("a.bin").c_str(), 2);  // write, others may write
    HANDLE w2 = qimFileOpen(winPath("a.bin").c_str(), 2);
    qimFileClose(w2);
    qimFileClose(w1);
    EXPECT_EQ(raised([&] { qimFileOpen(winPath("missing.bin").c_str(), 1); }), QERR_OPEN);
    EXPECT_EQ(raised([&] { qimFileCreate(winPath("a.bin").c_str(), 14); }), QERR_CREATE);
    // new.bin must not exist here, since creating over an existing file raises, as a.bin has just
    // shown. The delete below clears the way for the next run.
    HANDLE c = qimFileCreate(winPath("new.bin").c_str(), 14);
    EXPECT_EQ(qimFileWrite(c, "xyz", 3), 3u);
    qimFileClose(c);
    EXPECT_NE(qimFileDelete(winPath("new.bin").c_str()), 0);
    // A failed delete is reported by 0, not by an exception, both for a file already gone and for
    // a null name.
    EXPECT_EQ(qimFileDelete(winPath("new.bin").c_str()), 0);
    EXPECT_EQ(qimFileDelete(nullptr), 0);
}

TEST(QimFile, ReadsPositionsAndSize) {
    writeHost("b.bin", "0123456789");
    HANDLE h = qimFileOpen(winPath("b.bin").c_str(), 3);
    // The zero fill ends the string after the first read of four bytes.
    char buf[16] = {};
    EXPECT_EQ(qimFileRead(h, buf, 4), 4u);
    EXPECT_EQ(std::string(buf), "0123");
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t high = -1;
    EXPECT_EQ(qimFileGetPos(h, &high), 4u);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(qimFileGetPos(h, nullptr), 4u);
    EXPECT_EQ(qimFileGetEOF(h, &high), 10u);
    EXPECT_EQ(qimFileGetPos(h, nullptr), 4u);  // the size query keeps the position
    // Two back from the end of ten bytes is position 8, so the next read asks for 16 and gets 2.
    qimFileSetPos(h, -2, 2);
    EXPECT_EQ(qimFileRead(h, buf, 16), 2u);
    EXPECT_EQ(qimFileRead(h, buf, 16), 0u);  // at the end: 0, no error
    // At the same end position qimFileReadEx raises where qimFileRead returned 0.
    EXPECT_EQ(raised([&] { qimFileReadEx(h, buf, 1); }), QERR_READ);
    qimFileSetPos(h, 1, 0);
    EXPECT_EQ(qimFileReadEx(h, buf, 3), 3u);
    // The length is needed: buf still holds a 3 from the first read, so without it the string
    // would be "1233".
    EXPECT_EQ(std::string(buf, 3), "123");
    // In a ten-byte file, 50 back from any point lies before the start. The failure comes as
    // QERR_OPEN.
    EXPECT_EQ(raised([&] { qimFileSetPos(h, -50, 1); }), QERR_OPEN);
    // The file is cut at the current position, so the position has to go to 0 first.
    qimFileSetPos(h, 0, 0);
    EXPECT_NE(qimFileSetEOF(h), 0);  // empties the file
    EXPECT_EQ(qimFileGetEOF(h, nullptr), 0u);
    qimFileClose(h);
}

TEST(QimFile, EnumerationStopsWhenAskedAndSkipsNothingElse) {
    for (const char* n : {"one.fll", "two.fll", "three.fll", "other.txt"})
        writeHost(n, "data!");
    struct Seen {
        std::vector<std::string> names;
        size_t stopAfter;
    };
    // The lambda captures nothing; its state arrives through user, which carries the address of a
    // Seen.
    auto proc = [](QimFileEntry* e, uintptr_t user) -> int {
        auto* s = reinterpret_cast<Seen*>(user);
        s->names.push_back(e->name);
        EXPECT_EQ(e->sizeLow, 5u);
        EXPECT_EQ(e->sizeHigh, 0u);
        EXPECT_EQ(e->spare[0], 0u);
        // Nonzero continues and 0 stops. With stopAfter 1 the first call gives 1 < 1, so the
        // listing ends after one name.
        return s->names.size() < s->stopAfter;
    };
    Seen all{{}, 100};
    qimFileEnum(winPath("*.fll").c_str(), proc, reinterpret_cast<uintptr_t>(&all));
    EXPECT_EQ(all.names.size(), 3u);
    Seen first{{}, 1};
    qimFileEnum(winPath("*.fll").c_str(), proc, reinterpret_cast<uintptr_t>(&first));
    EXPECT_EQ(first.names.size(), 1u);
    // Shared by the calls without a match and without a pattern; neither may reach proc. The call
    // with a null callback only has to return.
    Seen none{{}, 100};
    qimFileEnum(winPath("*.nothing").c_str(), proc, reinterpret_cast<uintptr_t>(&none));
    qimFileEnum(nullptr, proc, reinterpret_cast<uintptr_t>(&none));
    qimFileEnum(winPath("*.fll").c_str(), nullptr, 0);
    EXPECT_TRUE(none.names.empty());
}
