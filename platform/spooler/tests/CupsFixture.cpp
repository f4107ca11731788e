/*
 * Runs a throwaway CUPS server below the directory named by LH_SANDBOX and reads back what its
 * queue printed. start() lays out the server root, writes the configuration, filter and PPD, forks
 * the daemon, waits for its socket and only then adds the queue; the job queries and run() rely on
 * that server. The server choice stays in the environment and in libcups after the object is gone,
 * so a later start() or useNoCups() has to replace it. The other helpers shell out to poppler's
 * tools and turn the answers into strings and pixels for comparison.
 */
#include "CupsFixture.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace spoolertest {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

// The default size is 288 x 432 points, 4 x 6 inches at 72 points each, and its imageable area is
// the whole sheet, so a page on it is borderless. Letter and A4 keep 18 points on each side, as in
// 595 - 18 = 577 for A4. start() fills in @FILTER@.
const char* kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PHOTOQ.PPD"
*Manufacturer: "Lumenharbor"
*Product: "(Photo Queue)"
*ModelName: "Lumenharbor Photo Queue"
*ShortNickName: "Photo Queue"
*NickName: "Lumenharbor Photo Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 @FILTER@"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: w288h432
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize w288h432/4x6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: w288h432
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion w288h432/4x6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: w288h432
*ImageableArea Letter/Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea w288h432/4x6: "0 0 288 432"
*DefaultPaperDimension: w288h432
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*PaperDimension w288h432/4x6: "288 432"
*VariablePaperSize: True
*MaxMediaWidth: "612"
*MaxMediaHeight: "1008"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72 612
*ParamCustomPageSize Height: 2 points 72 1008
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel RGB/Color: ""
*ColorModel Gray/Grayscale: ""
*CloseUI: *ColorModel
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 DPI: ""
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

void writeFile(const fs::path& p, const std::string& text, fs::perms mode) {
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before its mode is set or anybody opens it.
    std::ofstream(p) << text;
    fs::permissions(p, mode);
}

// Probes by connecting, because a socket file alone does not prove that a process is listening. A
// missing path and a refused connection both answer false, which suits a polling caller.
bool accepts(const std::string& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The sandbox path has to be short: sun_path holds 108 bytes on Linux with the terminator, and
    // snprintf cuts whatever does not fit.
    snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool PrivateCups::start() {
    if (access(kCupsd, X_OK) != 0 || access(kLpadmin, X_OK) != 0) {
        skipReason_ = "cupsd or lpadmin is not installed (packages cups-daemon, cups-client)";
        return false;
    }
    const char* sandbox = std::getenv("LH_SANDBOX");
    if (!sandbox) {
        skipReason_ = "no test sandbox";
        return false;
    }
    // cupsd runs its filters as an unprivileged user; when the tests run as root that is "lp",
    // which must reach the filter and the spool inside the sandbox.
    std::string user, group;
    if (geteuid() == 0) {
        if (!getpwnam("lp") || !getgrnam("lp")) {
            skipReason_ = "running as root without the user and group \"lp\" for cupsd's filters";
            return false;
        }
        user = group = "lp";
        // Execute without read lets "lp" pass through the sandbox to paths it is given, but not
        // list it. The add option keeps the bits already there.
        fs::permissions(sandbox, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    } else {
        user = getpwuid(geteuid())->pw_name;
        group = getgrgid(getegid())->gr_name;
    }
    fs::path dir = fs::path(sandbox) / "cups";
    dir_ = dir.string();
    // A fresh server root: the queues an earlier case of the process added
    // would still be listed, and its jobs counted.
    fs::remove_all(dir);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "filter", "out"})
        fs::create_directories(dir / sub);
    fs::permissions(dir, fs::perms(0755));
    // Set explicitly because the umask would trim the mode at creation. Whichever account writes
    // the print output must be able to create a file here.
    fs::permissions(dir / "out", fs::perms(0777));
    socket_ = (dir / "cups.sock").string();
    output_ = (dir / "out" / "photoq.pdf").string();
    fs::remove(output_);
    // Listening on a Unix socket alone takes no TCP port, so servers in different sandboxes do not
    // collide. The policy asks for no login, which lets lpadmin work unattended. DefaultPaperSize
    // None keeps the PPD's 4x6 default when the queue is added, instead of a locale's size.
    writeFile(dir / "cupsd.conf",
              "LogLevel warn\nListen " + socket_ +
                  "\nBrowsing No\nDefaultPaperSize None\nDefaultAuthType None\nWebInterface No\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n",
              fs::perms(0644));
    std::string files = "FileDevice Yes\nServerRoot " + dir_ + "\nRequestRoot " + dir_ + "/spool\nCacheDir " + dir_ +
                        "/cache\nStateDir " + dir_ + "/state\nTempDir " + dir_ + "/tmp\nErrorLog " + dir_ +
                        "/log/error_log\nAccessLog " + dir_ + "/log/access_log\nPageLog " + dir_ +
                        "/log/page_log\nUser " + user + "\nGroup " + group + "\n";
    writeFile(dir / "cups-files.conf", files, fs::perms(0644));
    std::string filter = (dir / "filter" / "passpdf").string();
    // CUPS passes the document's file name as the sixth argument, or leaves it out and feeds the
    // data on standard input; both forms are handled. With exec, cat's exit status becomes the
    // filter's.
    writeFile(filter, "#!/bin/sh\n# Passes the PDF through unchanged.\nif [ -n \"$6\" ]; then exec cat \"$6\"; fi\nexec cat\n",
              fs::perms(0755));
    std::string ppd = kPpd;
    // The 8 is the length of the token. The inserted path is absolute, so cupsd does not look for
    // the filter in its installed filter directory.
    ppd.replace(ppd.find("@FILTER@"), 8, filter);
    writeFile(dir / "photoq.ppd", ppd, fs::perms(0644));

    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies takes its cupsd with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::string conf = dir_ + "/cupsd.conf", filesConf = dir_ + "/cups-files.conf";
        // With -f the daemon stays in the foreground, so pid_ is cupsd itself. If it detached, the
        // loop below would take the parent's exit for a failed start and stop() would have nothing
        // to signal.
        execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), static_cast<char*>(nullptr));
        // _exit() skips the exit handlers and stdio buffers inherited from the test process. The
        // wait loop then sees the child gone and reports a skip.
        _exit(127);
    }
    // The variable reaches programs started later, while cupsSetServer() replaces a name that
    // libcups may already hold from an earlier case.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(socket_.c_str());
    // Up when its socket accepts; a daemon that exits or never listens is a skip, not a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!accepts(socket_)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid() has reaped the child, so its number may be reused; forgetting it keeps
            // stop() from signalling a stranger.
            pid_ = -1;
            skipReason_ = "cupsd exited at start (see " + dir_ + "/log/error_log)";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // pid_ stays set here, so the destructor still ends the silent daemon.
            skipReason_ = "cupsd did not listen on its socket";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // lpadmin talks to the running server, hence the wait above. Placed after -p, -E enables the
    // queue and makes it accept jobs; before it, the same option would ask for encryption.
    if (!run(std::string("lpadmin -p Photo_Q -D 'Photo Q' -v file://") + output_ + " -P " + dir_ + "/photoq.ppd -E") ||
        !run("lpadmin -d Photo_Q")) {
        skipReason_ = "lpadmin could not add the queue";
        return false;
    }
    return true;
}

