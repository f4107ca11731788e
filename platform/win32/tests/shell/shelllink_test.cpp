// The shell-link object: reading ".lnk" files and symbolic links, targets
// limited to regular files, and every length of a ".lnk" bounded.
#include "paths_p.h"
#include "win32/shelllink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// LH_SANDBOX must be set before the tests run, because a std::string cannot be built from the null
// pointer that getenv returns for a missing variable.
std::string sandbox() { return std::getenv("LH_SANDBOX"); }
std::string win(const std::string& host) { return lh::win32::toWindowsPath(host); }

// Writes v in place, lowest byte first, so 0x4C becomes 4C 00 00 00. It never grows the buffer;
// the four bytes at the given offset must already exist.
void put32(Bytes& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A ".lnk" with an ID list, link information naming base + suffix, and
// optionally a relative path string (UTF-16).
Bytes linkBytes(const std::string& base, const std::string& suffix, const std::u16string& relative = u"") {
    // All header fields that are not set below stay zero, the target's size among them.
    Bytes d(0x4C, 0);
    put32(d, 0, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::memcpy(d.data() + 4, clsid, 16);
    // Bit 0x1 announces the ID list and 0x80 says that strings are UTF-16. With a base path the
    // flags come to 0x83, with only a relative path to 0x89.
    uint32_t flags = 0x1 | 0x80;
    if (!base.empty())
        flags |= 0x2;
    if (!relative.empty())
        flags |= 0x8;
    put32(d, 20, flags);
    // Two bytes of length and four of content, so whatever follows starts at 0x4C + 6 = 82.
    d.insert(d.end(), {4, 0, 0, 0, 0, 0});  // ID list of 4 bytes
    if (!base.empty()) {
        // The start is taken before the resize below moves the end; the offsets stored in the
        // block count from this start, not from the start of the file.
        const uint32_t header = 28, at = uint32_t(d.size());
        // The 28-byte header is followed by a 17-byte volume block, so the base path starts at 45.
        // A base of 9 characters and its terminator put the suffix at 55, and a 9-character suffix
        // makes the block 65 bytes long.
        const uint32_t baseOff = header + 17, suffixOff = baseOff + uint32_t(base.size()) + 1;
        const uint32_t size = suffixOff + uint32_t(suffix.size()) + 1;
        // Growing with zeros also supplies the terminators of both strings, which the copies below
        // leave out.
        d.resize(d.size() + size, 0);
        put32(d, at, size);
        put32(d, at + 4, header);
        put32(d, at + 8, 1);
        put32(d, at + 12, header);
        put32(d, at + 16, baseOff);
        put32(d, at + 24, suffixOff);
        put32(d, at + header, 17);
        std::memcpy(d.data() + at + baseOff, base.data(), base.size());
        std::memcpy(d.data() + at + suffixOff, suffix.data(), suffix.size());
    }
    if (!relative.empty()) {
        // The count is in characters, not bytes, and its high byte is fixed at zero, so the
        // relative path must stay below 256 characters. No terminator follows the text.
        d.push_back(uint8_t(relative.size()));
        d.push_back(0);
        for (char16_t c : relative)
            d.insert(d.end(), {uint8_t(c), uint8_t(c >> 8)});
    }
    return d;
}

// The temporary stream is closed at the end of the statement, so a load that follows sees the
// whole file. An existing file is truncated first.
void writeBytes(const std::string& path, const Bytes& d) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

// Each test gets one shell-link object, held through two interfaces: a load through one decides
// which path the other reports.
class ShellLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S_OK rather than S_FALSE also shows that no earlier test left COM initialized on this
        // thread.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        void* out = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &out), S_OK);
        link = static_cast<IShellLinkA*>(out);
        ASSERT_EQ(link->QueryInterface(IID_IPersistFile, &out), S_OK);
        file = static_cast<IPersistFile*>(out);
        dir = sandbox() + "/links";
        fs::create_directories(dir);
        target = dir + "/photo.jpg";
        // The size of 1234 bytes is what the find data must report later.
        writeBytes(target, Bytes(1234, 7));
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, so either pointer may still be
        // null. Both references must be gone before COM is shut down.
        if (file)
            file->Release();
        if (link)
            link->Release();
        CoUninitialize();
    }

    // Widens byte by byte, which is right for ASCII paths only. The cast to uint8_t keeps a byte
    // above 0x7F from being sign-extended.
    HRESULT load(const std::string& hostPath) {
        std::u16string w;
        for (char c : win(hostPath))
            w.push_back(char16_t(uint8_t(c)));
        return file->Load(reinterpret_cast<LPCOLESTR>(w.c_str()), STGM_READ);
    }
    // The buffer starts zeroed, so a GetPath that fails without writing gives an empty string.
    // Callers that care why can ask for the result code.
    std::string path(HRESULT* hr = nullptr, WIN32_FIND_DATAA* fd = nullptr) {
        char buf[MAX_PATH] = {};
        const HRESULT r = link->GetPath(buf, MAX_PATH, fd, SLGP_UNCPRIORITY);
        if (hr)
            *hr = r;
        return buf;
    }

    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    std::string dir, target;
};

