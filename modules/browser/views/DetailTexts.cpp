/*
 * Turns a byte count and a file time into display text. Each function formats into fixed local
 * buffers and returns a string, with no state kept between calls.
 */
#include "views/DetailTexts.h"

#include "support/ModuleShell.h"

#include <cstdio>
#include <cstring>

namespace browser {

namespace {
constexpr int kStrBytes = 7010;
constexpr int kStrKilobytes = 56;
}  // namespace

std::string FormatSizeText(uint64_t bytes) {
    char text[128] = "";
    if (bytes < 1024) {
        char format[64] = "";
        ResLibrary::LoadString(kStrBytes, format, sizeof format);
        // The library's text is a format of one number and nothing else.
        const bool plain = format[0] && std::strstr(format, "%d") && !std::strchr(std::strstr(format, "%d") + 2, '%');
        // A library text that fails the check is replaced by a bare "%d", since a further
        // specifier would make snprintf read an argument that was not passed.
        std::snprintf(text, sizeof text, plain ? format : "%d", static_cast<int>(bytes));
        return text;
    }
    // 3072 bytes gives "3.00" and then "3"; 1536 gives "1.50" and then "1.5"; 1300 gives "1.27"
    // and stays.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1024.0);
    std::string number = text;
    if (number.size() >= 3 && number.compare(number.size() - 3, 3, ".00") == 0)
        number.erase(number.size() - 3);
    else if (!number.empty() && number.back() == '0')
        number.pop_back();
    char unitFormat[64] = "";
    ResLibrary::LoadString(kStrKilobytes, unitFormat, sizeof unitFormat);
    // Skipping the three characters ".2f" leaves " KB" of "%.2f KB"; a text without a dot gives no
    // unit.
    const char* dot = std::strchr(unitFormat, '.');
    std::string unit = dot && std::strlen(dot) >= 3 ? dot + 3 : "";
    char joined[192] = "";
    std::snprintf(joined, sizeof joined, "%s%s", number.c_str(), unit.c_str());
    return joined;
}

std::string FormatDateText(const FILETIME& time) {
    FILETIME local = {};
    SYSTEMTIME t = {};
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &t))
        return "   ";
    char text[64] = "";
    // Tens and units are printed apart to keep leading zeros, so hour 9 shows as "09".
    std::snprintf(text, sizeof text, "%d%d:%d%d:%d%d    %d%d/%d%d/%d", t.wHour / 10, t.wHour % 10, t.wMinute / 10,
                  t.wMinute % 10, t.wSecond / 10, t.wSecond % 10, t.wMonth / 10, t.wMonth % 10, t.wDay / 10,
                  t.wDay % 10, t.wYear);
    return text;
}

}  // namespace browser
