// Exec to first paint of the host program with 0, 1,000 and 5,000 files
// handed over on the command line (headless display, a fresh per-user folder
// for every run). Each count runs five times; the median is printed.
//
//   handover_bench [PROGRAM]    (default: the lumenharbor of this build)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program; the "first paint" seconds it prints with --timing, or a negative number.
double firstPaint(const std::string& program, const std::vector<std::string>& files, const fs::path& work) {
    fs::path config = work / "config";
    fs::remove_all(config);
    fs::create_directories(config);
    // The browser's start wizard would wait for a user at the first paint.
    fs::create_directories(config / "Brelvix" / "Lumenharbor" / "5.0.0");
    std::ofstream(config / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini") << "[BrwoseWizard]\nCHECKWIZARD1=0\n";
    fs::path log = work / "run.log";
    std::vector<std::string> args{program, "--headless", "--timing", "--screenshot", (work / "shot.png").string()};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText{"XDG_CONFIG_HOME=" + config.string(), "LH_DISPLAY=headless"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "LH_DISPLAY=", 11) != 0)
            envText.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t at = line.find("first paint ");
        if (at != std::string::npos)
            return std::atof(line.c_str() + at + 12);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : LH_LUMENHARBOR;
    fs::path work = fs::temp_directory_path() / ("handover_bench." + std::to_string(getpid()));
    fs::create_directories(work / "photos");
    std::vector<std::string> all;
    for (int i = 0; i < 5000; ++i) {
        fs::path f = work / "photos" / ("photo" + std::to_string(i) + ".jpg");
        std::ofstream(f) << "x";
        all.push_back(f.string());
    }
    std::printf("%-8s %s\n", "files", "exec to first paint (median of 5)");
    for (int count : {0, 1000, 5000}) {
        std::vector<std::string> files(all.begin(), all.begin() + count);
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(firstPaint(program, files, work));
        std::sort(runs.begin(), runs.end());
        if (runs.front() < 0)
            std::printf("%-8d failed (see %s)\n", count, (work / "run.log").c_str());
        else
            std::printf("%-8d %.3f s\n", count, runs[2]);
    }
    fs::remove_all(work);
    return 0;
}
