// One connection to the CUPS server (cupsServer(): CUPS_SERVER, then client.conf), with a
// bounded time for connecting and for every answer: a cupsd that does not answer makes the
// call fail instead of hanging. Closed with the object.
#pragma once

#include <cups/cups.h>

#include <string>

namespace lhspooler {

class CupsLink {
public:
    CupsLink() = default;
    ~CupsLink();
    CupsLink(const CupsLink&) = delete;
    CupsLink& operator=(const CupsLink&) = delete;

    // Connects; false (and ERROR_NOT_READY) when no cupsd answers in time.
    bool open();
    http_t* http() const { return http_; }
    // The destination of a queue (free with cupsFreeDests(1, d)), or null.
    cups_dest_t* dest(const std::string& queue);
    // Whether an answer timed out on this connection.
    bool timedOut() const { return timedOut_; }

private:
    static int onTimeout(http_t* http, void* self);
    http_t* http_ = nullptr;
    bool timedOut_ = false;
};

struct JobOptions {
    std::string title;
    std::string media;  // PWG media name
    bool landscape = false;
    int copies = 1;
    bool colour = true;
};

// Whether the queue takes jobs now (accepting and not stopped); false with the last error set.
bool queueReady(const std::string& queue);
// Submits the PDF file open at `fd` (read from its start) as one job. False, with the last
// error set, unless CUPS accepted the whole document.
bool submitPdf(const std::string& queue, const JobOptions& options, int fd, int& jobId);

}  // namespace lhspooler
