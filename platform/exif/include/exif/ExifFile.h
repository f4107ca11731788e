// The Exif library: Exif information and voice notes of JPEG photos, through
// its one instance g_ExifFile.
//
// Two checks answer the opposite of their names, as their callers rely on:
// CheckIsExifJPEG is 0 for a JPEG that carries Exif data, CheckExifJPEGWithAudio
// is 0 for a photo that has a voice note. A voice note is a wave file kept in
// the JPEG itself (docs/exif.md), or a camera's sound file named by the Exif
// tag RelatedSoundFile beside the photo. Changes are written into a temporary
// file renamed over the photo, and the compressed picture is copied unchanged;
// a failure leaves the photo as it was. Playback goes to the ALSA device
// LH_ALSA_DEVICE names ("default" when unset).
#pragma once

#include "win32.h"

#define EXIF_API __attribute__((visibility("default")))

class EXIF_API CExifFile {
public:
    CExifFile();
    ~CExifFile();
    CExifFile(const CExifFile&) = delete;
    CExifFile& operator=(const CExifFile&) = delete;

    int CheckIsExifJPEG(const char* path);
    int CheckExifJPEGWithAudio(const char* path);
    int CheckIsPlayingExifJPEGAudio(const char* path);
    // Starts playing the photo's note on a thread of the library's; nonzero when it started.
    int PlaybackExifJPEGAudio(const char* path, int flag);
    int StopPlaybackExifJPEGAudio(const char* path);
    // Puts the wave file into the photo as its note (replacing one it had); nonzero on success.
    int ChangeExifAudio(const char* path, const char* wavePath);
    // Writes the picture (a packed DIB) as a new Exif JPEG at the quality (1..100), with or without a note.
    int CreateNewExifJPEGWithAudio(const char* path, HGLOBAL dib, int quality, const char* wavePath);
    int CreateNewExifJPEG(const char* path, HGLOBAL dib, int quality);
    // Encodes the picture anew over an Exif JPEG, keeping its Exif segment and note.
    int SaveBackExifJPEG(const char* path, HGLOBAL dib, int quality);
    int SaveBackExifJPEGEx(const char* path, HGLOBAL dib, int thumbWidth, int thumbHeight, int quality);
    // The Exif version as four digits ("0220"), into a buffer of at least 5 bytes; nonzero when found.
    int GetExifVer(const char* path, char* text);
    // A window of ours listing the photo's tags, owned by the owner; answers it (null when unreadable).
    HWND ShowExifInfo(HWND owner, const char* path, int flag);
    void SetExif22Support(int on);
    void SetExifInfoLess(int on);
    // Stops playback and lets go of what the library holds.
    void Clean();
};

EXIF_API extern CExifFile g_ExifFile;
