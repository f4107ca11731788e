/*
 * Runs a child process for a test and turns what it leaves behind, an exit status, a log and a
 * PNG, into values the test can check. Program carries the state between the calls: startProgram
 * fills pid and pidfd, waitForExit reaps the child and sets both back to -1, and stop acts only
 * while pid is still set. That makes stop harmless after a finished wait and necessary after one
 * that ran out of time. Linking this code in also registers a test listener that restores the
 * sandbox's settings before each case.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace host::testing {

Program start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& outputFile) {
    return startProgram(LH_LUMENHARBOR, args, env, outputFile);
}

Program startProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& outputFile) {
    std::map<std::string, std::string> vars;
    // Splits at the first '=', so a value may hold more of them: A=b=c gives the key A and the
    // value b=c.
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envText;
    for (const auto& [k, v] : vars)
        envText.push_back(k + "=" + v);
    // The pointers are taken only once envText is complete, since a growing vector moves its
    // strings and would leave them dangling.
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argText)
        argv.push_back(s.data());
    // Both arrays must end in a null pointer, which is how posix_spawn finds their length.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The file actions run in the order they were added: descriptor 1 must already be the file
    // when 2 becomes its copy. Sharing one open file also gives both streams one write position,
    // so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Program p;
    p.outputFile = outputFile;
    // No PATH search is made, so `program` must be a path. A failed spawn leaves pid at -1, which
    // waitForExit reports as -1 and stop ignores.
    if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (p.pid > 0)
        p.pidfd = static_cast<int>(syscall(SYS_pidfd_open, p.pid, 0));
    return p;
}

// Polls the pidfd, which becomes readable when the child ends, and then collects the status. At
// the deadline the Program is left untouched, so the caller can wait again or call stop. Without a
// pidfd there is no deadline and waitpid blocks until the child ends.
std::optional<int> waitForExit(Program& p, std::chrono::milliseconds patience) {
    if (p.pid <= 0)
        return -1;
    if (p.pidfd >= 0) {
        pollfd fd{p.pidfd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(patience.count())) == 0)
            return std::nullopt;
    }
    int status = 0;
    if (waitpid(p.pid, &status, 0) != p.pid)
        return -1;
    p.pid = -1;
    if (p.pidfd >= 0)
        close(p.pidfd);
    p.pidfd = -1;
    // A death by signal is reported as a shell does it: SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop(Program& p) {
    if (p.pid <= 0)
        return;
    // The check above matters here: kill with pid -1 would signal every process this user may
    // signal.
    kill(p.pid, SIGKILL);
    // A negative timeout makes poll wait without limit, so the killed child is reaped before stop
    // returns.
    waitForExit(p, std::chrono::milliseconds(-1));
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::filesystem::path sandbox() {
    const char* folder = std::getenv("LH_SANDBOX");
    return std::filesystem::path(folder ? folder : "");
}

namespace {

// Before each case the sandbox's home folder and registry are given back as
// the process found them: the settings a case's runs of the program wrote
// (its last folder, view and recent photos) would be the next case's start.
class KeptHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        namespace fs = std::filesystem;
        const fs::path box = sandbox();
        if (box.empty())
            return;
        const fs::path kept = box / "kept-at-start";
        const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
        std::error_code ec;
        // Taken before the folder is created, because the folder itself marks that the copy
        // exists. It is created even when there is neither a home nor a registry to keep.
        const bool first = !fs::exists(kept);
        if (first)
            fs::create_directories(kept, ec);
        for (const char* part : {"home", "registry"}) {
            if (first) {
                if (fs::exists(box / part))
                    fs::copy(box / part, kept / part, options, ec);
                continue;
            }
            // Removed before copying back, so files a case added go too; a part that has no kept
            // copy stays absent.
            fs::remove_all(box / part, ec);
            if (fs::exists(kept / part))
                fs::copy(kept / part, box / part, options, ec);
        }
    }
};

// The initialiser runs before main, so the listener is in place for the first case. The listener
// list takes ownership of the object.
const bool kKeptHomeInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeptHome);
    return true;
}();

}  // namespace

std::string windowsPath(const std::filesystem::path& p) {
    std::string w = "Z:" + p.string();
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture pic;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pic;
    // Asking for RGB makes libpng convert whatever the file holds to three bytes a pixel, which
    // the packing below relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return pic;
    }
    // The size is set only after decoding succeeded, so a failed read returns 0 x 0 and no pixels.
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height);
    // The bytes 3A 6E A5 become 0x3A6EA5.
    for (std::size_t i = 0; i < pic.pixels.size(); ++i)
        pic.pixels[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return pic;
}

// `pixels` must hold width * height entries, since libpng takes the buffer's extent from the size
// given in `image`.
bool writePng(const std::string& path, const Picture& pic) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb;
    for (uint32_t p : pic.pixels) {
        rgb.push_back(static_cast<png_byte>(p >> 16));
        rgb.push_back(static_cast<png_byte>(p >> 8));
        rgb.push_back(static_cast<png_byte>(p));
    }
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace host::testing
