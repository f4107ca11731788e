// The host's main window: borderless (the shared objects draw its title,
// menu, command and status bars), sized to the screen's middle. Every message
// goes through host object 9 first, so subscribed objects see it in two
// passes. The window paints a caption strip for the time before a title bar
// covers it; whatever of the window the bars leave uncovered acts as its
// caption: a double click there maximises or restores the window.
#pragma once

#include "win32.h"

#include <chrono>
#include <functional>

class HostWndMsgObj;

namespace host {

inline constexpr char kMainWindowClass[] = "LumenharborMainWnd";
inline constexpr char kProductTitle[] = "Lumenharbor";
inline constexpr int kCaptionHeight = 25;
inline constexpr int kDefaultWidth = 1000;
inline constexpr int kDefaultHeight = 700;
inline constexpr COLORREF kBackgroundColour = RGB(0x20, 0x28, 0x30);
inline constexpr COLORREF kCaptionColour = RGB(0x2B, 0x3A, 0x55);
inline constexpr COLORREF kCaptionTextColour = RGB(0xFF, 0xFF, 0xFF);
// What the work area shows where no module window covers it.
inline constexpr COLORREF kWorkAreaColour = RGB(0xFF, 0xFF, 0xFF);

// Creates the main window, hidden; null when the class or window cannot be made.
HWND createMainWindow(HINSTANCE instance);
// Gives the director's work window its background, so that what no module
// covers is painted afresh after every move and resize of the work area.
void paintEmptyWorkArea(HWND workWnd);
// Hands the mini browser's auto-hide switch, sent to the work window, on to
// the host's message object, as if the main window had it.
void passWorkNotices(HWND workWnd);
// The object the window hands its messages to (null: the window handles them alone).
void setMessageObject(HostWndMsgObj* object);
// Called once, when the window has finished its first paint.
void onFirstPaint(std::function<void()> done);

}  // namespace host
