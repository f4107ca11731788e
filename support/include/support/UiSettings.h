// UiSettings: the module's view of the user-interface keys of "Lumenharbor.ini"
// (per user, written back) and "Lumenharbor.set" (defaults, read only).
//
// One object per module, made when the module attaches (SupportModuleAttach)
// and written back and destroyed when it detaches (SupportModuleDetach, which
// also frees the skin tables' images), so the write-back is an explicit step
// and never depends on destructor order.
#pragma once

#include "win32.h"

class UiSettings {
public:
    UiSettings();
    virtual ~UiSettings();
    UiSettings(const UiSettings&) = delete;
    UiSettings& operator=(const UiSettings&) = delete;

    void LoadEmailSettings();

    void SetShowNavigation(int v);
    void SetIconMethod(int v);
    void SetViewCtrlItems(const char* v);
    void SetViewFullScreen(int v);
    void SetNavigatePos(int v);
    void SetStartMethod(int v);
    void SetViewTexture(const char* v);
    void SetEmailBackground(const char* v);
    void SetUiSubFolder(const char* v);

    // Writes back, as the destructor does, those of the nine user-changeable
    // keys that a setter of this object changed; the rest of the file stays
    // as other modules left it.
    void WriteBack();

    int showNavigation;
    int iconMethod;
    char viewCtrlItems[MAX_PATH];
    int viewFullScreen;
    int navigatePos;
    int startMethod;
    char viewTexture[MAX_PATH];
    char emailBackground[MAX_PATH];
    int beShowCCTo;
    int borderOnThumbArea;
    char emailAlbumPath[MAX_PATH];
    char uiSubFolder[MAX_PATH];
    int noGif;

private:
    enum : unsigned {
        kShowNavigation = 1u << 0, kIconMethod = 1u << 1, kViewCtrlItems = 1u << 2, kViewFullScreen = 1u << 3,
        kNavigatePos = 1u << 4, kStartMethod = 1u << 5, kViewTexture = 1u << 6, kEmailBackground = 1u << 7,
        kUiSubFolder = 1u << 8,
    };
    unsigned changed_ = 0;
};

// The module's settings object; null before SupportModuleAttach and after SupportModuleDetach.
UiSettings* TheUiSettings();
void SupportModuleAttach();
void SupportModuleDetach();