// May be called repeatedly, as when a test stops the server and the destructor follows. It blocks
// until the daemon has exited, so afterwards the socket has no listener.
void PrivateCups::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

bool PrivateCups::run(const std::string& command) const {
    std::string line = "CUPS_SERVER='" + socket_ + "' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

int PrivateCups::completedJobs() const {
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of all users. CUPS counts canceled and aborted jobs as completed
    // here too. A failed query gives -1, which is reported as 0 so that a waiting caller keeps
    // polling.
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Photo_Q", 0, CUPS_WHICHJOBS_COMPLETED);
    cupsFreeJobs(n, jobs);
    return std::max(n, 0);
}

int PrivateCups::lastJobAttribute(const char* name) const {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Photo_Q", 0, CUPS_WHICHJOBS_COMPLETED);
    int id = 0;
    for (int i = 0; i < n; ++i)
        id = std::max(id, jobs[i].id);
    cupsFreeJobs(n, jobs);
    if (id <= 0)
        return -1;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Photo_Q");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    // cupsDoRequest() frees the request whatever the outcome, so only the response is released
    // here, and ippDelete() accepts null. An attribute that is absent or not an integer ends as
    // -1.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_INTEGER) : nullptr;
    int value = a ? ippGetInteger(a, 0) : -1;
    ippDelete(response);
    return value;
}

bool PrivateCups::waitForCompletedJobs(int n) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (completedJobs() < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void useNoCups() {
    const char* sandbox = std::getenv("LH_SANDBOX");
    std::string nowhere = std::string(sandbox ? sandbox : "/nonexistent") + "/no-cupsd.sock";
    setenv("CUPS_SERVER", nowhere.c_str(), 1);
    cupsSetServer(nowhere.c_str());
}

std::string capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    // Reads until fread() returns 0 and appends by length, so zero bytes survive. Partial output
    // is dropped if the command fails.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    return pclose(p) == 0 ? out : std::string();
}

bool havePoppler() { return std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") == 0; }

std::string pdfInfo(const std::string& file, const char* field) {
    std::string out = capture("pdfinfo '" + file + "' 2>/dev/null");
    // The colon keeps "Page" from matching "Pages". For "Pages:   2", 5 + 1 characters are
    // skipped, then the spaces, and the text up to the newline is "2".
    std::size_t at = out.find(std::string(field) + ":");
    if (at == std::string::npos)
        return {};
    std::size_t from = out.find_first_not_of(' ', at + std::strlen(field) + 1);
    return out.substr(from, out.find('\n', from) - from);
}

Render renderPage(const std::string& pdf, int page, int dpi) {
    Render r;
    const char* tmp = std::getenv("TEST_TMPDIR");
    // The process id and page number keep test processes running side by side from sharing a file.
    // With -singlefile pdftoppm adds no page suffix, so the result is exactly the prefix plus
    // ".ppm".
    std::string prefix = fs::path(tmp ? tmp : "/tmp") / ("page" + std::to_string(getpid()) + "_" + std::to_string(page));
    std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                      std::to_string(page) + " -singlefile '" + pdf + "' '" + prefix + "'";
    if (std::system(cmd.c_str()) != 0)
        return r;
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    // One whitespace byte ends the header and the stream has left it unread. Skipping more would
    // swallow pixels whose value happens to be a space or newline.
    in.get();
    if (magic != "P6" || maxValue != 255 || r.width <= 0 || r.height <= 0)
        return Render{};
    r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    in.close();
    std::remove((prefix + ".ppm").c_str());
    return r;
}

// Compares the three low bytes one by one and ignores the top one. With a tolerance of 6, 0xD02010
// matches 0xD42010 (4 apart) but not 0xD82010 (8 apart).
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string documentsFolder() {
    const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
    return docs ? docs : "";
}

}  // namespace spoolertest
