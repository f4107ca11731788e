// The audio compression manager's PCM side: format metrics, the PCM tag and
// its formats by name, and the format chooser, a modal dialog of the layer's
// dialog manager listing 8 and 16 bits, mono and stereo, at 8000, 11025,
// 22050 and 44100 Hz. No codec stands behind it: every other tag is unknown.
#pragma once

#include "winmm/winmm.h"

extern "C" {

DECLARE_HANDLE(HACMOBJ);
DECLARE_HANDLE(HACMDRIVER);

#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

#define ACM_METRIC_MAX_SIZE_FORMAT 50

// The largest format any tag has: a WAVEFORMATEX of PCM, 18 bytes.
LHWINMM_API MMRESULT WINAPI acmMetrics(HACMOBJ object, UINT metric, LPVOID value);

#define ACMFORMATTAGDETAILS_FORMATTAG_CHARS 48
#define ACMFORMATDETAILS_FORMAT_CHARS 128

#define ACMDRIVERDETAILS_SUPPORTF_CODEC 0x00000001L
#define ACMDRIVERDETAILS_SUPPORTF_CONVERTER 0x00000002L

#define ACM_FORMATTAGDETAILSF_INDEX 0x00000000L
#define ACM_FORMATTAGDETAILSF_FORMATTAG 0x00000001L
#define ACM_FORMATTAGDETAILSF_LARGESTSIZE 0x00000002L

typedef struct tACMFORMATTAGDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatTagIndex;
    DWORD dwFormatTag;
    DWORD cbFormatSize;
    DWORD fdwSupport;
    DWORD cStandardFormats;
    char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
} ACMFORMATTAGDETAILSA, *LPACMFORMATTAGDETAILSA;

#define ACM_FORMATDETAILSF_INDEX 0x00000000L
#define ACM_FORMATDETAILSF_FORMAT 0x00000001L

typedef struct tACMFORMATDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatIndex;
    DWORD dwFormatTag;
    DWORD fdwSupport;
    LPWAVEFORMATEX pwfx;
    DWORD cbwfx;
    char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
} ACMFORMATDETAILSA, *LPACMFORMATDETAILSA;

// Tag details by index (0 is PCM), by tag or for the largest format; the
// tag's name is "PCM".
LHWINMM_API MMRESULT WINAPI acmFormatTagDetailsA(HACMDRIVER driver, LPACMFORMATTAGDETAILSA details, DWORD flags);
// Format details by index into PCM's list or for the format in pwfx; the name
// reads like "11.025 kHz, 8 Bit, Mono".
LHWINMM_API MMRESULT WINAPI acmFormatDetailsA(HACMDRIVER driver, LPACMFORMATDETAILSA details, DWORD flags);

#define ACMFORMATCHOOSE_STYLEF_SHOWHELP 0x00000004L
#define ACMFORMATCHOOSE_STYLEF_ENABLEHOOK 0x00000008L
#define ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATE 0x00000010L
#define ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATEHANDLE 0x00000020L
#define ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT 0x00000040L

#define ACM_FORMATENUMF_WFORMATTAG 0x00010000L
#define ACM_FORMATENUMF_NCHANNELS 0x00020000L
#define ACM_FORMATENUMF_NSAMPLESPERSEC 0x00040000L
#define ACM_FORMATENUMF_WBITSPERSAMPLE 0x00080000L
#define ACM_FORMATENUMF_CONVERT 0x00100000L
#define ACM_FORMATENUMF_SUGGEST 0x00200000L
#define ACM_FORMATENUMF_HARDWARE 0x00400000L
#define ACM_FORMATENUMF_INPUT 0x00800000L
#define ACM_FORMATENUMF_OUTPUT 0x01000000L

typedef UINT(CALLBACK* ACMFORMATCHOOSEHOOKPROCA)(HWND, UINT, WPARAM, LPARAM);

typedef struct tACMFORMATCHOOSEA {
    DWORD cbStruct;
    DWORD fdwStyle;
    HWND hwndOwner;
    LPWAVEFORMATEX pwfx;
    DWORD cbwfx;
    LPCSTR pszTitle;
    char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
    char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
    LPSTR pszName;
    DWORD cchName;
    DWORD fdwEnum;
    LPWAVEFORMATEX pwfxEnum;
    HINSTANCE hInstance;
    LPCSTR pszTemplateName;
    LPARAM lCustData;
    ACMFORMATCHOOSEHOOKPROCA pfnHook;
} ACMFORMATCHOOSEA, *LPACMFORMATCHOOSEA;

// The chooser's control ids, for tests and tools that drive it.
#define IDD_ACMFORMATCHOOSE_CMB_FORMATTAG 101
#define IDD_ACMFORMATCHOOSE_CMB_FORMAT 102

// Runs the chooser owned by hwndOwner. On OK the chosen format is copied into
// pwfx (cbwfx must hold 18 bytes), its names into szFormatTag and szFormat and
// MMSYSERR_NOERROR answered; Cancel answers ACMERR_CANCELED and leaves pwfx
// as it was. Hooks and custom templates are refused (MMSYSERR_INVALFLAG).
LHWINMM_API MMRESULT WINAPI acmFormatChooseA(LPACMFORMATCHOOSEA choose);

}  // extern "C"
