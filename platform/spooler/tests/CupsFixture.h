// A private cupsd for the spooler tests: its own configuration, spool and
// socket in the test's sandbox (FileDevice Yes), with the file queue "Photo Q"
// (queue name Photo_Q) whose small PPD offers Letter, A4, 4x6 and custom sizes
// and passes PDF through unchanged. The process and libcups are pointed at it
// through CUPS_SERVER; the daemon is stopped by its process id.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

namespace spoolertest {

class PrivateCups {
public:
    ~PrivateCups() { stop(); }
    // Starts cupsd and adds the queue as the default. False with skipReason() set when
    // cupsd or lpadmin is not installed or does not come up.
    bool start();
    void stop();
    const std::string& skipReason() const { return skipReason_; }
    // The file the queue prints into, and how many jobs it completed so far.
    const std::string& output() const { return output_; }
    int completedJobs() const;
    // Waits (at most a minute) until `n` jobs are completed; false when they are not.
    bool waitForCompletedJobs(int n) const;
    // An integer attribute of the queue's newest completed job ("copies"), or -1.
    int lastJobAttribute(const char* name) const;
    // Runs a CUPS command line tool ("cupsdisable Photo_Q") against this server.
    bool run(const std::string& command) const;
    const std::string& socket() const { return socket_; }
    // The PPD the queue was made with, for more queues of the same kind.
    std::string ppd() const { return dir_ + "/photoq.ppd"; }

private:
    std::string dir_, socket_, output_, skipReason_;
    pid_t pid_ = -1;
};

// Tests that need the private cupsd; they skip with the reason when it cannot start.
struct WithCups : ::testing::Test {
    void SetUp() override {
        if (!cups.start())
            GTEST_SKIP() << cups.skipReason();
    }
    PrivateCups cups;
};

// Points libcups at a socket nobody listens on.
void useNoCups();
// Runs a shell command and answers its standard output (empty when it fails).
std::string capture(const std::string& command);

// ---- PDF output, read back with poppler's tools.
bool havePoppler();
// A field of pdfinfo's answer ("Pages"), or empty.
std::string pdfInfo(const std::string& file, const char* field);
// A page rendered by pdftoppm, as RGB rows.
struct Render {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};
Render renderPage(const std::string& pdf, int page, int dpi = 300);
// Rendering and colour conversion may move a channel by a few steps; a wrong pixel is far off.
inline constexpr int kChannelTolerance = 6;
bool near(uint32_t a, uint32_t b, int tolerance = kChannelTolerance);
// The folder "Print to PDF" writes into in the test sandbox (XDG_DOCUMENTS_DIR).
std::string documentsFolder();

}  // namespace spoolertest
