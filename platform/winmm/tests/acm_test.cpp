// The compression manager's PCM answers and the format chooser, driven with keys.
#include "SoundTesting.h"

#include <cstring>

using namespace soundtest;
namespace headless = lh::win32::headless;

namespace {

class Acm : public SoundTest {};

TEST_F(Acm, MetricsAndTheNamesOfPcm) {
    DWORD largest = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &largest), 0u);
    // The size of a WAVEFORMATEX with no extra bytes: 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18. The chooser
    // tests size their buffers by it.
    EXPECT_EQ(largest, 18u);
    EXPECT_EQ(acmMetrics(nullptr, 99, &largest), static_cast<MMRESULT>(MMSYSERR_NOTSUPPORTED));

    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = WAVE_FORMAT_PCM;
    ASSERT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), 0u);
    EXPECT_STREQ(tag.szFormatTag, "PCM");
    // The loop over the format indexes at the end of this test relies on this count, going from 0
    // to 15.
    EXPECT_EQ(tag.cStandardFormats, 16u);
    tag.dwFormatTag = 2;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG),
              static_cast<MMRESULT>(ACMERR_NOTPOSSIBLE));

    struct Case {
        WAVEFORMATEX format;
        const char* name;
    };
    // The names give the rate in kHz with three decimals, so 44100 becomes 44.100, then the bits
    // and the channels in words.
    const Case cases[] = {
        {pcm(11025, 1, 8), "11.025 kHz, 8 Bit, Mono"},
        {pcm(44100, 2, 16), "44.100 kHz, 16 Bit, Stereo"},
        {pcm(8000, 2, 8), "8.000 kHz, 8 Bit, Stereo"},
    };
    for (const Case& c : cases) {
        // A copy, because pwfx takes a pointer to a format that may be written, and the cases are
        // const.
        WAVEFORMATEX f = c.format;
        ACMFORMATDETAILSA d{};
        d.cbStruct = sizeof d;
        d.dwFormatTag = WAVE_FORMAT_PCM;
        d.pwfx = &f;
        d.cbwfx = sizeof f;
        // This query takes the format and answers its name; the one by index below fills in the
        // format as well.
        ASSERT_EQ(acmFormatDetailsA(nullptr, &d, ACM_FORMATDETAILSF_FORMAT), 0u) << c.name;
        EXPECT_STREQ(d.szFormat, c.name);
    }
    // Every listed format has a name within the sizes the callers keep.
    for (DWORD i = 0; i < 16; ++i) {
        WAVEFORMATEX f{};
        ACMFORMATDETAILSA d{};
        d.cbStruct = sizeof d;
        d.dwFormatTag = WAVE_FORMAT_PCM;
        d.dwFormatIndex = i;
        d.pwfx = &f;
        d.cbwfx = sizeof f;
        ASSERT_EQ(acmFormatDetailsA(nullptr, &d, ACM_FORMATDETAILSF_INDEX), 0u);
        // Below 128 and not equal to it, which leaves room for the terminating zero.
        EXPECT_LT(std::strlen(d.szFormat), 128u);
        EXPECT_EQ(f.nAvgBytesPerSec, f.nSamplesPerSec * f.nBlockAlign);
    }
}

// What the chooser left behind, copied out of its parameter block, which is local to choose().
struct Chosen {
    MMRESULT result;
    std::vector<uint8_t> format;
    std::string tag, name;
};

// Runs the chooser shown for real, pressing the keys one per idle turn of its loop.
Chosen choose(HWND owner, const WAVEFORMATEX& start, std::vector<UINT> keys) {
    headless::setAnswerHook([](const headless::PromptCall&) { return headless::kShowPrompt; });
    size_t next = 0;
    // noticeProc calls this hook when the owner gets WM_ENTERIDLE, so the owner has to be a window
    // from makeWindow(). One key goes in per call, and once the list is used up the hook does
    // nothing.
    onIdle() = [&](HWND) {
        if (next < keys.size())
            headless::keyPress(keys[next++]);
    };
    Chosen out;
    out.format.assign(18, 0xEE);
    std::memcpy(out.format.data(), &start, sizeof start);
    ACMFORMATCHOOSEA c{};
    c.cbStruct = sizeof c;
    c.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    c.hwndOwner = owner;
    c.pwfx = reinterpret_cast<LPWAVEFORMATEX>(out.format.data());
    c.cbwfx = 18;
    c.pszTitle = "Recording format";
    // Only the format tag matters for ACM_FORMATENUMF_WFORMATTAG, so the other values stay zero.
    WAVEFORMATEX pcmOnly = pcm(0, 0, 0);
    c.fdwEnum = ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_WFORMATTAG;
    c.pwfxEnum = &pcmOnly;
    out.result = acmFormatChooseA(&c);
    out.tag = c.szFormatTag;
    out.name = c.szFormat;
    // The hook refers to next and keys, which end with this function, so it must not stay
    // installed.
    onIdle() = nullptr;
    return out;
}

