// The session's CLIPBOARD selection as the layer's clipboard: the layer's own
// content served to other programs, theirs read on request, both on the
// presenter's thread.
#include "x11_selections_p.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace lh::display::x11 {

namespace {

// Largest piece written at once, within what one request carries; more goes in pieces.
constexpr std::size_t kPieceBytes = std::size_t(256) << 10;

// Xlib counts request sizes in 4-byte units, and the extended size is 0 when the server lacks big
// requests, hence the larger of the two. The 1024 bytes taken off leave room for the request's own
// header. With 65535 units the result is 65535 * 4 - 1024 = 261116 bytes, just under kPieceBytes;
// a larger limit is capped at 262144.
std::size_t pieceBytes(Display* dpy) {
    const long words = std::max(XExtendedMaxRequestSize(dpy), XMaxRequestSize(dpy));
    return std::min(kPieceBytes, static_cast<std::size_t>(words) * 4 - 1024);
}
// A requestor that takes no piece for this long is given up on.
constexpr auto kPieceWait = std::chrono::seconds(10);

// The targets that give each layer format, best first.
std::vector<int> targetsFor(UINT format) {
    // The results are indices into atoms_, not atoms. Fetch takes the first one the owner offers,
    // so the order decides quality: UTF-8 text before Latin-1, PNG before BMP. An unlisted format
    // gives an empty list, which ends in an empty answer.
    switch (format) {
    case CF_TEXT: return {A_UTF8_STRING, A_TEXT_PLAIN_UTF8, A_STRING};
    case CF_DIB: return {A_IMAGE_PNG, A_IMAGE_BMP};
    case CF_HDROP: return {A_URI_LIST};
    default: return {};
    }
}

// Latin-1 (STRING) as UTF-8.
std::vector<uint8_t> utf8FromLatin1(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    for (uint8_t c : in) {
        if (c < 0x80) {
            out.push_back(c);
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough. 0xE9
            // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
            out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

Selections::Selections(_XDisplay* dpy, int screen, int wakeFd, ToLayer toLayer)
    : dpy_(dpy), wakeFd_(wakeFd), toLayer_(std::move(toLayer)) {
    // The names are looked up by position, so kAtomNames must keep the same order as the A_
    // indices used on atoms_. False makes the server create atoms that do not exist yet.
    XInternAtoms(dpy_, const_cast<char**>(kAtomNames), A_COUNT, False, reinterpret_cast<Atom*>(atoms_));
    XSetWindowAttributes a{};
    // Without this mask the pieces of an incremental transfer would go unnoticed, since handle()
    // learns of them only through PropertyNotify on the helper.
    a.event_mask = PropertyChangeMask;
    // One input-only window acts as both the selection's owner and the requestor of conversions.
    // Events that carry its id are how handle() tells this class's traffic from the rest.
    helper_ = XCreateWindow(dpy_, RootWindow(dpy_, screen), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &a);
    // Told when another program takes the clipboard, so the layer's viewers hear of it.
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(dpy_, &eventBase, &errorBase)) {
        XFixesSelectSelectionInput(dpy_, helper_, atoms_[A_CLIPBOARD], XFixesSetSelectionOwnerNotifyMask);
        fixesEvent_ = eventBase + XFixesSelectionNotify;
    }
    // Registered last, when the atoms and the helper window that the backend calls depend on
    // exist.
    win32::setClipboardBackend(this);
}

Selections::~Selections() {
    // Unregistered first, before the state behind the backend calls is taken apart.
    win32::setClipboardBackend(nullptr);
    {
        std::lock_guard lock(mutex_);
        // Callers blocked in submit() on a queued job are released now instead of sitting out
        // kClipboardWait; they find the job done with no result filled in.
        for (auto& j : jobs_)
            j->done = true;
        jobs_.clear();
    }
    doneCv_.notify_all();
    // The display must still be open at this point, as the helper is destroyed through it.
    if (helper_)
        XDestroyWindow(dpy_, helper_);
}

// Queues a job for the presenter's thread, wakes it through wakeFd_ and blocks until the job is
// done or kClipboardWait has passed. Null means timeout. The job may still be run afterwards,
// which is why it is shared: the thread keeps it alive after the caller has left. Calling this on
// the presenter's thread would only wait for itself, since pump() is what runs the job.
std::shared_ptr<Selections::Job> Selections::submit(std::shared_ptr<Job> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(job);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    // The wait releases mutex_, which the thread needs both to take the job and to mark it done.
    // The predicate covers spurious wakeups and the notifications meant for other callers' jobs.
    doneCv_.wait_for(lock, kClipboardWait, [&] { return job->done; });
    return job->done ? job : nullptr;
}

// Asks the thread who owns the selection. On timeout it returns false and leaves `formats`
// untouched; otherwise `formats` is replaced, possibly by an empty list.
bool Selections::outsideOwner(std::vector<UINT>& formats) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Owner;
    auto done = submit(job);
    if (!done)
        return false;
    std::lock_guard lock(mutex_);
    formats = done->formats;
    return done->outside;
}

// Depends on the target list that the last Owner job stored in lastTargets_: a format whose
// targets are not in it comes back empty without the owner being asked. Timeout and failed
// conversion also give an empty result.
std::vector<uint8_t> Selections::fetch(UINT format) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Fetch;
    job->format = format;
    auto done = submit(job);
    if (!done)
        return {};
    std::lock_guard lock(mutex_);
    return done->bytes;
}

void Selections::layerChanged() {
    auto job = std::make_shared<Job>();
    job->kind = Job::Announce;
    // Taking the selection needs no answer from anybody: do not wait for it.
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void Selections::pump() {
    // The queue is swapped out so that jobs run with mutex_ released: finishing a job locks it
    // again, and callers can queue more meanwhile.
    std::deque<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& j : jobs)
        runJob(j);
    // Pieces nobody takes any more are dropped.
    for (std::size_t i = outgoing_.size(); i-- > 0;)
        if (std::chrono::steady_clock::now() > outgoing_[i]->deadline)
            dropOutgoing(i);
    // A program that never answers a conversion does not block the ones after it.
    if (!conversions_.empty() && conversions_.front()->started &&
        std::chrono::steady_clock::now() > conversions_.front()->deadline)
        finishConversion(false);
}

void Selections::runJob(const std::shared_ptr<Job>& job) {
    // Copied into the conversion callbacks, so the job outlives runJob() and a caller that gave
    // up. `done` is set under mutex_ so that a waiter cannot check it and then miss the
    // notification.
    auto finish = [this, job] {
        {
            std::lock_guard lock(mutex_);
            job->done = true;
        }
        doneCv_.notify_all();
    };
    switch (job->kind) {
    case Job::Announce: {
        // The process's private formats are never the session's content.
        auto formats = win32::clipboardSnapshotFormats();
        bool haveContent = std::any_of(formats.begin(), formats.end(),
                                       [](UINT f) { return !win32::isProcessPrivateFormat(f); });
        // With content the helper takes the selection. Without any, it is given up only if the
        // helper still owns it; clearing it unconditionally would wipe another program's
        // clipboard.
        if (haveContent)
            XSetSelectionOwner(dpy_, atoms_[A_CLIPBOARD], helper_, CurrentTime);
        else if (XGetSelectionOwner(dpy_, atoms_[A_CLIPBOARD]) == helper_)
            XSetSelectionOwner(dpy_, atoms_[A_CLIPBOARD], 0, CurrentTime);
        XFlush(dpy_);
        finish();
        return;
    }
    case Job::Owner: {
        ::Window owner = XGetSelectionOwner(dpy_, atoms_[A_CLIPBOARD]);
        // Nobody owns the selection, or the layer itself does: the job ends without marking an
        // outside owner and without a conversion.
        if (owner == 0 || owner == helper_) {
            finish();
            return;
        }
        startConversion(atoms_[A_CLIPBOARD], atoms_[A_TARGETS],
                        [this, job, finish](bool ok, std::vector<uint8_t> bytes, unsigned long type) {
                            // Cleared even when the conversion fails, so a later Fetch does not
                            // pick a target that an earlier owner offered. Only the presenter's
                            // thread touches the list, hence no lock.
                            lastTargets_.clear();
                            if (ok && type == XA_ATOM)
                                for (std::size_t i = 0; i + sizeof(Atom) <= bytes.size(); i += sizeof(Atom)) {
                                    Atom a;
                                    std::memcpy(&a, bytes.data() + i, sizeof a);
                                    lastTargets_.push_back(a);
                                }
                            // Each layer format is listed once however many of its targets are
                            // offered: an owner with both UTF8_STRING and STRING yields a single
                            // CF_TEXT.
                            std::vector<UINT> formats;
                            for (UINT f : {UINT(CF_TEXT), UINT(CF_DIB), UINT(CF_HDROP)})
                                for (int t : targetsFor(f))
                                    if (std::find(lastTargets_.begin(), lastTargets_.end(), atoms_[t]) !=
                                            lastTargets_.end() &&
                                        std::find(formats.begin(), formats.end(), f) == formats.end())
                                        formats.push_back(f);
                            {
                                std::lock_guard lock(mutex_);
                                // Set even if the owner gave no usable target list: the clipboard
                                // belongs to another program all the same, just with no format the
                                // layer can read.
                                job->outside = true;
                                job->formats = formats;
                            }
                            finish();
                        });
        return;
    }
    case Job::Fetch: {
        Atom target = 0;
        for (int t : targetsFor(job->format))
            if (std::find(lastTargets_.begin(), lastTargets_.end(), atoms_[t]) != lastTargets_.end()) {
                target = atoms_[t];
                break;
            }
        // The owner offers nothing for this format, so the job ends at once with empty bytes.
        if (!target) {
            finish();
            return;
        }
        UINT format = job->format;
        startConversion(atoms_[A_CLIPBOARD], target,
                        [this, job, finish, format, target](bool ok, std::vector<uint8_t> bytes, unsigned long) {
                            std::vector<uint8_t> out;
                            if (ok && !bytes.empty()) {
                                if (format == CF_TEXT) {
                                    if (target == atoms_[A_STRING])
                                        bytes = utf8FromLatin1(bytes);
                                    // Text ends at its first zero, as the layer's CF_TEXT does.
                                    auto end = std::find(bytes.begin(), bytes.end(), 0);
                                    // The closing zero is added back after the cut, so "ab", 0,
                                    // "cd" becomes "ab", 0. An empty conversion never gets here
                                    // and stays empty, without a terminator.
                                    out.assign(bytes.begin(), end);
                                    out.push_back(0);
                                } else if (format == CF_DIB) {
                                    out = target == atoms_[A_IMAGE_PNG] ? win32::dibFromPng(bytes.data(), bytes.size())
                                                                        : win32::dibFromBmpFile(bytes.data(), bytes.size());
                                } else if (format == CF_HDROP) {
                                    // URIs that yield no Windows path leave `out` empty, so the
                                    // caller gets no data rather than a drop list without files.
                                    auto paths = win32::windowsPathsFromUriList(
                                        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                                    if (!paths.empty())
                                        out = win32::buildDropFiles(paths, POINT{0, 0}, false);
                                }
                            }
                            {
                                std::lock_guard lock(mutex_);
                                job->bytes = std::move(out);
                            }
                            finish();
                        });
        return;
    }
    }
}

// Conversions run one at a time because they all receive their data in the same property of the
// helper. `done` is called once from finishConversion() with success, the bytes and their type.
void Selections::startConversion(unsigned long selection, unsigned long target,
                                 std::function<void(bool, std::vector<uint8_t>, unsigned long)> done) {
    auto c = std::make_unique<Conversion>();
    c->selection = selection;
    c->target = target;
    c->done = std::move(done);
    conversions_.push_back(std::move(c));
    // Only a conversion that finds the queue empty is sent here; the others are started by
    // finishConversion() when their turn comes.
    if (conversions_.size() == 1)
        nextConversion();
}

void Selections::nextConversion() {
    if (conversions_.empty())
        return;
    Conversion& c = *conversions_.front();
    c.started = true;
    // The time limit runs from sending, not from queueing, so waiting behind a slow owner does not
    // use it up.
    c.deadline = std::chrono::steady_clock::now() + kClipboardWait;
    // Removes whatever an earlier transfer left, so that it is not read as the answer to this one.
    XDeleteProperty(dpy_, helper_, atoms_[A_PROPERTY]);
    XConvertSelection(dpy_, c.selection, c.target, atoms_[A_PROPERTY], helper_, CurrentTime);
    XFlush(dpy_);
}

void Selections::finishConversion(bool ok) {
    if (conversions_.empty())
        return;
    std::unique_ptr<Conversion> c = std::move(conversions_.front());
    // Taken off the queue before the callback runs, so the callback sees a queue without the
    // conversion it is finishing.
    conversions_.pop_front();
    XDeleteProperty(dpy_, helper_, atoms_[A_PROPERTY]);
    if (c->done)
        c->done(ok, std::move(c->bytes), c->type);
    nextConversion();
}

// Reads and deletes the helper's property; false when it is missing or too big.
bool Selections::readProperty(std::vector<uint8_t>& into, unsigned long& type, bool& incremental) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // XGetWindowProperty measures its length in 4-byte units. A property longer than this leaves
    // `after` above zero, and the read counts as failed.
    long maxLongs = static_cast<long>(kMaxSelectionBytes / 4);
    if (XGetWindowProperty(dpy_, helper_, atoms_[A_PROPERTY], 0, maxLongs, True, AnyPropertyType, &actualType, &format,
                           &items, &after, &data) != Success)
        return false;
    // Type 0 means that the property does not exist. An existing property of zero length still has
    // a type and succeeds, which is how the last piece of an incremental transfer is told from a
    // missing one.
    bool ok = actualType != 0 && after == 0;
    // An INCR property holds a size and not data, so neither `into` nor `type` is changed for it.
    incremental = actualType == atoms_[A_INCR];
    if (ok && !incremental) {
        // Xlib returns 32-bit items as longs, whatever a long's size: with 8-byte longs, three
        // items take 24 bytes, not 12. Formats 8 and 16 give units of 1 and 2.
        std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        std::size_t bytes = items * unit;
        if (format == 32 && actualType == XA_ATOM) {
            // Xlib hands 32-bit items as longs; keep them as Atoms.
            for (unsigned long i = 0; i < items; ++i) {
                Atom a = reinterpret_cast<long*>(data)[i];
                const auto* p = reinterpret_cast<const uint8_t*>(&a);
                into.insert(into.end(), p, p + sizeof a);
            }
        } else if (into.size() + bytes <= kMaxSelectionBytes) {
            // Appended rather than assigned, since the pieces of an incremental transfer gather in
            // the same buffer. The limit therefore applies to the running total, not to the single
            // piece.
            into.insert(into.end(), data, data + bytes);
        } else {
            ok = false;
        }
        type = actualType;
    }
    if (data)
        XFree(data);
    return ok;
}

// Returns whether the event belonged to the selections and is dealt with; false leaves it to the
// caller.
bool Selections::handle(const _XEvent& event) {
    const XEvent& e = reinterpret_cast<const XEvent&>(event);
    if (fixesEvent_ >= 0 && e.type == fixesEvent_) {
        const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
        // The helper's own taking of the selection is reported here too and must not be passed on
        // as an outside change.
        if (n.owner != helper_)
            win32::clipboardChangedOutside();
        return true;
    }
    switch (e.type) {
    case SelectionNotify: {
        if (e.xselection.requestor != helper_ || conversions_.empty() || !conversions_.front()->started)
            return e.xselection.requestor == helper_;
        Conversion& c = *conversions_.front();
        // No property in the reply means that the owner refused the conversion.
        if (e.xselection.property == 0) {
            finishConversion(false);
            return true;
        }
        bool incremental = false;
        // Reading also deletes the property. In an incremental transfer that deletion is the
        // signal for the owner to write the first piece.
        bool ok = readProperty(c.bytes, c.type, incremental);
        if (ok && incremental) {
            // The data follows in pieces, each announced by a new value of the property.
            c.incremental = true;
            c.bytes.clear();
            c.deadline = std::chrono::steady_clock::now() + kClipboardWait;
            return true;
        }
        finishConversion(ok);
        return true;
    }
    case PropertyNotify: {
        // Property changes on other windows can be requestors taking pieces from this side, so
        // they go to the outgoing transfers.
        if (e.xproperty.window != helper_)
            return sendNextPiece(event);
        // Our own reads delete the property and are reported here as well; only new values count.
        // The value that announces INCR arrives before `incremental` is set and is skipped for
        // that reason.
        if (e.xproperty.atom != atoms_[A_PROPERTY] || e.xproperty.state != PropertyNewValue || conversions_.empty() ||
            !conversions_.front()->incremental)
            return true;
        Conversion& c = *conversions_.front();
        // A piece that adds nothing marks the end, so the size before the read is kept for
        // comparison. Every other piece renews the deadline: the limit is on silence, not on the
        // whole transfer.
        std::size_t before = c.bytes.size();
        bool incremental = false;
        if (!readProperty(c.bytes, c.type, incremental) || incremental) {
            finishConversion(false);
            return true;
        }
        if (c.bytes.size() == before)
            finishConversion(true);  // the empty piece ends the transfer
        else
            c.deadline = std::chrono::steady_clock::now() + kClipboardWait;
        return true;
    }
    case SelectionRequest:
        if (e.xselectionrequest.owner != helper_)
            return false;
        serve(event);
        return true;
    case SelectionClear:
        // Another program took the selection. The event is consumed and the layer's content stays
        // as it is.
        return e.xselectionclear.window == helper_;
    case ClientMessage:
        return handleDnd(event);
    default:
        return false;
    }
}

// An empty result means refusal, as serve() then sends a reply without a property. `type` is the
// target itself, since each target served here is its own property type.
std::vector<uint8_t> Selections::serveBytes(unsigned long target, unsigned long& type) {
    type = target;
    auto text = [] {
        // The CF_TEXT snapshot is cut at its first zero, because selection text carries no
        // terminator.
        auto t = win32::clipboardSnapshot(CF_TEXT);
        auto end = std::find(t.begin(), t.end(), 0);
        t.erase(end, t.end());
        return t;
    };
    if (target == atoms_[A_UTF8_STRING] || target == atoms_[A_TEXT_PLAIN_UTF8])
        return text();
    if (target == atoms_[A_STRING]) {
        // Latin-1 only when the text is plain ASCII; other text is not offered as STRING.
        auto t = text();
        return std::all_of(t.begin(), t.end(), [](uint8_t c) { return c < 0x80; }) ? t : std::vector<uint8_t>{};
    }
    if (target == atoms_[A_IMAGE_PNG] || target == atoms_[A_IMAGE_BMP]) {
        auto dib = win32::clipboardSnapshot(CF_DIB);
        return target == atoms_[A_IMAGE_PNG] ? win32::pngFromDib(dib.data(), dib.size())
                                             : win32::bmpFileFromDib(dib.data(), dib.size());
    }
    if (target == atoms_[A_URI_LIST]) {
        auto drop = win32::clipboardSnapshot(CF_HDROP);
        auto uris = win32::uriListFromWindowsPaths(win32::readDropFiles(drop.data(), drop.size()));
        return std::vector<uint8_t>(uris.begin(), uris.end());
    }
    return {};
}

bool Selections::sendNextPiece(const _XEvent& event) {
    const XPropertyEvent& p = reinterpret_cast<const XEvent&>(event).xproperty;
    for (std::size_t i = 0; i < outgoing_.size(); ++i) {
        Outgoing& o = *outgoing_[i];
        if (o.requestor != p.window || o.property != p.atom)
            continue;
        if (p.state != PropertyDelete)
            return true;  // our own write, or the requestor's before it reads
        // For 600000 bytes with pieces of 262144, successive calls send 262144, 262144, 75712 and
        // then 0 bytes. That final empty write tells the requestor that the transfer is complete,
        // so it has to be sent before the transfer is dropped.
        const std::size_t n = std::min(pieceBytes(dpy_), o.bytes.size() - o.sent);
        XChangeProperty(dpy_, o.requestor, o.property, o.type, 8, PropModeReplace, o.bytes.data() + o.sent,
                        static_cast<int>(n));
        o.sent += n;
        o.deadline = std::chrono::steady_clock::now() + kPieceWait;
        if (n == 0)
            dropOutgoing(i);  // the empty piece was the last
        XFlush(dpy_);
        return true;
    }
    return false;
}

void Selections::dropOutgoing(std::size_t index) {
    // Copied first, because erasing the entry destroys the object it comes from.
    const ::Window requestor = outgoing_[index]->requestor;
    outgoing_.erase(outgoing_.begin() + static_cast<std::ptrdiff_t>(index));
    // The requestor's property changes are watched while any transfer to it runs.
    if (std::none_of(outgoing_.begin(), outgoing_.end(), [&](const auto& o) { return o->requestor == requestor; }))
        XSelectInput(dpy_, requestor, NoEventMask);
}

void Selections::serve(const _XEvent& event) {
    const XSelectionRequestEvent& r = reinterpret_cast<const XEvent&>(event).xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // Property 0 is the refusal and stays in place unless one of the branches below has written
    // data.
    reply.property = 0;
    Atom property = r.property ? r.property : r.target;  // obsolete clients name no property
    if (r.selection == atoms_[A_CLIPBOARD]) {
        auto formats = win32::clipboardSnapshotFormats();
        auto has = [&](UINT f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
        if (r.target == atoms_[A_TARGETS]) {
            // A vector of Atom, which is an unsigned long, matches the layout that Xlib expects
            // for format 32.
            std::vector<Atom> targets{atoms_[A_TARGETS]};
            for (UINT f : {UINT(CF_TEXT), UINT(CF_DIB), UINT(CF_HDROP)})
                if (has(f))
                    for (int t : targetsFor(f))
                        targets.push_back(atoms_[t]);
            XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            reply.property = property;
        } else {
            unsigned long type = 0;
            auto bytes = serveBytes(r.target, type);
            if (!bytes.empty() && bytes.size() <= pieceBytes(dpy_)) {
                XChangeProperty(dpy_, r.requestor, property, type, 8, PropModeReplace, bytes.data(),
                                static_cast<int>(bytes.size()));
                reply.property = property;
            } else if (!bytes.empty()) {
                // In pieces: the property says INCR and the size; the pieces follow as the
                // requestor deletes the property, so its deletions are watched.
                for (std::size_t i = outgoing_.size(); i-- > 0;)
                    if (outgoing_[i]->requestor == r.requestor && outgoing_[i]->property == property)
                        dropOutgoing(i);
                // Selected before the INCR property and the reply go out: the requestor may delete
                // the property right after the reply, and a deletion not reported would stall the
                // transfer.
                XSelectInput(dpy_, r.requestor, PropertyChangeMask);
                // A long because format 32 is passed as longs, and capped at 0x7FFFFFFF because
                // only 32 bits reach the requestor.
                long size = static_cast<long>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
                XChangeProperty(dpy_, r.requestor, property, atoms_[A_INCR], 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                auto o = std::make_unique<Outgoing>();
                o->requestor = r.requestor;
                o->property = property;
                o->type = type;
                // The transfer owns its copy, so a clipboard change halfway through does not mix
                // two contents.
                o->bytes = std::move(bytes);
                o->deadline = std::chrono::steady_clock::now() + kPieceWait;
                outgoing_.push_back(std::move(o));
                reply.property = property;
            }
        }
    }
    // Sent after the property is written, as the requestor reads it on receiving this event.
    XSendEvent(dpy_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy_);
}

}  // namespace lh::display::x11