TEST_F(ShellLinkTest, ResolvesLinkFilesAndSymbolicLinksToRegularFiles) {
    const std::string w = win(target);
    // The cut keeps the backslash with the base, because the reader joins base and suffix as they
    // are: "...\links\" plus "photo.jpg".
    const size_t cut = w.rfind('\\');
    writeBytes(dir + "/a.lnk", linkBytes(w.substr(0, cut + 1), w.substr(cut + 1)));
    ASSERT_EQ(load(dir + "/a.lnk"), S_OK);
    // Starts as a failure, so the S_OK checked below must come from the call.
    HRESULT hr = E_FAIL;
    WIN32_FIND_DATAA fd{};
    EXPECT_EQ(path(&hr, &fd), w);
    EXPECT_EQ(hr, S_OK);
    // The link's own header holds zero for the size, so 1234 can only come from the target file
    // itself.
    EXPECT_EQ(fd.nFileSizeLow, 1234u);
    EXPECT_STREQ(fd.cFileName, "photo.jpg");

    // Without link information, the relative path counts from the link's folder.
    fs::create_directories(dir + "/sub");
    writeBytes(dir + "/sub/rel.lnk", linkBytes("", "", u"..\\photo.jpg"));
    ASSERT_EQ(load(dir + "/sub/rel.lnk"), S_OK);
    EXPECT_EQ(path(), w);

    // The name ends in ".lnk" but the content behind it is the photo, so the host link itself has
    // to be followed instead of parsing a link file. Creating it throws if the name is already
    // taken.
    fs::create_symlink(target, dir + "/sym.lnk");
    ASSERT_EQ(load(dir + "/sym.lnk"), S_OK);
    EXPECT_EQ(path(), w);
}

