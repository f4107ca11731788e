// RIFF WAVE files written through the multimedia file calls, read back by
// libsndfile and by sox.
#include "SoundTesting.h"

#include <cstdio>
#include <cstring>

using namespace soundtest;

namespace {

// Little-endian, with no range check: at + 3 must lie inside b, which is why the test below
// asserts the whole size before it reads a field. The top byte is cast before its shift, as 0x80
// << 24 does not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Collects standard output until fread returns 0. A command that cannot be started gives an empty
// string and the exit status is dropped, so callers judge by the text alone.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The voice-note layout: an 18-byte "fmt ", a "fact" with the sample count,
// and the data, whose odd length gets a pad byte.
bool writeNote(const std::string& path, const WAVEFORMATEX& format, const std::vector<uint8_t>& data) {
    HMMIO f = mmioOpenA(const_cast<LPSTR>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    if (!f)
        return false;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO chunk{};
    // The RIFF chunk stays open around the others and is ascended last, when its length is known.
    // Once ok is false the remaining steps are skipped, yet the handle is still closed at the end.
    bool ok = mmioCreateChunk(f, &riff, MMIO_CREATERIFF) == 0;
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    chunk.cksize = 18;
    ok = ok && mmioCreateChunk(f, &chunk, 0) == 0 &&
         mmioWrite(f, reinterpret_cast<const char*>(&format), 18) == 18 && mmioAscend(f, &chunk, 0) == 0;
    // Divided as double to keep the part second: 20001 bytes at 11025 per second are about 1.81 s,
    // which whole-number division would cut to 1 s and 11025 samples.
    DWORD samples = static_cast<DWORD>(static_cast<double>(data.size()) / format.nAvgBytesPerSec *
                                       format.nSamplesPerSec);
    // Cleared so that the offset and flags of the finished chunk do not carry over into the next.
    chunk = {};
    chunk.ckid = mmioFOURCC('f', 'a', 'c', 't');
    chunk.cksize = 4;
    ok = ok && mmioCreateChunk(f, &chunk, 0) == 0 &&
         mmioWrite(f, reinterpret_cast<const char*>(&samples), 4) == 4 && mmioAscend(f, &chunk, 0) == 0;
    chunk = {};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ok = ok && mmioCreateChunk(f, &chunk, 0) == 0;
    // Written in pieces, as a copy from a temp file goes.
    for (size_t at = 0; ok && at < data.size(); at += 7000) {
        // 20001 bytes go as 7000, 7000 and 6001.
        LONG n = static_cast<LONG>(std::min<size_t>(7000, data.size() - at));
        ok = mmioWrite(f, reinterpret_cast<const char*>(data.data() + at), n) == n;
    }
    // The data chunk was created with size 0, so its ascend has to fill in the real length, with
    // the pad byte not counted.
    ok = ok && mmioAscend(f, &chunk, 0) == 0 && chunk.cksize == data.size() && mmioAscend(f, &riff, 0) == 0;
    return mmioClose(f, 0) == 0 && ok;
}

TEST(Mmio, AVoiceNoteWithAnOddDataChunkReadsBackEverywhere) {
    fs::path file = sandbox() / "note.wav";
    WAVEFORMATEX format = pcm(11025, 1, 8);
    std::vector<uint8_t> data(20001);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(128 + 100 * std::sin(static_cast<double>(i) / 4));
    ASSERT_TRUE(writeNote(windowsPath(file), format, data));

    auto bytes = readBytes(file);
    // 12 for the RIFF header, 8 for each chunk header, the three bodies and the pad make 20060.
    // The offsets read below follow from the same layout: "fmt " at 12, "fact" at 38, "data" at
    // 50, samples from 58.
    ASSERT_EQ(bytes.size(), 12u + 8 + 18 + 8 + 4 + 8 + data.size() + 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
    EXPECT_EQ(le32(bytes, 16), 18u);
    EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "fact");
    EXPECT_EQ(le32(bytes, 46), 20001u);
    EXPECT_EQ(std::string(bytes.begin() + 50, bytes.begin() + 54), "data");
    EXPECT_EQ(le32(bytes, 54), 20001u);
    EXPECT_EQ(bytes.back(), 0) << "the pad byte";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 58));

    Sound s = readSound(file);
    EXPECT_EQ(s.rate, 11025);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.samples.size(), data.size());

    std::string info = run("sox --i '" + file.string() + "' 2>&1");
    EXPECT_NE(info.find("Sample Rate    : 11025"), std::string::npos) << info;
    EXPECT_NE(info.find("20001 samples"), std::string::npos) << info;
}

TEST(Mmio, FailuresAreReported) {
    MMIOINFO info{};
    std::string missing = windowsPath(sandbox() / "no" / "such" / "folder" / "x.wav");
    EXPECT_EQ(mmioOpenA(const_cast<LPSTR>(missing.c_str()), &info, MMIO_CREATE | MMIO_WRITE), nullptr);
    EXPECT_NE(info.wErrorRet, 0u);
    std::string readable = windowsPath(sandbox() / "r.wav");
    EXPECT_EQ(mmioOpenA(const_cast<LPSTR>(readable.c_str()), nullptr, MMIO_READ), nullptr) << "writing only";

    HMMIO f = mmioOpenA(const_cast<LPSTR>(readable.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(f, nullptr);
    // A chunk marked dirty at an offset where nothing was written: the ascend must refuse it
    // instead of patching a size there.
    MMCKINFO chunk{};
    chunk.dwDataOffset = 100;  // never created here
    chunk.dwFlags = MMIO_DIRTY;
    EXPECT_EQ(mmioAscend(f, &chunk, 0), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    EXPECT_EQ(mmioClose(f, 0), 0u);
    EXPECT_EQ(mmioClose(f, 0), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(mmioWrite(f, "x", 1), -1);
}

}  // namespace
