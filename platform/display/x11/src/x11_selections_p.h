// Inner records of the X11 selections, shared by its clipboard and drag-and-drop halves.
#pragma once

#include "x11_selections.h"

#include "dragdrop_p.h"
#include "win32/clipboard.h"

// Xlib defines macros (None, Bool, Status) that clash with the layer's headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace lh::display::x11 {

enum AtomIndex {
    A_CLIPBOARD,
    A_TARGETS,
    A_UTF8_STRING,
    A_TEXT_PLAIN_UTF8,
    A_STRING,
    A_IMAGE_PNG,
    A_IMAGE_BMP,
    A_URI_LIST,
    A_INCR,
    A_PROPERTY,
    A_XDND_AWARE,
    A_XDND_ENTER,
    A_XDND_POSITION,
    A_XDND_STATUS,
    A_XDND_LEAVE,
    A_XDND_DROP,
    A_XDND_FINISHED,
    A_XDND_SELECTION,
    A_XDND_TYPE_LIST,
    A_XDND_ACTION_COPY,
    A_COUNT
};

constexpr const char* kAtomNames[A_COUNT] = {
    "CLIPBOARD",      "TARGETS",       "UTF8_STRING",   "text/plain;charset=utf-8", "STRING",
    "image/png",      "image/bmp",     "text/uri-list", "INCR",                     "_LH_SELECTION",
    "XdndAware",      "XdndEnter",     "XdndPosition",  "XdndStatus",               "XdndLeave",
    "XdndDrop",       "XdndFinished",  "XdndSelection", "XdndTypeList",             "XdndActionCopy"};

struct Selections::Job {
    enum Kind { Owner, Fetch, Announce } kind;
    UINT format = 0;
    bool done = false;
    bool outside = false;
    std::vector<UINT> formats;
    std::vector<uint8_t> bytes;
};

struct Selections::Conversion {
    Atom selection = 0, target = 0;
    std::function<void(bool, std::vector<uint8_t>, unsigned long)> done;
    std::chrono::steady_clock::time_point deadline;
    bool started = false;
    bool incremental = false;
    unsigned long type = 0;
    std::vector<uint8_t> bytes;
};

// Content larger than one piece, going to another program in pieces (INCR):
// each time the requestor deletes the property, the next piece is written; an
// empty piece ends the transfer.
struct Selections::Outgoing {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    std::vector<uint8_t> bytes;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point deadline;
};

struct Selections::Drag {
    ::Window source = 0;
    ::Window target = 0;
    bool offersFiles = false;
    bool accepted = false;
    POINT at{};
    int version = 5;
};

}  // namespace lh::display::x11
