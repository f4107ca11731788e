// The audio compression manager's PCM side and its format chooser.
#include "winmm/acm.h"

#include "win32/combobox.h"
#include "win32/dialog.h"
#include "win32/user.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both details calls and the chooser report this one tag name, so the text a program gets matches
// the entry in the dialog's tag list.
constexpr const char* kPcmName = "PCM";
constexpr DWORD kMaxFormatSize = sizeof(WAVEFORMATEX);
constexpr DWORD kPcmFormatSize = 16;  // a PCM format needs no cbSize
constexpr unsigned kRates[] = {8000, 11025, 22050, 44100};

// The standard PCM formats, by rate, then bits, then channels.
std::vector<WAVEFORMATEX> standardFormats() {
    std::vector<WAVEFORMATEX> out;
    for (unsigned rate : kRates)
        for (WORD bits : {WORD(8), WORD(16)})
            for (WORD channels : {WORD(1), WORD(2)}) {
                WAVEFORMATEX f{};
                f.wFormatTag = WAVE_FORMAT_PCM;
                f.nChannels = channels;
                f.nSamplesPerSec = rate;
                // The byte rate below builds on this frame size: 16-bit stereo gives 2 * 16 / 8 =
                // 4 bytes, and at 44100 Hz 176400 bytes a second.
                f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
                f.nAvgBytesPerSec = rate * f.nBlockAlign;
                f.wBitsPerSample = bits;
                out.push_back(f);
            }
    return out;
}

// Null counts as not PCM. Channel counts above 2 pass as long as the block size agrees, 6 bytes
// for three 16-bit channels, which is why formatName can also write a channel number.
bool isPcm(const WAVEFORMATEX* f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nChannels >= 1 && f->nSamplesPerSec > 0 &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// "11.025 kHz, 8 Bit, Mono".
std::string formatName(const WAVEFORMATEX& f) {
    char channels[32];
    if (f.nChannels == 1)
        std::snprintf(channels, sizeof channels, "Mono");
    else if (f.nChannels == 2)
        std::snprintf(channels, sizeof channels, "Stereo");
    else
        std::snprintf(channels, sizeof channels, "%u Channels", unsigned(f.nChannels));
    char text[ACMFORMATDETAILS_FORMAT_CHARS];
    // The remainder is padded to three digits: 11025 splits into 11 and 25 and must read 11.025,
    // not 11.25.
    std::snprintf(text, sizeof text, "%u.%03u kHz, %u Bit, %s", unsigned(f.nSamplesPerSec / 1000),
                  unsigned(f.nSamplesPerSec % 1000), unsigned(f.wBitsPerSample), channels);
    return text;
}

// Cuts a name that is too long and still ends it with a zero. Passing the name as an argument
// keeps a percent sign in it from being read as a format.
void copyName(char* to, size_t room, const std::string& name) {
    std::snprintf(to, room, "%s", name.c_str());
}

// The format as a caller's buffer takes it: 16 bytes, or 18 with a zero cbSize.
void storeFormat(const WAVEFORMATEX& f, WAVEFORMATEX* to, DWORD room) {
    WAVEFORMATEX copy = f;
    copy.cbSize = 0;
    std::memcpy(to, &copy, std::min<DWORD>(room, sizeof copy));
}

// Compares the fields before cbSize, which a 16-byte caller's format does not have. The derived
// block size and byte rate must match too.
bool sameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return std::memcmp(&a, &b, kPcmFormatSize) == 0;
}

// ---- the chooser dialog ----

struct Chooser {
    std::vector<WAVEFORMATEX> formats;
    int initial = 0;
    int chosen = -1;
};

// Low byte first, as the template is read in memory: 0x1234 becomes 0x34, 0x12. putDword keeps the
// same order by writing its low word first.
void putWord(std::vector<uint8_t>& t, uint16_t v) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
}
void putDword(std::vector<uint8_t>& t, uint32_t v) {
    putWord(t, static_cast<uint16_t>(v));
    putWord(t, static_cast<uint16_t>(v >> 16));
}
// ASCII texts only: the chooser's own captions and the caller's title.
void putText(std::vector<uint8_t>& t, const std::string& s) {
    // Works byte by byte, so a character of several bytes becomes as many question marks.
    for (unsigned char c : s)
        putWord(t, c < 0x80 ? c : '?');
    putWord(t, 0);
}
void putItem(std::vector<uint8_t>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
             const std::string& text) {
    // A dialog item must start on a 4-byte boundary counted from the template's start. The texts
    // are made of 2-byte units, so the item before may end halfway and need two zero bytes.
    while (t.size() % 4)
        t.push_back(0);
    putDword(t, style | WS_CHILD | WS_VISIBLE);
    putDword(t, 0);
    putWord(t, static_cast<uint16_t>(x)), putWord(t, static_cast<uint16_t>(y));
    putWord(t, static_cast<uint16_t>(cx)), putWord(t, static_cast<uint16_t>(cy));
    putWord(t, id);
    // The 0xFFFF says that a predefined class number follows instead of a class name.
    putWord(t, 0xFFFF), putWord(t, cls);
    putText(t, text);
    putWord(t, 0);  // no creation data
}

