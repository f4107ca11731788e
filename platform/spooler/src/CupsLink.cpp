// The connection to CUPS and job submission.
#include "CupsLink.h"

#include "Printers.h"
#include "win32/base.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace lhspooler {

// Closes the connection that open() made. A link whose open() failed, or was not called, still
// holds null and has nothing to close.
CupsLink::~CupsLink() {
    if (http_)
        httpClose(http_);
}

// CUPS calls this with the `this` pointer given to httpSetTimeout. The flag is not cleared again,
// so ippError() can still tell a timeout from other failures after the request has returned.
int CupsLink::onTimeout(http_t*, void* self) {
    static_cast<CupsLink*>(self)->timedOut_ = true;
    return 0;  // give up at the first timeout
}

bool CupsLink::open() {
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kCupsTimeoutMs, nullptr);
    if (!http_) {
        SetLastError(ERROR_NOT_READY);
        return false;
    }
    // kCupsTimeoutMs is in milliseconds and httpSetTimeout takes seconds, hence the division by
    // 1000.0. The object must stay at its address while connected, since the callback writes into
    // it; the deleted copy operations help to keep that so.
    httpSetTimeout(http_, kCupsTimeoutMs / 1000.0, &CupsLink::onTimeout, this);
    return true;
}

cups_dest_t* CupsLink::dest(const std::string& queue) {
    return http_ ? cupsGetNamedDest(http_, queue.c_str(), nullptr) : nullptr;
}

namespace {

// The error for a failed IPP request: a timeout, the server gone, or the job refused.
DWORD ippError(const CupsLink& link) {
    // The timeout is tested first because the status CUPS leaves behind need not say that time ran
    // out. cupsLastError() holds the latest request's result, so call this before any further CUPS
    // request.
    if (link.timedOut())
        return ERROR_TIMEOUT;
    ipp_status_t s = cupsLastError();
    if (s == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || s == IPP_STATUS_ERROR_INTERNAL)
        return ERROR_NOT_READY;
    if (s == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return ERROR_PRINTQ_FULL;
    if (s == IPP_STATUS_ERROR_NOT_FOUND)
        return ERROR_INVALID_PRINTER_NAME;
    return ERROR_NOT_READY;
}

}  // namespace

bool queueReady(const std::string& queue) {
    CupsLink link;
    if (!link.open())
        return false;
    cups_dest_t* d = link.dest(queue);
    if (!d) {
        SetLastError(ippError(link));
        return false;
    }
    const char* state = cupsGetOption("printer-state", d->num_options, d->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
    // State 5 is IPP's "stopped". An attribute the server did not report does not count against
    // the queue, so a destination with neither option is ready.
    bool ready = !(state && std::string(state) == "5") && !(accepting && std::string(accepting) == "false");
    cupsFreeDests(1, d);
    if (!ready)
        SetLastError(ERROR_NOT_READY);
    return ready;
}

bool submitPdf(const std::string& queue, const JobOptions& o, int fd, int& jobId) {
    jobId = 0;
    CupsLink link;
    if (!link.open())
        return false;
    cups_dest_t* dest = link.dest(queue);
    // A missing queue and a missing description share one failure path: info stays null in both
    // cases, and the free below gets a count of 0 when there is no destination.
    cups_dinfo_t* info = dest ? cupsCopyDestInfo(link.http(), dest) : nullptr;
    if (!info) {
        SetLastError(ippError(link));
        cupsFreeDests(dest ? 1 : 0, dest);
        return false;
    }
    cups_option_t* options = nullptr;
    int n = 0;
    // cupsAddOption returns the new count and may move the array, so n and options have to be
    // carried from call to call. Copies below 1 become 1.
    n = cupsAddOption(CUPS_COPIES, std::to_string(std::max(1, o.copies)).c_str(), n, &options);
    if (!o.media.empty())
        n = cupsAddOption(CUPS_MEDIA, o.media.c_str(), n, &options);
    n = cupsAddOption(CUPS_ORIENTATION, o.landscape ? CUPS_ORIENTATION_LANDSCAPE : CUPS_ORIENTATION_PORTRAIT, n,
                      &options);
    n = cupsAddOption(CUPS_PRINT_COLOR_MODE, o.colour ? CUPS_PRINT_COLOR_MODE_COLOR : CUPS_PRINT_COLOR_MODE_MONOCHROME,
                      n, &options);
    bool ok = false;
    DWORD error = 0;
    if (cupsCreateDestJob(link.http(), dest, info, &jobId, o.title.c_str(), n, options) != IPP_STATUS_OK || jobId <= 0) {
        error = ippError(link);
    } else if (cupsStartDestDocument(link.http(), dest, info, jobId, o.title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
               HTTP_STATUS_CONTINUE) {
        error = ippError(link);
    } else {
        // The descriptor may stand at the end of what was just written, so it is rewound. If that
        // fails, the loop sees got = 0 and ends at once with ok false.
        ok = lseek(fd, 0, SEEK_SET) == 0;
        char buf[65536];
        for (;;) {
            ssize_t got = ok ? read(fd, buf, sizeof buf) : 0;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            if (cupsWriteRequestData(link.http(), buf, static_cast<size_t>(got)) != HTTP_STATUS_CONTINUE) {
                ok = false;
                break;
            }
        }
        // The document counts only when CUPS says it took it.
        if (cupsFinishDestDocument(link.http(), dest, info) != IPP_STATUS_OK)
            ok = false;
        // The error is taken here, before the cancel request below replaces the CUPS status it is
        // read from.
        if (!ok)
            error = ippError(link);
    }
    // Once created, the job exists on the server even if its document did not arrive whole, so it
    // is cancelled rather than left in the queue.
    if (!ok && jobId > 0)
        cupsCancelDestJob(link.http(), dest, jobId);
    cupsFreeOptions(n, options);
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    if (!ok)
        SetLastError(error ? error : ERROR_NOT_READY);
    return ok;
}

}  // namespace lhspooler
