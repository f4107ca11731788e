/*
 * Answers requests for strings, fonts and metrics by scanning constant tables of id and value
 * pairs. The static lookups report an unlisted id as null or false, and InterfaceSelf turns that
 * into IFR_NOTHANDLED before it writes through the sender's pointer. Both ways in read the same
 * tables, so a new entry serves both, and the object itself keeps no state.
 */
#include "host/HostResourceObj.h"

#include <algorithm>
#include <cstring>

#include "commons/SharedObjectIds.h"

namespace {

constexpr unsigned int kString = 2;
constexpr unsigned int kFont = 3;
constexpr unsigned int kMetric = 4;
constexpr unsigned int kTextOffset = 5;

struct StringEntry {
    long id;
    const char* text;
};

// The strings the shared objects ask for: the status bar's default text,
// the window buttons' tips, the menu titles and the title.
constexpr StringEntry kStrings[] = {
    {101, "Ready"},   {109, "Minimize"}, {110, "Maximize"},    {111, "Restore"}, {112, "Close"},
    {115, "Get Photos"}, {116, "Help"},  {117, "View"},        {118, "Tools"},   {119, "Edit"},
    {120, "Project"}, {121, "&File"},    {122, "&Edit"},       {123, "&View"},
    {145, "Lumenharbor"}, {147, "Edit"}, {148, "Project"},
};

struct MetricEntry {
    long id;
    int value;
};

// Bar heights, title and button placement, and the command bar's row width.
constexpr MetricEntry kMetrics[] = {
    {0, 25},  {3, 25},  {5, 3},   {6, 25},  {7, 1},   {8, 1},   {9, 45},  {10, 23},
    {11, 18}, {14, 20}, {16, 21}, {17, 20}, {18, 45}, {19, 661}, {20, 3},
};

// A negative height asks GDI for a character height, not a cell height, so -12 means 12 units
// without the internal leading. Fields not set here stay zero, which leaves the choice to the font
// mapper.
LOGFONTA makeFont(LONG height, LONG weight) {
    LOGFONTA font = {};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

struct FontEntry {
    long id;
    LOGFONTA font;
};

// Menu and title text (0), status text (1), button captions (2), menu
// titles (4), tips (5).
const FontEntry kFonts[] = {
    {0, makeFont(-12, FW_NORMAL)}, {1, makeFont(-12, FW_NORMAL)}, {2, makeFont(-11, FW_BOLD)},
    {4, makeFont(-12, FW_BOLD)},   {5, makeFont(-11, FW_NORMAL)},
};

}  // namespace

long HostResourceObj::GetRegID() { return SOBJID_HOSTRESOURCE; }

const char* HostResourceObj::String(long id) {
    for (const StringEntry& s : kStrings) {
        if (s.id == id)
            return s.text;
    }
    return nullptr;
}

// Hands out a pointer into the table, not a copy, so it stays good while the program runs and
// callers must not free it.
const LOGFONTA* HostResourceObj::Font(long id) {
    for (const FontEntry& f : kFonts) {
        if (f.id == id)
            return &f.font;
    }
    return nullptr;
}

// Writes to value only on a match; an unlisted id such as 1 leaves it alone.
bool HostResourceObj::Metric(long id, int* value) {
    for (const MetricEntry& m : kMetrics) {
        if (m.id == id) {
            *value = m.value;
            return true;
        }
    }
    return false;
}

long HostResourceObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message != IFM_HOSTRESOURCE)
        return IFR_NOTHANDLED;
    switch (subCode) {
    case kString: {
        const char* text = String(param1);
        auto buffer = reinterpret_cast<char*>(param2);
        if (!text || !buffer)
            return IFR_NOTHANDLED;
        // One byte is kept for the terminator, so at most 259 characters are copied. "Ready"
        // writes six bytes and answers 5.
        size_t length = std::min<size_t>(std::strlen(text), kTextSize - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return static_cast<long>(length);
    }
    case kFont: {
        const LOGFONTA* font = Font(param1);
        auto slot = reinterpret_cast<const LOGFONTA**>(param2);
        if (!font || !slot)
            return IFR_NOTHANDLED;
        *slot = font;
        return 0;
    }
    case kMetric: {
        int value = 0;
        auto slot = reinterpret_cast<int*>(param2);
        // A null slot gets the same answer as an unknown id, and the slot is written only after
        // both checks pass.
        if (!slot || !Metric(param1, &value))
            return IFR_NOTHANDLED;
        *slot = value;
        return 0;
    }
    case kTextOffset:
        return 0;
    default:
        return IFR_NOTHANDLED;
    }
}
