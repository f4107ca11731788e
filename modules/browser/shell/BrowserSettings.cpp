/*
 * Loads the browser's options when Settings is first called and keeps them in one shared object.
 * Most setters change the field and write the ini at once, and the destructor writes a set of
 * fields again, so direct changes to those are saved too. Recent photos live only in memory
 * between loading and SaveRecentPhotos, which the destructor calls. The slide-show and sort-order
 * functions bypass the object and go to the ini each time.
 */
#include "BrowserSettings.h"

#include "BrowserUtilities.h"
#include "support/Paths.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace browser {

namespace {

constexpr const char* kCustomUi = "CUSTOMUI";
// The section names serve both reading and writing, so a changed spelling would no longer find the
// values users have saved.
constexpr const char* kBrowserInit = "BrwoserInit";
constexpr const char* kWizard = "BrwoseWizard";
constexpr const char* kRecent = "BS_RecentPhotos";
constexpr const char* kRecentKey = "RECENT_BS_FILE";
constexpr const char* kSlideShow = "SLIDESHOW";

std::unique_ptr<BrowserSettings> g_settings;

const char* ini() { return GetIniFilePath(); }
const char* setFile() { return GetSetFilePath(); }

int readInt(const char* section, const char* key, int fallback, const char* file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file));
}

// The buffer must hold MAX_PATH characters, because that size is passed whatever the caller's
// array is.
void readText(const char* section, const char* key, const char* fallback, char* out, const char* file) {
    GetPrivateProfileStringA(section, key, fallback, out, MAX_PATH, file);
}

void writeInt(const char* section, const char* key, int value) {
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(section, key, text, ini());
}

void writeText(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, ini());
}

// Cuts the text at 259 characters and terminates it; null becomes empty text.
void copyPath(char* out, const char* in) { lstrcpynA(out, in ? in : "", MAX_PATH); }

void addBackslash(char* path) {
    std::size_t n = std::strlen(path);
    // Text of up to 258 characters can grow by one and still fit MAX_PATH with its terminator;
    // longer text is left as it is. Empty text becomes a single backslash.
    if ((n == 0 || path[n - 1] != '\\') && n + 1 < MAX_PATH) {
        path[n] = '\\';
        path[n + 1] = '\0';
    }
}

// A stored folder that is too short to be one, or no longer exists, becomes My Pictures.
void folderOrMyPictures(char* folder) {
    if (folder[0] && std::strlen(folder) >= 2) {
        // Added before the test so that "D:" is checked as the root "D:\" and not as the current
        // folder of that drive.
        addBackslash(folder);
        if (PathExists(folder))
            return;
    }
    if (!GetMyPicturesPath(folder))
        folder[0] = '\0';
}

}  // namespace

BrowserSettings& Settings() {
    // A call after ReleaseSettings makes a new object, which reads the files again and writes them
    // back when it goes.
    if (!g_settings)
        g_settings = std::make_unique<BrowserSettings>();
    return *g_settings;
}

void ReleaseSettings() { g_settings.reset(); }

// Order matters in two places: showWizard must be read before the two first-paint flags, and
// maxRecentPhoto before the loop that loads the photos, since it bounds both the keys read and the
// list.
BrowserSettings::BrowserSettings() {
    exifInfoLess = readInt("USER", "EXIFINFOLESS", 0, setFile());
    showNavigation = readInt(kCustomUi, "ShowNavigation", 2, ini());
    iconMethod = readInt(kCustomUi, "IconMethod", 0, ini());
    readText(kCustomUi, "ViewCtrlItems", "0123456789abcdefg", viewCtrlItems, ini());
    startMethod = readInt(kCustomUi, "StartMethod", 0, ini());
    navigatePos = readInt(kCustomUi, "NavigatePos", 4, ini());
    readText(kCustomUi, "ViewTexture", "", viewTexture, ini());
    readText("SCREENEMAIL", "BackGroundFile", "", emailBackground, ini());
    borderOnThumbArea = readInt("SCREENBROWSER", "BorderOnThumbArea", 0, setFile());
    noGif = readInt("USER", "NoGif", 1, setFile());
    noPim = readInt("USER", "NoPIM", 1, setFile());
    showWizard = readInt(kWizard, "CHECKWIZARD1", 1, ini());
    // Just one of the two flags starts as 1: the first paint belongs either to the wizard or to
    // the last folder.
    wizardAtFirstPaint = showWizard ? 1 : 0;
    openLastFolderAtFirstPaint = showWizard ? 0 : 1;
    maxRecentPhoto = readInt("USER", "MAXRECENTPHOTO", 4, setFile());
    std::memset(sourceFlags, 0, sizeof sourceFlags);
    for (int i = 1; i <= maxRecentPhoto; ++i) {
        char key[48], path[MAX_PATH];
        std::snprintf(key, sizeof key, "%s%d", kRecentKey, i);
        readText(kRecent, key, "", path, ini());
        // Blank or missing keys are skipped by AddRecentPhoto. Key 1 is the oldest photo, so
        // reading upwards rebuilds the order SaveRecentPhotos wrote.
        AddRecentPhoto(path);
    }
    // A stored 5 is used as 1. The ini keeps the 5 until SetViewMode writes a new value, as the
    // destructor does not save this field.
    viewMode = readInt(kBrowserInit, "VIEWMODE", 2, ini());
    if (viewMode == 5)
        viewMode = 1;
    readText(kBrowserInit, "LASTFOLDER", "", lastFolder, ini());
    folderOrMyPictures(lastFolder);
    readText("USER", "RemoveCopyFolder", "", removeCopyFolder, ini());
    // A replacement found here stays in memory, because the destructor does not write this folder;
    // a replaced lastFolder does reach the ini.
    folderOrMyPictures(removeCopyFolder);
}

