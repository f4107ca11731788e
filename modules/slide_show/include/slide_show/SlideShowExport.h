// The slide show written out as a folder that plays by itself: the player and
// its libraries in the root, the photos, the music, the page images, the
// player's "slideshow.cfg" and the log of written files in "dat\". Folders
// passed in and handed back end with a backslash; paths are ANSI (UTF-8).
#pragma once

#include "win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace slide_show {

inline constexpr const char kExportFolderName[] = "Brelvix Slide Show";
inline constexpr const char kPlayerBaseName[] = "SlideShow";
inline constexpr const char kCfgHeader[] = "Brelvix SlideShow Config File";
inline constexpr int kCfgHeaderSize = 30;
inline constexpr int kCfgMusicNameSize = 260;
inline constexpr int kCfgPhotoNameSize = 780;
inline constexpr int kCfgPhotoRecordSize = 788;
inline constexpr int kCfgFixedSize = kCfgHeaderSize + 4 + kCfgMusicNameSize;  // 294

// The player and its libraries, in copy order; entry 0 is written as "Slideshow.exe".
inline constexpr const char* kPlayerFiles[] = {"Slideshow.sse", "SlideshowRes.dll", "OrloDll.dll",
                                               "FpxCodec.dll", "FPXCODEC.DLL", "JPEGCODEC.DLL"};
inline constexpr int kPlayerFileCount = 6;

// Export results.
enum ExportResult {
    kExportNothing = 0,   // nothing usable written; the folder stays
    kExportDone = 1,
    kExportNoSpace = 2,   // the folder is removed
    kExportNoFolder = 4,  // the folder, its dat folder or the log could not be made
    kExportCancelled = 5  // Escape; the folder is removed
};

// The name a player file is written under ("Slideshow.sse" -> "Slideshow.exe").
std::string PlayerTargetName(int entry);

// Makes path\base (or path\base1, base2, ... when taken) and its "dat\";
// 1 with `path` (MAX_PATH bytes) holding the new folder and a backslash.
int CreateExportFolder(char* path, const char* base);
// The bytes of the photos that can be read plus the music when it plays.
uint64_t GetSlideShowDataSize();
// Writes "AutoRun.inf" into the root (the dat folder's parent) and starts
// the log with it and the player; 0 when the log cannot be created.
int WriteExportLog(const char* playerBase, const char* dat);
int WriteAutoRunInf(const char* playerBase, const char* root);
// Adds a line for `name`: under the root for ".dll" files, else under dat.
int AppendExportLog(const char* name, const char* logBase, const char* dat);
// The player's configuration for the session's photos under `names` (one per photo).
int WriteSlideShowCfg(const char* dat, const std::vector<std::string>& names);
// Copies the photos, the cfg, the player files, the music and the page
// images: 1 done, 0 nothing usable (or a player file missing), 5 cancelled.
int CopySlideShowFiles(const char* dat);
// The root of a dat folder ("X:\a\dat\" -> "X:\a\").
std::string ExportRootOf(const char* dat);
// The first free output name for `name` in `folder`: name, then name_0, name_1, ...
std::string FreeOutputName(const char* folder, const char* name);

// The names under which the photos go on a disc, one per photo ("" for a
// photo that is not placed): the file name, a name whose stem is over 50
// characters cut to 50 with "_<counter>", and a name already taken numbered
// as the folder export numbers its copies.
std::vector<std::string> DiscPhotoNames();

// The staging folder of a disc write: the generated files live here.
struct DiscStaging {
    std::string dat;        // "...\Browser\Brelvix Slide Show\Dat\"
    bool madeRoot = false;  // this layout created the staging root
};
// Writes AutoRun.inf, the log and slideshow.cfg into the staging folder and
// adds every file of the disc to the disc library's layout. 1 when built; 0
// when the staging folder, the log or the cfg cannot be made, the photo
// list is empty or the library refused a file.
int BuildSlideShowDiscLayout(DiscStaging* staging);

// What the export asks of the machine, replaceable in tests.
struct ExportEnvironment {
    std::function<uint64_t(const char* folder)> freeBytes;  // GetDiskFreeBytes
    std::function<std::string()> hostFolder;                // GetProgramDir
    std::function<std::string()> userDataFolder;            // BuildUserDataFolder
};
void SetExportEnvironmentForTesting(ExportEnvironment environment);

}  // namespace slide_show
