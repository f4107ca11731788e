// What the bars ask of the host program's objects 8 (skin), 9 (main-window
// messages) and 10 (strings, fonts, metrics), and the folder of the host
// program, where the skin pictures and the bars' files lie.
#pragma once

#include <string>

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "win32/gdi.h"

namespace commons {

// The host's metric, or the default when the host does not answer.
int HostMetric(long id, int fallback);
// The host's string into a buffer of 260 bytes; empty when it has none.
void HostString(long id, char* buffer);
// The host's font, or null.
const LOGFONTA* HostFont(long id);
// A font made from the host's font, or null; the caller deletes it.
HFONT CreateHostFont(long id);

// The folder of the host program's file (the director's instance), with a
// trailing backslash; empty without a director.
std::string HostFolder();
// The skin style (four characters) that host object 8 names; "flat" when it does not answer.
std::string SkinStyle();

HWND MainWnd();

// Subscribes or unsubscribes an object to the main window's messages.
long SubscribeWndMsg(SharedObj* object);
long UnsubscribeWndMsg(SharedObj* object);

inline bool HasSharedObj(long id) { return g_IDirector && g_IDirector->GetSharedObj(id); }

template <class T>
long AsLong(T* pointer) { return reinterpret_cast<long>(pointer); }
template <class T>
T* FromLong(long value) { return reinterpret_cast<T*>(value); }

// Host metrics the bars use.
inline constexpr long kMetricTitleHeight = 0;
inline constexpr long kMetricMenuHeight = 3;
inline constexpr long kMetricMenuFirstX = 5;
inline constexpr long kMetricStatusHeight = 6;
inline constexpr long kMetricStatusTextTop = 7;
inline constexpr long kMetricStatusTextLeft = 8;
inline constexpr long kMetricCommandHeight = 9;
inline constexpr long kMetricButtonBottom = 10;
inline constexpr long kMetricButtonFirstLeft = 11;
inline constexpr long kMetricTipOffset = 14;
inline constexpr long kMetricMenuBottom = 16;
inline constexpr long kMetricMenuTitleHeight = 17;
inline constexpr long kMetricMenuTitleWidth = 18;
inline constexpr long kMetricRowWidth = 19;
inline constexpr long kMetricCaptionMargin = 20;

}  // namespace commons