// Values read from the set file are not written anywhere, and viewMode and removeCopyFolder are
// saved only by their setters. A new option that code changes directly must be added here to last.
BrowserSettings::~BrowserSettings() {
    writeInt(kCustomUi, "ShowNavigation", showNavigation);
    writeInt(kCustomUi, "IconMethod", iconMethod);
    writeText(kCustomUi, "ViewCtrlItems", viewCtrlItems);
    writeInt(kCustomUi, "NavigatePos", navigatePos);
    writeInt(kCustomUi, "StartMethod", startMethod);
    writeText(kCustomUi, "ViewTexture", viewTexture);
    writeText("SCREENEMAIL", "BackGroundFile", emailBackground);
    writeInt(kWizard, "CHECKWIZARD1", showWizard);
    // Also frees the entries, which the vector holds as plain pointers and would not delete
    // itself.
    SaveRecentPhotos();
    addBackslash(lastFolder);
    writeText(kBrowserInit, "LASTFOLDER", lastFolder);
}

void BrowserSettings::SetShowNavigation(int value) {
    showNavigation = value;
    writeInt(kCustomUi, "ShowNavigation", value);
}

void BrowserSettings::SetIconMethod(int value) {
    iconMethod = value;
    writeInt(kCustomUi, "IconMethod", value);
}

void BrowserSettings::SetViewCtrlItems(const char* value) {
    copyPath(viewCtrlItems, value);
    // Writes the field and not the argument, so the ini gets the same shortened text as memory,
    // and null is stored as empty.
    writeText(kCustomUi, "ViewCtrlItems", viewCtrlItems);
}

void BrowserSettings::SetNavigatePos(int value) {
    navigatePos = value;
    writeInt(kCustomUi, "NavigatePos", value);
}

void BrowserSettings::SetStartMethod(int value) {
    startMethod = value;
    writeInt(kCustomUi, "StartMethod", value);
}

void BrowserSettings::SetViewTexture(const char* value) {
    copyPath(viewTexture, value);
    writeText(kCustomUi, "ViewTexture", viewTexture);
}

void BrowserSettings::SetEmailBackground(const char* value) {
    copyPath(emailBackground, value);
    writeText("SCREENEMAIL", "BackGroundFile", emailBackground);
}

void BrowserSettings::SetShowWizard(int value) {
    showWizard = value;
    writeInt(kWizard, "CHECKWIZARD1", value);
}

void BrowserSettings::SetViewMode(int value) {
    viewMode = value;
    writeInt(kBrowserInit, "VIEWMODE", value);
}

void BrowserSettings::SetLastFolder(const char* path) {
    if (path)
        copyPath(lastFolder, path);
    addBackslash(lastFolder);
    writeText(kBrowserInit, "LASTFOLDER", lastFolder);
}

void BrowserSettings::SetRemoveCopyFolder(const char* path) {
    // A path equal but for case causes no write. The comparison is on text only, so "C:\Out"
    // differs from a stored "C:\Out\" and replaces it.
    if (!path || lstrcmpiA(path, removeCopyFolder) == 0)
        return;
    copyPath(removeCopyFolder, path);
    writeText("USER", "RemoveCopyFolder", removeCopyFolder);
}

void BrowserSettings::SetSourceFlag(int index, int value) {
    if (index >= 0 && index < kSourceFlags)
        sourceFlags[index] = value;
}

// An index out of range reads as 1, while a valid flag that was never set reads as 0. The flags
// are not stored in any file.
int BrowserSettings::GetSourceFlag(int index) const {
    return index >= 0 && index < kSourceFlags ? sourceFlags[index] : 1;
}