// Builds the dialog in memory, so no resource is needed. The fields must follow the order of the
// Win32 dialog template: header, menu, class, title, font, then the items.
std::vector<uint8_t> chooserTemplate(const std::string& title) {
    std::vector<uint8_t> t;
    putDword(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    putDword(t, 0);
    // The item count, which must equal the number of putItem calls below.
    putWord(t, 6);
    putWord(t, 20), putWord(t, 20), putWord(t, 220), putWord(t, 72);
    putWord(t, 0);  // no menu
    putWord(t, 0);  // the dialog class
    putText(t, title);
    // The point size and face name are read because DS_SETFONT is set above; without that flag
    // they would be taken for the first item.
    putWord(t, 8);
    putText(t, "MS Shell Dlg");
    putItem(t, SS_LEFT, 7, 9, 40, 8, 0xFFFF, 0x0082, "&Format:");
    putItem(t, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 7, 163, 60, IDD_ACMFORMATCHOOSE_CMB_FORMATTAG, 0x0085,
            "");
    putItem(t, SS_LEFT, 7, 27, 40, 8, 0xFFFF, 0x0082, "&Attributes:");
    // The list has no sorting style, so its rows keep the order of Chooser::formats. chooserProc
    // relies on that when it uses the selected row as an index.
    putItem(t, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 25, 163, 120, IDD_ACMFORMATCHOOSE_CMB_FORMAT, 0x0085,
            "");
    putItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 106, 51, 50, 14, IDOK, 0x0080, "OK");
    putItem(t, WS_TABSTOP, 163, 51, 50, 14, IDCANCEL, 0x0080, "Cancel");
    return t;
}

