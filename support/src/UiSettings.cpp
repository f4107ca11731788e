/*
 * Loads the user interface settings from two profile files into one object and writes changes back
 * to the first of them. Each setter flags its key, updates the field and writes the file at once;
 * destruction writes the flagged keys again. The module attach call creates the object and the
 * detach call destroys it, so the shared pointer is valid only between the two.
 */
#include "support/UiSettings.h"

#include "support/Paths.h"
#include "support/SkinTables.h"

#include <cstdio>

namespace {

UiSettings* g_settings = nullptr;

// The fallback applies when the key is missing. The API returns an unsigned value, and the cast
// brings negative settings back.
int readIni(const char* section, const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, GetIniFilePath()));
}

// Reads the second file, which nothing here writes to.
int readSet(const char* section, const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, GetSetFilePath()));
}

// The buffer must hold MAX_PATH characters; longer values are cut off and terminated.
void readIni(const char* section, const char* key, const char* fallback, char* out) {
    GetPrivateProfileStringA(section, key, fallback, out, MAX_PATH, GetIniFilePath());
}

void writeIni(const char* section, const char* key, int value) {
    // Room enough for a 32-bit integer: the longest, -2147483648, takes 11 characters and a
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(section, key, text, GetIniFilePath());
}

// A null value would make the API delete the key. The string setters avoid that by passing their
// stored field.
void writeIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, GetIniFilePath());
}

// Replaces null and cuts long text to MAX_PATH - 1 characters, so the field must be at least
// MAX_PATH in size.
void store(char* field, const char* value) { lstrcpynA(field, value ? value : "", MAX_PATH); }

}  // namespace

// Fills the fields directly instead of through the setters, so loading flags no key as changed and
// writes nothing.
UiSettings::UiSettings() {
    showNavigation = readIni("CUSTOMUI", "ShowNavigation", 2);
    iconMethod = readIni("CUSTOMUI", "IconMethod", 0);
    readIni("CUSTOMUI", "ViewCtrlItems", "0123456789abcdefg", viewCtrlItems);
    viewFullScreen = readIni("SYSTEMSET", "ViewFullScreen", 0);
    startMethod = readIni("CUSTOMUI", "StartMethod", 0);
    navigatePos = readIni("CUSTOMUI", "NavigatePos", 4);
    readIni("CUSTOMUI", "ViewTexture", "", viewTexture);
    LoadEmailSettings();
    readIni("CUSTOMUI", "UiSubFolder", "", uiSubFolder);
    borderOnThumbArea = readSet("SCREENBROWSER", "BorderOnThumbArea", 0);
    noGif = readSet("USER", "NoGif", 1);
}

UiSettings::~UiSettings() { WriteBack(); }

// Draws on both files: the flag comes from the second, the two paths from the first.
void UiSettings::LoadEmailSettings() {
    readIni("SCREENEMAIL", "BackGroundFile", "", emailBackground);
    beShowCCTo = readSet("SCREENEMAIL", "BeShowCCTo", 1);
    readIni("PATH", "EMAILALBUMPATH", "", emailAlbumPath);
}

// In this and the other integer setters, the assignment inside the call updates the field and
// passes the same value to the file.
void UiSettings::SetShowNavigation(int v) {
    changed_ |= kShowNavigation;
    writeIni("CUSTOMUI", "ShowNavigation", showNavigation = v);
}
void UiSettings::SetIconMethod(int v) {
    changed_ |= kIconMethod;
    writeIni("CUSTOMUI", "IconMethod", iconMethod = v);
}
void UiSettings::SetViewFullScreen(int v) {
    changed_ |= kViewFullScreen;
    writeIni("SYSTEMSET", "ViewFullScreen", viewFullScreen = v);
}
void UiSettings::SetNavigatePos(int v) {
    changed_ |= kNavigatePos;
    writeIni("CUSTOMUI", "NavigatePos", navigatePos = v);
}
void UiSettings::SetStartMethod(int v) {
    changed_ |= kStartMethod;
    writeIni("CUSTOMUI", "StartMethod", startMethod = v);
}

// Writes the stored copy, not the argument, so memory and file agree even when the text was null
// or cut short. The other string setters do the same.
void UiSettings::SetViewCtrlItems(const char* v) {
    changed_ |= kViewCtrlItems;
    store(viewCtrlItems, v);
    writeIni("CUSTOMUI", "ViewCtrlItems", viewCtrlItems);
}

void UiSettings::SetViewTexture(const char* v) {
    changed_ |= kViewTexture;
    store(viewTexture, v);
    writeIni("CUSTOMUI", "ViewTexture", viewTexture);
}

void UiSettings::SetEmailBackground(const char* v) {
    changed_ |= kEmailBackground;
    store(emailBackground, v);
    writeIni("SCREENEMAIL", "BackGroundFile", emailBackground);
}

void UiSettings::SetUiSubFolder(const char* v) {
    changed_ |= kUiSubFolder;
    store(uiSubFolder, v);
    writeIni("CUSTOMUI", "UiSubFolder", uiSubFolder);
}

// Needs one branch for each flag, so a new setter must be added here too. If two modules changed
// the same key, the later call wins.
void UiSettings::WriteBack() {
    // Every module keeps a settings object of its own: writing a key this one
    // never changed would undo what another module set since this one read
    // the file. Only the keys changed here go back, over the file as it is now.
    const unsigned changed = changed_;
    if (changed & kShowNavigation)
        writeIni("CUSTOMUI", "ShowNavigation", showNavigation);
    if (changed & kIconMethod)
        writeIni("CUSTOMUI", "IconMethod", iconMethod);
    if (changed & kViewCtrlItems)
        writeIni("CUSTOMUI", "ViewCtrlItems", viewCtrlItems);
    if (changed & kViewFullScreen)
        writeIni("SYSTEMSET", "ViewFullScreen", viewFullScreen);
    if (changed & kNavigatePos)
        writeIni("CUSTOMUI", "NavigatePos", navigatePos);
    if (changed & kStartMethod)
        writeIni("CUSTOMUI", "StartMethod", startMethod);
    if (changed & kViewTexture)
        writeIni("CUSTOMUI", "ViewTexture", viewTexture);
    if (changed & kEmailBackground)
        writeIni("SCREENEMAIL", "BackGroundFile", emailBackground);
    if (changed & kUiSubFolder)
        writeIni("CUSTOMUI", "UiSubFolder", uiSubFolder);
}

// Null before attach and after detach.
UiSettings* TheUiSettings() { return g_settings; }

// Repeated calls keep the existing object and its flags.
void SupportModuleAttach() {
    if (!g_settings)
        g_settings = new UiSettings;
}

void SupportModuleDetach() {
    // Deleting writes the changed keys back. Clearing the pointer makes a second detach harmless
    // here and lets a later attach load afresh.
    delete g_settings;
    g_settings = nullptr;
    // The skin tables' images go with the module, not with static destruction.
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
}