// A path already listed, whatever its case, moves to the end as the newest and keeps its entry and
// mark. With a limit of 4, adding E to A B C D gives B C D E, while adding b to A B C D gives A C
// D B.
void BrowserSettings::AddRecentPhoto(const char* path) {
    if (!path || !path[0])
        return;
    for (std::size_t k = 0; k < recentPhotos.size(); ++k) {
        if (lstrcmpiA(recentPhotos[k]->path, path) == 0) {
            RecentPhoto* found = recentPhotos[k];
            recentPhotos.erase(recentPhotos.begin() + static_cast<long>(k));
            recentPhotos.push_back(found);
            return;
        }
    }
    auto* entry = new RecentPhoto{};
    copyPath(entry->path, path);
    recentPhotos.push_back(entry);
    // The list grows by one entry per call, so dropping one is enough. With a limit of 0 the new
    // entry itself is dropped at once.
    if (static_cast<int>(recentPhotos.size()) > maxRecentPhoto) {
        delete recentPhotos.front();
        recentPhotos.erase(recentPhotos.begin());
    }
}

// Index 0 is the oldest photo. The buffer must hold MAX_PATH characters and is left untouched when
// 0 is returned.
int BrowserSettings::GetRecentPhoto(int index, char* buffer) const {
    if (index < 0 || index >= RecentPhotoCount() || !buffer)
        return 0;
    copyPath(buffer, recentPhotos[static_cast<std::size_t>(index)]->path);
    return 1;
}

// Marking leaves the list in place, so a caller's indexes stay valid until
// RemoveMarkedRecentPhotos runs.
void BrowserSettings::MarkRecentPhoto(int index) {
    if (index >= 0 && index < RecentPhotoCount())
        recentPhotos[static_cast<std::size_t>(index)]->marked = 1;
}

void BrowserSettings::RemoveMarkedRecentPhotos() {
    // Runs from the end because erasing shifts the later entries: with 1 and 2 marked, 2 goes
    // first and 1 still has its place.
    for (int i = RecentPhotoCount() - 1; i >= 0; --i) {
        if (recentPhotos[static_cast<std::size_t>(i)]->marked == 1) {
            delete recentPhotos[static_cast<std::size_t>(i)];
            recentPhotos.erase(recentPhotos.begin() + i);
        }
    }
}

void BrowserSettings::SaveRecentPhotos() {
    for (std::size_t i = 0; i < recentPhotos.size(); ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "%s%zu", kRecentKey, i + 1);
        writeText(kRecent, key, recentPhotos[i]->path);
        delete recentPhotos[i];
    }
    // The pointers were just deleted, so the list must be emptied before anything reads it. A
    // second save, such as the destructor's, then writes no keys.
    recentPhotos.clear();
}

// Answers 1 at most once per settings object, and only if the wizard was off when it was loaded.
int BrowserSettings::TakeOpenLastFolderFlag() {
    int flag = openLastFolderAtFirstPaint;
    openLastFolderAtFirstPaint = 0;
    return flag;
}

int ReadSlideShowOptions(SlideShowOptions* options) {
    if (!options)
        return 0;
    options->loopShow = readInt(kSlideShow, "LoopShow", 1, ini());
    options->playAudio = readInt(kSlideShow, "PlayAudio", 0, ini());
    options->delaySeconds = readInt(kSlideShow, "DelaySeconds", 5, ini());
    readText(kSlideShow, "AudioFile", "", options->audioFile, ini());
    // Not through readText, which would allow MAX_PATH characters into this array of 64.
    GetPrivateProfileStringA(kSlideShow, "EffectName", "", options->effectName, sizeof options->effectName, ini());
    return 1;
}

void WriteSlideShowOptions(SlideShowOptions options) {
    writeInt(kSlideShow, "LoopShow", options.loopShow);
    writeInt(kSlideShow, "PlayAudio", options.playAudio);
    writeInt(kSlideShow, "DelaySeconds", options.delaySeconds);
    // The options came by value, so ending the texts here changes only the copy, and writeText
    // needs terminated text.
    options.audioFile[MAX_PATH - 1] = '\0';
    options.effectName[sizeof options.effectName - 1] = '\0';
    writeText(kSlideShow, "AudioFile", options.audioFile);
    writeText(kSlideShow, "EffectName", options.effectName);
}

int ReadLastSortOrder() { return readInt("USER", "LastSortOrder", 0, ini()); }

void WriteLastSortOrder(int value) { writeInt("USER", "LastSortOrder", value); }

}  // namespace browser