INT_PTR CALLBACK chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* c = reinterpret_cast<Chooser*>(lParam);
        // Kept with the dialog because WM_COMMAND does not carry the Chooser pointer that arrives
        // here.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        HWND tags = GetDlgItem(dialog, IDD_ACMFORMATCHOOSE_CMB_FORMATTAG);
        SendMessageA(tags, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPcmName));
        SendMessageA(tags, CB_SETCURSEL, 0, 0);
        HWND list = GetDlgItem(dialog, IDD_ACMFORMATCHOOSE_CMB_FORMAT);
        for (const auto& f : c->formats) {
            std::string name = formatName(f);
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(c->initial), 0);
        // The keyboard starts on the formats, the choice a user came for.
        SetFocus(list);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
            LRESULT i = SendDlgItemMessageA(dialog, IDD_ACMFORMATCHOOSE_CMB_FORMAT, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives a negative value when nothing is selected. Then chosen stays -1
            // and acmFormatChooseA falls back to the initial format.
            if (c && i >= 0 && i < static_cast<LRESULT>(c->formats.size()))
                c->chosen = static_cast<int>(i);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

extern "C" {

// Answers with 18, the most storeFormat ever writes, so a buffer of this size holds any format
// returned here.
MMRESULT WINAPI acmMetrics(HACMOBJ, UINT metric, LPVOID value) {
    if (!value)
        return MMSYSERR_INVALPARAM;
    if (metric != ACM_METRIC_MAX_SIZE_FORMAT)
        return MMSYSERR_NOTSUPPORTED;
    *static_cast<DWORD*>(value) = kMaxFormatSize;
    return MMSYSERR_NOERROR;
}

// The switch only decides whether the query can mean PCM; the three kinds of query then share one
// answer. The flags are compared whole, so an extra bit gives MMSYSERR_INVALFLAG.
MMRESULT WINAPI acmFormatTagDetailsA(HACMDRIVER, LPACMFORMATTAGDETAILSA d, DWORD flags) {
    if (!d || d->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    switch (flags) {
    case ACM_FORMATTAGDETAILSF_INDEX:
        if (d->dwFormatTagIndex != 0)
            return ACMERR_NOTPOSSIBLE;
        break;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
        if (d->dwFormatTag != WAVE_FORMAT_PCM)
            return ACMERR_NOTPOSSIBLE;
        break;
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE:
        // 0 asks for the largest of all tags; PCM is the only one.
        if (d->dwFormatTag != 0 && d->dwFormatTag != WAVE_FORMAT_PCM)
            return ACMERR_NOTPOSSIBLE;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    d->dwFormatTagIndex = 0;
    d->dwFormatTag = WAVE_FORMAT_PCM;
    d->cbFormatSize = kPcmFormatSize;
    d->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
    // Four rates, two sample sizes and two channel counts make 16, so acmFormatDetailsA accepts
    // indexes 0 to 15.
    d->cStandardFormats = static_cast<DWORD>(standardFormats().size());
    copyName(d->szFormatTag, sizeof d->szFormatTag, kPcmName);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmFormatDetailsA(HACMDRIVER, LPACMFORMATDETAILSA d, DWORD flags) {
    // The size check covers both directions: an index query writes to pwfx, a format query reads
    // from it.
    if (!d || d->cbStruct < sizeof(ACMFORMATDETAILSA) || !d->pwfx || d->cbwfx < kPcmFormatSize)
        return MMSYSERR_INVALPARAM;
    if (d->dwFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    WAVEFORMATEX f{};
    switch (flags) {
    case ACM_FORMATDETAILSF_INDEX: {
        auto all = standardFormats();
        if (d->dwFormatIndex >= all.size())
            return ACMERR_NOTPOSSIBLE;
        f = all[d->dwFormatIndex];
        storeFormat(f, d->pwfx, d->cbwfx);
        break;
    }
    case ACM_FORMATDETAILSF_FORMAT:
        // Reads just 16 bytes, since the caller's buffer may end there; the rest of f stays zero.
        std::memcpy(&f, d->pwfx, kPcmFormatSize);
        if (!isPcm(&f))
            return ACMERR_NOTPOSSIBLE;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    d->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
    copyName(d->szFormat, sizeof d->szFormat, formatName(f));
    return MMSYSERR_NOERROR;
}

// Filters the standard formats, shows what is left and copies the pick back. The caller's buffers
// are written only after OK.
MMRESULT WINAPI acmFormatChooseA(LPACMFORMATCHOOSEA c) {
    if (!c || c->cbStruct < sizeof(ACMFORMATCHOOSEA) || !c->pwfx)
        return MMSYSERR_INVALPARAM;
    if (c->fdwStyle & (ACMFORMATCHOOSE_STYLEF_ENABLEHOOK | ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATE |
                       ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATEHANDLE))
        return MMSYSERR_INVALFLAG;
    if (c->cbwfx < kPcmFormatSize)
        return ACMERR_NOTPOSSIBLE;
    constexpr DWORD kFieldFlags = ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS |
                                  ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_WBITSPERSAMPLE;
    // The input and output flags are accepted but do not narrow the list; an unknown flag is
    // refused.
    if (c->fdwEnum & ~(kFieldFlags | ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT))
        return MMSYSERR_INVALFLAG;
    // Must come before the loop, which reads pwfxEnum without checking it again.
    if ((c->fdwEnum & kFieldFlags) && !c->pwfxEnum)
        return MMSYSERR_INVALPARAM;

    Chooser chooser;
    // The filters add up: asking for 44100 Hz leaves four formats, and asking for stereo as well
    // leaves two.
    for (const auto& f : standardFormats()) {
        const WAVEFORMATEX* e = c->pwfxEnum;
        if ((c->fdwEnum & ACM_FORMATENUMF_WFORMATTAG) && e->wFormatTag != f.wFormatTag)
            continue;
        if ((c->fdwEnum & ACM_FORMATENUMF_NCHANNELS) && e->nChannels != f.nChannels)
            continue;
        if ((c->fdwEnum & ACM_FORMATENUMF_NSAMPLESPERSEC) && e->nSamplesPerSec != f.nSamplesPerSec)
            continue;
        if ((c->fdwEnum & ACM_FORMATENUMF_WBITSPERSAMPLE) && e->wBitsPerSample != f.wBitsPerSample)
            continue;
        chooser.formats.push_back(f);
    }
    // An empty list must end here, because the initial index 0 is used below as a real entry. A
    // filter for 48000 Hz, for example, matches nothing.
    if (chooser.formats.empty())
        return MMSYSERR_NODRIVER;
    // Without a match the selection stays on the first format offered.
    if (c->fdwStyle & ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT) {
        WAVEFORMATEX current{};
        std::memcpy(&current, c->pwfx, kPcmFormatSize);
        for (size_t i = 0; i < chooser.formats.size(); ++i)
            if (sameFormat(chooser.formats[i], current))
                chooser.initial = static_cast<int>(i);
    }
    auto form = chooserTemplate(c->pszTitle ? c->pszTitle : "Sound Selection");
    INT_PTR answer = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(form.data()), c->hwndOwner,
                                             chooserProc, reinterpret_cast<LPARAM>(&chooser));
    // Cancel and a dialog that could not be created both end here.
    if (answer != IDOK)
        return ACMERR_CANCELED;
    if (chooser.chosen < 0)
        chooser.chosen = chooser.initial;  // answered without being shown: the format it opened with
    const WAVEFORMATEX& f = chooser.formats[static_cast<size_t>(chooser.chosen)];
    storeFormat(f, c->pwfx, c->cbwfx);
    copyName(c->szFormatTag, sizeof c->szFormatTag, kPcmName);
    copyName(c->szFormat, sizeof c->szFormat, formatName(f));
    if (c->pszName && c->cchName > 0)
        c->pszName[0] = 0;  // no named formats
    return MMSYSERR_NOERROR;
}

}  // extern "C"
