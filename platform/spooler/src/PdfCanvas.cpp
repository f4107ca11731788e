/*
 * Draws a print job as a PDF with cairo and then either links it into a folder or submits it to a
 * CUPS queue. startDoc() opens an unnamed file and a cairo surface that streams into it through
 * write(). Each page sets up a pixel-to-point transform for image(), fill() and text(), and
 * endDoc() completes the file before publish() or send() hands it on. Write errors come up inside
 * cairo's callback, so they are kept in writeError_ and reported by failed() at the end of a page
 * or document. discard() is the common cleanup and leaves the canvas ready for another startDoc().
 */
#include "PdfCanvas.h"

#include "CupsLink.h"
#include "paths_p.h"
#include "win32/file.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lhspooler {

using lh::win32::PrintFont;
using lh::win32::PrintRect;

namespace {

// Files "Print to PDF" tries before it gives up on finding a free name.
constexpr int kMaxNameTries = 1000;

DWORD errorOfErrno(int e) {
    switch (e) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_CANTWRITE;
    }
}

// An unnamed file in `folder`; a file system without them gets a hidden named one that is
// removed at once, which leaves nothing behind either.
int anonymousFile(const std::string& folder) {
    // Opened in the target folder itself because publish() gives the file its name with a hard
    // link, which cannot cross file systems. O_TMPFILE fails where the kernel or file system lacks
    // it, and the named file is tried next.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0)
        return fd;
    std::string pattern = folder + "/.lhprint-XXXXXX";
    // mkostemp replaces the X's in place, so afterwards `pattern` holds the real name that unlink
    // needs.
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

class PdfCanvas : public lh::win32::PrinterCanvas {
public:
    PdfCanvas(const Printer& p, const PrinterCaps& caps, const Settings& s)
        : printer_(p), caps_(caps), settings_(s), geometry_(geometryOf(caps, s)) {}
    ~PdfCanvas() override { discard(); }

    int deviceCaps(int index) override {
        const PageGeometry& g = geometry_;
        switch (index) {
        case DRIVERVERSION: return 0x0400;
        case TECHNOLOGY: return DT_RASPRINTER;
        // Millimetres are worked back from the printable pixels, so they agree with HORZRES and
        // LOGPIXELSX: 4761 pixels at 600 dpi are 201.5 mm, reported as 202.
        case HORZSIZE: return static_cast<int>(std::lround(g.printableWidth * 25.4 / g.dpi));
        case VERTSIZE: return static_cast<int>(std::lround(g.printableHeight * 25.4 / g.dpi));
        case HORZRES: return g.printableWidth;
        case VERTRES: return g.printableHeight;
        case LOGPIXELSX:
        case LOGPIXELSY: return g.dpi;
        case PHYSICALWIDTH: return g.physicalWidth;
        case PHYSICALHEIGHT: return g.physicalHeight;
        case PHYSICALOFFSETX: return g.offsetX;
        case PHYSICALOFFSETY: return g.offsetY;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMBRUSHES:
        case NUMPENS:
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case COLORRES: return 24;
        default: return 0;
        }
    }

    int startDoc(const DOCINFOA& info) override {
        // One document at a time: a set surface_ means the previous one has not been ended or
        // aborted.
        if (surface_) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return SP_ERROR;
        }
        title_ = info.lpszDocName ? info.lpszDocName : "";
        // A queue that would not take the job fails here, before anything is drawn.
        if (!printer_.pdf && !queueReady(printer_.queue))
            return SP_ERROR;
        std::string folder = printer_.pdf ? pdfFolder() : tempFolder();
        if (folder.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return SP_ERROR;
        }
        folder_ = folder;
        fd_ = anonymousFile(folder);
        if (fd_ < 0) {
            SetLastError(errorOfErrno(errno));
            return SP_ERROR;
        }
        // Must be cleared before the surface exists, since cairo may call write() from then on. An
        // earlier discard() can have left ECANCELED here, which would make every write fail.
        writeError_ = 0;
        surface_ = cairo_pdf_surface_create_for_stream(&PdfCanvas::write, this, geometry_.widthPoints,
                                                       geometry_.heightPoints);
        // cairo returns an error surface rather than null, so the status has to be asked for.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            discard();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return SP_ERROR;
        }
        cr_ = cairo_create(surface_);
        pages_ = 0;
        inPage_ = false;
        // Counts up before returning, so the first job is 1. The counter is shared by all canvases
        // and is separate from the CUPS job number.
        return ++s_nextJob;
    }

    int startPage() override {
        if (!surface_ || inPage_) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return SP_ERROR;
        }
        inPage_ = true;
        // cairo keeps the matrix from one page to the next. Without the reset the scale would
        // multiply: at 600 dpi 0.12 on the first page and 0.0144 on the second.
        cairo_identity_matrix(cr_);
        // Device pixels of the printable area onto points of the page.
        double k = 72.0 / geometry_.dpi;
        // Scaling comes first so that the offsets can be given in device pixels. At 600 dpi an
        // offset of 100 pixels puts the drawing origin 12 points into the page.
        cairo_scale(cr_, k, k);
        cairo_translate(cr_, geometry_.offsetX, geometry_.offsetY);
        return 1;
    }

    int endPage() override {
        if (!inPage_) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return SP_ERROR;
        }
        inPage_ = false;
        cairo_show_page(cr_);
        ++pages_;
        // Reports any write error met so far, including one from an earlier page, because
        // writeError_ is kept until the next document.
        return failed() ? SP_ERROR : 1;
    }

    int endDoc() override {
        if (!surface_) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return SP_ERROR;
        }
        // A page left open is completed here. Its result can be ignored, since an error stays
        // recorded and failed() is asked again below.
        if (inPage_)
            endPage();
        // A document without pages prints nothing: cairo would add a blank sheet.
        if (pages_ == 0 && !failed()) {
            discard();
            return 1;
        }
        cairo_destroy(cr_);
        cr_ = nullptr;
        // Finishing writes the rest of the PDF through write(), so errors can still arise here.
        // That is why failed() is asked afterwards, and why the surface is destroyed only after
        // that check.
        cairo_surface_finish(surface_);
        // fsync brings out errors the kernel had put off, before the file gets a name or goes to
        // CUPS. If it is what failed, writeError_ is still 0 and takes its errno.
        bool ok = !failed() && fsync(fd_) == 0;
        if (!ok && !writeError_)
            writeError_ = errno ? errno : EIO;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        if (ok)
            ok = printer_.pdf ? publish() : send();
        else
            SetLastError(errorOfErrno(writeError_));
        // Closes the file, so it has to follow publish() and send(), which both work on fd_.
        discard();
        return ok ? 1 : SP_ERROR;
    }

    int abortDoc() override {
        if (!surface_) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return SP_ERROR;
        }
        // The file has no name yet, so closing it is enough to make the partial PDF disappear.
        discard();
        return 1;
    }

    void image(const PrintRect& dest, int width, int height, const uint32_t* pixels, bool smooth) override {
        if (!inPage_ || width <= 0 || height <= 0)
            return;
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(img);
            return;
        }
        // cairo requires a flush before its pixels are touched directly and mark_dirty afterwards,
        // or it may go on using stale content.
        cairo_surface_flush(img);
        unsigned char* data = cairo_image_surface_get_data(img);
        int stride = cairo_image_surface_get_stride(img);
        // Copied row by row because cairo chooses the stride, which may be more than width * 4.
        // The source rows are packed, four bytes a pixel, with the top row first.
        for (int y = 0; y < height; ++y)
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels + static_cast<std::size_t>(y) * width,
                        static_cast<std::size_t>(width) * 4);
        cairo_surface_mark_dirty(img);
        cairo_save(cr_);
        cairo_translate(cr_, dest.left, dest.top);
        // From here one unit is one source pixel: 200 pixels across a destination 600 wide give a
        // scale of 3. The rectangle below is therefore given in source pixels.
        cairo_scale(cr_, (dest.right - dest.left) / width, (dest.bottom - dest.top) / height);
        cairo_set_source_surface(cr_, img, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr_);
        // COLORONCOLOR and the other plain modes: each source pixel a sharp square.
        cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        // Repeats the edge pixels outward. Otherwise smoothing would mix the border with the
        // transparent area outside the image and leave a pale rim.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_rectangle(cr_, 0, 0, width, height);
        cairo_fill(cr_);
        cairo_restore(cr_);
        // Drops our own reference; cairo holds one of its own for as long as it still needs the
        // pixels.
        cairo_surface_destroy(img);
    }

    void fill(const PrintRect& r, COLORREF c) override {
        if (!inPage_)
            return;
        cairo_save(cr_);
        setColour(c);
        cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    void text(double x, double baseline, const std::string& utf8, const PrintFont& font, double advance,
              COLORREF c) override {
        if (!inPage_ || utf8.empty() || font.size <= 0)
            return;
        // A font that cannot be loaded leaves this text out; the page goes on without an error.
        cairo_font_face_t* face = fontFace(font);
        if (!face)
            return;
        cairo_save(cr_);
        cairo_set_font_face(cr_, face);
        cairo_set_font_size(cr_, font.size);
        setColour(c);
        cairo_translate(cr_, x, baseline);
        // lfEscapement is in tenths of a degree anticlockwise, while cairo's positive angles turn
        // clockwise with y pointing down, hence the minus: 900 becomes a quarter turn
        // anticlockwise.
        if (font.log.lfEscapement)
            cairo_rotate(cr_, -font.log.lfEscapement * M_PI / 1800.0);
        cairo_text_extents_t ext{};
        cairo_text_extents(cr_, utf8.c_str(), &ext);
        // The text keeps the length the layer measured, so it lines up as laid out.
        if (ext.x_advance > 0 && advance > 0)
            cairo_scale(cr_, advance / ext.x_advance, 1.0);
        cairo_move_to(cr_, 0, 0);
        cairo_show_text(cr_, utf8.c_str());
        cairo_restore(cr_);
        cairo_font_face_destroy(face);
    }

private:
    static cairo_status_t write(void* self, const unsigned char* data, unsigned int length) {
        auto* c = static_cast<PdfCanvas*>(self);
        // After the first failure nothing more is written, so the file gets no later data behind a
        // gap and the first errno is the one reported.
        if (c->writeError_)
            return CAIRO_STATUS_WRITE_ERROR;
        // ::write may take part of the data, so the loop goes on with the remainder. An
        // interrupted call is repeated, and a result of 0 is treated as a full disk so that the
        // loop cannot spin.
        while (length > 0) {
            ssize_t n = ::write(c->fd_, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                c->writeError_ = n < 0 ? errno : ENOSPC;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= static_cast<unsigned int>(n);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool failed() {
        // Catches errors of cairo's own that did not come through write(). They have no errno, so
        // EIO stands for them; an error already recorded is kept. Note that this check also sets
        // the last error.
        if (surface_ && cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS && !writeError_)
            writeError_ = EIO;
        if (writeError_)
            SetLastError(errorOfErrno(writeError_));
        return writeError_ != 0;
    }

    void setColour(COLORREF c) {
        cairo_set_source_rgb(cr_, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    }

    static cairo_font_face_t* fontFace(const PrintFont& font) {
        FcPattern* pattern = FcPatternCreate();
        // A font file names one exact font, whereas a family name leaves the choice to fontconfig.
        // The caller owns the returned face and must destroy it.
        if (!font.file.empty())
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(font.file.c_str()));
        else
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            return nullptr;
        }
        return face;
    }

    static std::string tempFolder() {
        char buf[MAX_PATH] = {};
        // The Windows temp path is turned into a host path. An empty string on either failure
        // makes startDoc() fail with ERROR_PATH_NOT_FOUND.
        if (!GetTempPathA(sizeof buf, buf))
            return {};
        auto host = lh::win32::toHostPath(buf);
        return host ? *host : std::string();
    }

    // Links the finished file into the folder as "<title>.pdf", "<title> (2).pdf", ...
    bool publish() {
        std::string stem = pdfFileStem(title_);
        // The open file has no path of its own, so it is reached through its /proc entry. That
        // entry is a symbolic link, and AT_SYMLINK_FOLLOW makes linkat link the file behind it.
        std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int i = 1; i <= kMaxNameTries; ++i) {
            std::string name = folder_ + "/" + stem + (i == 1 ? "" : " (" + std::to_string(i) + ")") + ".pdf";
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            // linkat does not replace an existing file, so a taken name just moves on to the next
            // number. Testing and creating are one step, which keeps two jobs with the same title
            // from getting the same name.
            if (errno == EEXIST)
                continue;
            SetLastError(errorOfErrno(errno));
            return false;
        }
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }

    bool send() {
        JobOptions o;
        o.title = title_;
        o.media = settings_.media.name;
        o.landscape = settings_.landscape;
        o.copies = settings_.copies;
        o.colour = settings_.colour;
        int job = 0;
        return submitPdf(printer_.queue, o, fd_, job);
    }

    // Can be called in any state and more than once, because each handle is reset after its
    // release. endDoc() calls it with the cairo objects already gone, and the destructor may find
    // nothing left to do.
    void discard() {
        if (cr_)
            cairo_destroy(cr_);
        cr_ = nullptr;
        if (surface_) {
            // Whatever cairo still writes goes nowhere.
            writeError_ = ECANCELED;
            // Finishing may call write() on this object, so it comes before fd_ is closed; write()
            // sees the ECANCELED set above and refuses.
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
        surface_ = nullptr;
        // Closing the last descriptor frees a file without a name. One that publish() has linked
        // stays under its name.
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        inPage_ = false;
    }

    static inline int s_nextJob = 0;
    Printer printer_;
    PrinterCaps caps_;
    Settings settings_;
    // Worked out once from the settings, so the sizes deviceCaps() reports are the ones the pages
    // are drawn with.
    PageGeometry geometry_;
    std::string title_, folder_;
    // Non-null from a successful startDoc() until the document ends, and so the test for an open
    // document. inPage_ is set only while it is.
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int fd_ = -1;
    // The errno of the first failure, or 0. It also tells write() to refuse further data.
    int writeError_ = 0;
    int pages_ = 0;
    bool inPage_ = false;
};

}  // namespace

// Makes a title usable as a file name: "Report: Q1/Q2." becomes "Report_ Q1_Q2". Characters that
// Windows forbids are replaced too, and so are control characters.
std::string pdfFileStem(const std::string& title) {
    std::string s;
    for (char c : title)
        s += (std::strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    while (!s.empty() && (s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    // A leading dot would make the file hidden on Linux.
    while (!s.empty() && (s.front() == ' ' || s.front() == '.'))
        s.erase(s.begin());
    // Room for " (999).pdf" within a file name of 255 bytes.
    s = cutUtf8(s, 240);
    // A title of just dots and spaces, or an empty one, has nothing left by now.
    return s.empty() ? "Document" : s;
}

std::unique_ptr<lh::win32::PrinterCanvas> makePdfCanvas(const Printer& printer, const PrinterCaps& caps,
                                                        const Settings& settings) {
    // The canvas keeps copies of all three arguments, so the caller's objects need not outlive it.
    return std::make_unique<PdfCanvas>(printer, caps, settings);
}

}  // namespace lhspooler
