// The layer's sound calls: music through the media control interface, wave
// input and output, multimedia file I/O for RIFF files, the stop-only sound
// call, and the PCM side of the audio compression manager (acm.h).
//
// Everything plays to and records from the ALSA device that LH_ALSA_DEVICE
// names ("default" when unset). Device threads talk to ALSA and only post the
// MM_ messages to the callback window's thread; no call waits on a window.
// When the device cannot be opened the wave calls count no devices and every
// open fails (MMSYSERR_NODRIVER, MCIERR_CANNOT_LOAD_DRIVER).
#pragma once

#include "win32/base.h"
#include "win32/mmtimer.h"

#define LHWINMM_API __attribute__((visibility("default")))

extern "C" {

// ---- common results and messages ----
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_HANDLEBUSY 12
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define MM_MCINOTIFY 0x03B9
#define MM_WOM_OPEN 0x03BB
#define MM_WOM_CLOSE 0x03BC
#define MM_WOM_DONE 0x03BD
#define MM_WIM_OPEN 0x03BE
#define MM_WIM_CLOSE 0x03BF
#define MM_WIM_DATA 0x03C0

// ---- wave formats and buffers ----
#define WAVE_FORMAT_PCM 1
#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_QUERY 0x0001
#define WAVE_ALLOWSYNC 0x0002
#define CALLBACK_TYPEMASK 0x00070000L
#define CALLBACK_NULL 0x00000000L
#define CALLBACK_WINDOW 0x00010000L

#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes, as stored in files");
static_assert(__builtin_offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(__builtin_offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(__builtin_offsetof(WAVEFORMATEX, cbSize) == 16);

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_INQUEUE 0x00000010

// A buffer the application owns; the device reads or fills lpData between
// the write (or add) and the MM_ message that hands it back.
typedef struct wavehdr_tag {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
typedef struct mmtime_tag {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
    } u;
} MMTIME, *LPMMTIME;

DECLARE_HANDLE(HWAVEIN);
DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEIN* LPHWAVEIN;
typedef HWAVEOUT* LPHWAVEOUT;

// One device each way while the ALSA device opens, else 0.
LHWINMM_API UINT WINAPI waveOutGetNumDevs(void);
LHWINMM_API UINT WINAPI waveInGetNumDevs(void);

// PCM formats of 8 or 16 bits and 1 to 8 channels; callbacks CALLBACK_NULL
// (the application polls WHDR_DONE) or CALLBACK_WINDOW (wParam the device
// handle, lParam the header for DONE and DATA).
LHWINMM_API MMRESULT WINAPI waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                        DWORD_PTR instance, DWORD flags);
LHWINMM_API MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveOutPause(HWAVEOUT device);
LHWINMM_API MMRESULT WINAPI waveOutRestart(HWAVEOUT device);
LHWINMM_API MMRESULT WINAPI waveOutReset(HWAVEOUT device);
LHWINMM_API MMRESULT WINAPI waveOutClose(HWAVEOUT device);
LHWINMM_API MMRESULT WINAPI waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);

LHWINMM_API MMRESULT WINAPI waveInOpen(LPHWAVEIN in, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                       DWORD_PTR instance, DWORD flags);
LHWINMM_API MMRESULT WINAPI waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
LHWINMM_API MMRESULT WINAPI waveInStart(HWAVEIN device);
LHWINMM_API MMRESULT WINAPI waveInStop(HWAVEIN device);
LHWINMM_API MMRESULT WINAPI waveInReset(HWAVEIN device);
LHWINMM_API MMRESULT WINAPI waveInClose(HWAVEIN device);
LHWINMM_API MMRESULT WINAPI waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size);

// ---- the media control interface (command messages) ----
typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;

#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808

#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_OPEN_TYPE 0x00002000L
#define MCI_SEEK_TO_START 0x00000100L
#define MCI_SEEK_TO_END 0x00000200L

#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_EXTENSION_NOT_FOUND (MCIERR_BASE + 25)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)

typedef struct tagMCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS, *LPMCI_GENERIC_PARMS;

typedef struct tagMCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
} MCI_OPEN_PARMSA, *LPMCI_OPEN_PARMSA;

typedef struct tagMCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
} MCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

typedef struct tagMCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
} MCI_SEEK_PARMS, *LPMCI_SEEK_PARMS;

// MCI_OPEN by element alone (".mp3" and the other extensions the decoders
// know) or with the device type "waveaudio"; MCI_PLAY from the current
// position to the end (MCI_NOTIFY posts MM_MCINOTIFY with wParam the result
// and lParam the device id to the window in dwCallback); MCI_SEEK to the start
// or the end; MCI_STOP; MCI_CLOSE. Times are not supported (MCI_FROM, MCI_TO).
LHWINMM_API MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);

// ---- the sound call, used only to stop ----
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_PURGE 0x0040
#define SND_FILENAME 0x00020000L

// A null sound stops what this call started (it never starts anything here:
// a sound to play answers FALSE).
LHWINMM_API BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

// ---- multimedia file I/O, writing RIFF files ----
typedef DWORD FOURCC;
#define mmioFOURCC(c0, c1, c2, c3)                                                            \
    ((DWORD)(BYTE)(c0) | ((DWORD)(BYTE)(c1) << 8) | ((DWORD)(BYTE)(c2) << 16) |              \
     ((DWORD)(BYTE)(c3) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')

DECLARE_HANDLE(HMMIO);

#define MMIO_READ 0x00000000L
#define MMIO_WRITE 0x00000001L
#define MMIO_READWRITE 0x00000002L
#define MMIO_CREATE 0x00001000L
#define MMIO_ALLOCBUF 0x00010000L
#define MMIO_DIRTY 0x10000000L
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040

#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)

typedef struct _MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    void* htask;
    LONG cchBuffer;
    char* pchBuffer;
    char* pchNext;
    char* pchEndRead;
    char* pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
} MMIOINFO, *LPMMIOINFO;

typedef struct _MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
} MMCKINFO, *LPMMCKINFO;

// Opens a file (a Windows path) for writing; MMIO_CREATE truncates or creates
// it. Reading is not supported. Answers null on failure (with the reason in
// the info's wErrorRet when one is given).
LHWINMM_API HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
// The bytes written, or -1.
LHWINMM_API LONG WINAPI mmioWrite(HMMIO file, const char* data, LONG count);
// Writes a chunk header at the current position (a RIFF or LIST chunk with its
// form type) and leaves the position at the start of the chunk's data.
LHWINMM_API MMRESULT WINAPI mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags);
// Ends a chunk made by mmioCreateChunk at the current position: its size is
// corrected in the file and an odd chunk gets a zero pad byte.
LHWINMM_API MMRESULT WINAPI mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
LHWINMM_API MMRESULT WINAPI mmioClose(HMMIO file, UINT flags);

}  // extern "C"