TEST_F(Acm, TheChooserStartsAtTheGivenFormatAndAnswersTheOnePicked) {
    WAVEFORMATEX start = pcm(11025, 1, 8);
    // From 11025 Hz 8-bit mono, seven steps down the list: 22050 Hz, 16 bits, stereo.
    Chosen c = choose(window, start, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_EQ(c.result, 0u);
    WAVEFORMATEX got{};
    std::memcpy(&got, c.format.data(), 18);
    EXPECT_EQ(got.wFormatTag, 1);
    EXPECT_EQ(got.nChannels, 2);
    EXPECT_EQ(got.nSamplesPerSec, 22050u);
    // Two channels of 16 bits make a block of 4 bytes, and 22050 * 4 = 88200.
    EXPECT_EQ(got.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(got.nBlockAlign, 4);
    EXPECT_EQ(got.wBitsPerSample, 16);
    EXPECT_EQ(got.cbSize, 0);
    EXPECT_EQ(c.tag, "PCM");
    EXPECT_EQ(c.name, "22.050 kHz, 16 Bit, Stereo");

    auto calls = headless::promptCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().caption, "Recording format");
    EXPECT_EQ(calls.back().owner, window);
}

TEST_F(Acm, CancelLeavesTheCallersFormat) {
    WAVEFORMATEX start = pcm(22050, 2, 16);
    // Two ways to cancel: the Escape key, and the Cancel button reached with Tab.
    for (UINT key : {UINT(VK_ESCAPE), UINT(VK_TAB)}) {
        // Home first moves the selection away from the starting format, so there is a change for
        // the cancel to throw away.
        std::vector<UINT> keys = {VK_HOME, key};
        if (key == VK_TAB)
            keys = {VK_HOME, VK_TAB, VK_TAB, VK_SPACE};  // from the formats past OK to Cancel, pressed
        Chosen c = choose(window, start, keys);
        EXPECT_EQ(c.result, static_cast<MMRESULT>(ACMERR_CANCELED));
        // Built the same way as the buffer in choose(), so comparing all 18 bytes shows that a
        // cancelled chooser wrote nothing into it.
        std::vector<uint8_t> expected(18, 0xEE);
        std::memcpy(expected.data(), &start, sizeof start);
        EXPECT_EQ(c.format, expected);
    }
}

TEST_F(Acm, TheChooserRefusesWhatItCannotDo) {
    std::vector<uint8_t> format(18);
    // One block serves all three refusals. Each step mends the field that the step before spoiled,
    // so only one thing is wrong at a time.
    ACMFORMATCHOOSEA c{};
    c.cbStruct = sizeof c;
    c.pwfx = reinterpret_cast<LPWAVEFORMATEX>(format.data());
    c.cbwfx = 18;
    c.fdwStyle = ACMFORMATCHOOSE_STYLEF_ENABLEHOOK;
    EXPECT_EQ(acmFormatChooseA(&c), static_cast<MMRESULT>(MMSYSERR_INVALFLAG));
    c.fdwStyle = 0;
    // Ten bytes cannot hold the 18 of a WAVEFORMATEX.
    c.cbwfx = 10;
    EXPECT_EQ(acmFormatChooseA(&c), static_cast<MMRESULT>(ACMERR_NOTPOSSIBLE));
    c.cbwfx = 18;
    WAVEFORMATEX other = pcm(8000, 1, 8);
    other.wFormatTag = 0x55;
    // The list is limited to a tag that is not PCM's, and no format is expected to be left to
    // choose from.
    c.fdwEnum = ACM_FORMATENUMF_WFORMATTAG;
    c.pwfxEnum = &other;
    EXPECT_EQ(acmFormatChooseA(&c), static_cast<MMRESULT>(MMSYSERR_NODRIVER));
}

}  // namespace
