// The presenter's windows as XDND drop targets: files dragged from a file
// manager arrive as WM_DROPFILES with Windows paths.
#include "x11_selections_p.h"

#include <algorithm>
#include <cstring>

namespace lh::display::x11 {

namespace {
constexpr long kXdndVersion = 5;
}

void Selections::windowCreated(unsigned long window) {
    // Held in an Atom because format 32 data is handed to Xlib as longs; an int would be too short
    // where a long has 8 bytes. Sources look for this property before they treat the window as a
    // target.
    Atom version = kXdndVersion;
    XChangeProperty(dpy_, window, atoms_[A_XDND_AWARE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
}

void Selections::sendToSource(unsigned long type, long l1, long l2, long l3, long l4) {
    // The addresses come from drag_, so a reply must be sent before the drag is reset.
    if (!drag_)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy_;
    e.xclient.window = drag_->source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(drag_->target);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy_, drag_->source, False, NoEventMask, &e);
    XFlush(dpy_);
}

// Follows one drag at a time: enter creates drag_, each position updates its point and acceptance,
// and leave or the end of a drop removes it. Returns false for client messages that are not part
// of a drag.
bool Selections::handleDnd(const _XEvent& event) {
    const XClientMessageEvent& m = reinterpret_cast<const XEvent&>(event).xclient;
    Atom type = m.message_type;
    if (type == atoms_[A_XDND_ENTER]) {
        drag_ = std::make_unique<Drag>();
        drag_->source = static_cast<::Window>(m.data.l[0]);
        drag_->target = m.window;
        // The version is in the top byte and the flag for a longer type list in bit 0: 0x05000001
        // means version 5 with a list on the source window.
        drag_->version = static_cast<int>(static_cast<unsigned long>(m.data.l[1]) >> 24);
        std::vector<Atom> offered;
        if (m.data.l[1] & 1) {
            // More than three types: the source lists them on itself.
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, drag_->source, atoms_[A_XDND_TYPE_LIST], 0, 1024, False, XA_ATOM, &actual,
                                   &format, &items, &after, &data) == Success &&
                data) {
                if (actual == XA_ATOM && format == 32)
                    for (unsigned long i = 0; i < items; ++i)
                        offered.push_back(static_cast<Atom>(reinterpret_cast<long*>(data)[i]));
                XFree(data);
            }
        } else {
            for (int i = 2; i < 5; ++i)
                if (m.data.l[i])
                    offered.push_back(static_cast<Atom>(m.data.l[i]));
        }
        // Only a file list is of use here; a drag without one is still tracked, so that its
        // positions are answered with a refusal.
        drag_->offersFiles = std::find(offered.begin(), offered.end(), atoms_[A_URI_LIST]) != offered.end();
        return true;
    }
    if (type == atoms_[A_XDND_POSITION]) {
        // A message from a source other than the current one is consumed without changing the
        // drag.
        if (!drag_ || drag_->source != static_cast<::Window>(m.data.l[0]))
            return true;
        // Both root coordinates share one value, x in the high 16 bits: 0x012C00C8 is x 300, y
        // 200.
        int rootX = static_cast<int>((static_cast<unsigned long>(m.data.l[2]) >> 16) & 0xFFFF);
        int rootY = static_cast<int>(static_cast<unsigned long>(m.data.l[2]) & 0xFFFF);
        POINT at{};
        // The order matters: toLayer_ fills `at`, which dropTargetAt then reads.
        drag_->accepted = drag_->offersFiles && toLayer_(m.window, rootX, rootY, at) && win32::dropTargetAt(at);
        drag_->at = at;
        // Accept (bit 0) and keep sending positions (bit 1), with no rectangle to stay quiet in.
        sendToSource(atoms_[A_XDND_STATUS], (drag_->accepted ? 1 : 0) | 2, 0, 0,
                     drag_->accepted ? static_cast<long>(atoms_[A_XDND_ACTION_COPY]) : 0);
        return true;
    }
    if (type == atoms_[A_XDND_LEAVE]) {
        drag_.reset();
        return true;
    }
    if (type == atoms_[A_XDND_DROP]) {
        if (!drag_ || drag_->source != static_cast<::Window>(m.data.l[0]))
            return true;
        if (!drag_->accepted) {
            // The source still gets its finished message, with success 0, so that it does not wait
            // for a drop that was refused.
            sendToSource(atoms_[A_XDND_FINISHED], 0, 0, 0, 0);
            drag_.reset();
            return true;
        }
        // Copied for the callback, which runs later; by then drag_ may be gone or belong to
        // another drag.
        POINT at = drag_->at;
        ::Window source = drag_->source;
        // Uses the same queue as the clipboard, so it may wait its turn there. A refusal or a
        // timeout arrives as ok = false and is reported to the source as not delivered.
        startConversion(atoms_[A_XDND_SELECTION], atoms_[A_URI_LIST],
                        [this, at, source](bool ok, std::vector<uint8_t> bytes, unsigned long) {
                            bool delivered = false;
                            if (ok) {
                                auto paths = win32::windowsPathsFromUriList(
                                    std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                                delivered = win32::deliverDrop(at, paths) != nullptr;
                            }
                            // If the drag was dropped or replaced by another source's in the
                            // meantime, no message is sent and the newer drag is kept.
                            if (drag_ && drag_->source == source) {
                                sendToSource(atoms_[A_XDND_FINISHED], delivered ? 1 : 0,
                                             delivered ? static_cast<long>(atoms_[A_XDND_ACTION_COPY]) : 0, 0, 0);
                                drag_.reset();
                            }
                        });
        return true;
    }
    return false;
}

}  // namespace lh::display::x11
