#include "BrowserEventTable.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"

#include <array>
#include <cstring>

namespace browser {

namespace {

int answerOne(WPARAM, LPARAM) { return 1; }

int broadcast(WPARAM wParam, LPARAM lParam) { return ScreenSet().BroadcastNotice(wParam, lParam); }

template <UINT Code>
int notify(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ScreenSet().OnSkinNotify(nullptr, Code, wParam, lParam));
}

template <int Slot, int Command>
int command(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ScreenSet().SendCommand(Slot, Command, wParam, lParam));
}

struct Row {
    const char* screen;
    const char* control;
    UINT code;
    TrlNotifyHandler handler;
};

constexpr Row kRows[] = {
    {kScreenMain, "", TRLN_CREATED, &answerOne},
    {kScreenMain, "", TRLN_DESTROYED, &answerOne},
    {kScreenMain, "", TRLN_NOTICE, &broadcast},
    {kScreenMain, "thumbscrollv", TRLN_SCROLLING, &notify<TRLN_SCROLLING>},
    {kScreenMain, "thumbscrollv", TRLN_SCROLLED, &notify<TRLN_SCROLLED>},
    {kScreenMain, "thumbscrollh", TRLN_SCROLLING, &notify<TRLN_SCROLLING>},
    {kScreenMain, "thumbscrollh", TRLN_SCROLLED, &notify<TRLN_SCROLLED>},
    {kScreenMain, "scrollshowmode", TRLN_CHECKED, &answerOne},
    {kScreenMain, "subfolder", TRLN_CHECKED, &command<0, 103>},
};

std::array<TrlEventRow, kRowsInEventTable> buildTable() {
    std::array<TrlEventRow, kRowsInEventTable> table{};
    std::size_t i = 0;
    for (const Row& row : kRows) {
        lstrcpynA(table[i].screen, row.screen, kTrlNameSize);
        lstrcpynA(table[i].control, row.control, kTrlNameSize);
        table[i].code = row.code;
        table[i].handler = row.handler;
        ++i;
    }
    return table;
}

}  // namespace

const TrlEventRow* BrowserEventTable() {
    static const std::array<TrlEventRow, kRowsInEventTable> table = buildTable();
    return table.data();
}

}  // namespace browser
