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

    // Writes the nine user-changeable keys back, as the destructor does.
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
};

// The module's settings object; null before SupportModuleAttach and after SupportModuleDetach.
UiSettings* TheUiSettings();
void SupportModuleAttach();
void SupportModuleDetach();
