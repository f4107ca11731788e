// A module's skin event table written as plain rows and copied into the
// skinned-UI library's layout.
#pragma once

#include "trellui/Trellui.h"
#include "win32.h"

#include <cstddef>

// One row of a module's event table as its source writes it.
struct EventRowSpec {
    const char* screen;
    const char* control;
    UINT code;
    TrlNotifyHandler handler;
};

// A module's event table in the skinned-UI library's layout: the written rows
// copied in order, the rest zero (a zero row ends the table).
template <std::size_t N>
struct EventRowTable {
    TrlEventRow rows[N] = {};
    template <std::size_t M>
    explicit EventRowTable(const EventRowSpec (&specs)[M]) {
        static_assert(M <= N, "more rows than the table holds");
        for (std::size_t i = 0; i < M; ++i) {
            lstrcpynA(rows[i].screen, specs[i].screen, kTrlNameSize);
            lstrcpynA(rows[i].control, specs[i].control, kTrlNameSize);
            rows[i].code = specs[i].code;
            rows[i].handler = specs[i].handler;
        }
    }
};