TEST_F(ShellLinkTest, TargetsThatAreNoRegularFilesFail) {
    fs::create_directories(dir + "/folder.jpg");
    ASSERT_EQ(mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
    // A folder, a FIFO, a device and a missing file. Reading the FIFO could block and /dev/zero
    // never ends, so the kind of target has to be settled without reading it.
    const std::vector<std::string> targets{dir + "/folder.jpg", dir + "/pipe.jpg", "/dev/zero", dir + "/missing.jpg"};
    for (const auto& t : targets) {
        SCOPED_TRACE(t);
        const std::string w = win(t);
        const size_t cut = w.rfind('\\');
        writeBytes(dir + "/x.lnk", linkBytes(w.substr(0, cut + 1), w.substr(cut + 1)));
        // Loading succeeds although the target is unusable; the refusal is expected later, from
        // GetPath.
        ASSERT_EQ(load(dir + "/x.lnk"), S_OK);
        HRESULT hr = S_OK;
        EXPECT_EQ(path(&hr), "");
        EXPECT_EQ(hr, E_FAIL);
        // The name must be free again, since create_symlink does not replace an existing entry.
        fs::remove(dir + "/y.lnk");
        fs::create_symlink(t, dir + "/y.lnk");
        // Load may refuse such a symbolic link at once or accept it; if it accepts, GetPath has to
        // fail.
        if (load(dir + "/y.lnk") == S_OK) {
            EXPECT_EQ(path(&hr), "");
            EXPECT_EQ(hr, E_FAIL);
        }
    }
    // A FIFO named like a link is not read as one.
    ASSERT_EQ(mkfifo((dir + "/fifo.lnk").c_str(), 0600), 0);
    // That the call returns at all is part of the check: an ordinary blocking open of a FIFO for
    // reading waits for a writer, and none comes here.
    EXPECT_EQ(load(dir + "/fifo.lnk"), E_FAIL);
}

TEST_F(ShellLinkTest, MalformedLinkFilesAreRefused) {
    const std::string w = win(target);
    const Bytes good = linkBytes(w.substr(0, w.rfind('\\') + 1), "photo.jpg");
    // The link information starts after the 76-byte header and the 6 bytes of ID list, at 82.
    const size_t info = 0x4C + 6;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Each entry breaks one thing. The base path offset 0xFFFFFFF0 added to 82 in 32 bits would
    // wrap to 66, back inside the file, so a bounds check must not overflow. The base path starts
    // 45 bytes into the information; filling from there to the end removes both terminators.
    const std::vector<Case> cases{
        {"empty", [](Bytes& d) { d.clear(); }},
        {"short header", [](Bytes& d) { d.resize(0x40); }},
        {"wrong class", [](Bytes& d) { d[4] ^= 1; }},
        {"ID list past the end", [](Bytes& d) { d[0x4C] = 0xFF, d[0x4D] = 0xFF; }},
        {"link information past the end", [&](Bytes& d) { put32(d, info, 0x7FFFFFFF); }},
        {"header larger than the information", [&](Bytes& d) { put32(d, info + 4, 0x10000); }},
        {"base path offset past the end", [&](Bytes& d) { put32(d, info + 16, 0xFFFFFFF0); }},
        {"base path unterminated", [&](Bytes& d) { std::memset(d.data() + info + 45, 'a', d.size() - info - 45); }},
        {"cut inside the information", [&](Bytes& d) { d.resize(info + 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the damages from adding up.
        Bytes bad = good;
        c.damage(bad);
        writeBytes(dir + "/bad.lnk", bad);
        EXPECT_EQ(load(dir + "/bad.lnk"), E_FAIL);
        // After a refused load the object must not offer a half-read target.
        EXPECT_EQ(path(), "");
    }
    // String data whose count runs past the end.
    Bytes rel = linkBytes("", "", u"photo.jpg");
    // The 9 characters take 18 bytes and the count 2, so the count sits 20 bytes before the end.
    // It now claims 255 characters, or 510 bytes, where 18 remain.
    rel[rel.size() - 20] = 0xFF;  // the count before the 9 characters
    writeBytes(dir + "/bad.lnk", rel);
    EXPECT_EQ(load(dir + "/bad.lnk"), E_FAIL);
}

// Stands outside the fixture because the first call needs a thread on which COM is not
// initialized.
TEST(ShellLinkObject, CreationNeedsComAndTheShellLinkClass) {
    // A non-null start value shows that the failed call really cleared the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &out),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE means already initialized, but the call still counts, which is why the test ends
    // with two CoUninitialize calls.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // An interface ID is passed where a class ID belongs, so no class can be found for it.
    EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &out),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, &out), S_OK);
    auto* persist = static_cast<IPersistFile*>(out);
    void* other = nullptr;
    EXPECT_EQ(persist->QueryInterface(CLSID_ShellLink, &other), E_NOINTERFACE);
    // Zero shows that creation gave exactly one reference and that the refused QueryInterface
    // added none.
    EXPECT_EQ(persist->Release(), 0u);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
