// The browser frame: the module window, a child of the director's work
// window that covers it. Its procedure hands the browser's messages to the
// screen set and runs the deferred start-up steps on its paints. Creating it
// also registers its class, loads the browser's skin with its event table
// and fills the skin image caches.
#pragma once

#include "util/ShellOps.h"
#include "win32.h"

namespace browser {

extern int g_TransferFromRemovable;
extern int g_WizardTreeRefresh;

HWND CreateBrowserFrame(HWND parent, HWND screenWindow, void* reserved);
int RegisterFrameClassAndSkin(HINSTANCE instance);
HWND CreateFrameWindow(HWND parent, HINSTANCE instance);
LRESULT CALLBACK BrowserFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RunGetPhotosForDrive(const char* path);

// The frame's class name and title (string 51 of the resource library).
const char* FrameClassName();

}  // namespace browser
