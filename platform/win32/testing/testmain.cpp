// main() of the test binaries. Before any case runs it points the home,
// configuration, pictures and temp folders, the registry and the drive table
// at a fresh folder of its own, so no test touches the real home folder; the
// folder is removed afterwards unless LH_KEEP_SANDBOX is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

void setEnv(const char* name, const std::filesystem::path& value) {
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // The sandboxes are spread over 256 folders "lh-00" .. "lh-ff": a program
    // shown a folder of its sandbox opens and watches the folders on the way
    // there, and a folder into which every test of a parallel run makes and
    // removes its sandbox would keep that program's tree busy with notices.
    // "lh-xx/t-XXXXXX" is as long as a sandbox name was before, so tests that
    // measure paths against their limits keep their room.
    char bucket[8];
    std::snprintf(bucket, sizeof bucket, "lh-%02x", static_cast<unsigned>((getpid() * 2654435761u) >> 24) & 0xFFu);
    const fs::path spread = fs::temp_directory_path() / bucket;
    {
        std::error_code ec;
        fs::create_directories(spread, ec);
    }
    std::string pattern = (spread / "t-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        perror("lh-test: mkdtemp");
        return 2;
    }
    fs::path sandbox = pattern;
    setEnv("HOME", sandbox / "home");
    setEnv("XDG_CONFIG_HOME", sandbox / "home/.config");
    setEnv("XDG_DATA_HOME", sandbox / "home/.local/share");
    setEnv("XDG_CACHE_HOME", sandbox / "home/.cache");
    setEnv("XDG_PICTURES_DIR", sandbox / "home/Pictures");
    setEnv("XDG_DOCUMENTS_DIR", sandbox / "home/Documents");
    setEnv("XDG_DESKTOP_DIR", sandbox / "home/Desktop");
    setEnv("LH_TEMP_DIR", sandbox / "temp");
    setEnv("LH_REGISTRY_DIR", sandbox / "registry");
    // An empty scanner configuration: no SANE backend probes the machine's
    // scanners or network; the scanning tests write their own.
    setEnv("SANE_CONFIG_DIR", sandbox / "sane.d");
    // The test framework's TempDir() is in the sandbox too: test processes
    // that run at once never write the same file there.
    setEnv("TEST_TMPDIR", sandbox / "tmp");
    setenv("LH_SANDBOX", sandbox.c_str(), 1);
    setenv("LH_DISPLAY", "headless", 1);
    unsetenv("LH_DRIVES");
    // An empty mount table: removable volumes of the machine that runs the tests
    // never show up as drive letters; tests that want some name a table of their own.
    {
        fs::path mounts = sandbox / "mountinfo";
        FILE* f = std::fopen(mounts.c_str(), "w");
        if (f)
            std::fclose(f);
        setenv("LH_MOUNTINFO", mounts.c_str(), 1);
    }

    // The browser's start wizard is a modal dialog that would wait for a user
    // in every start: it is switched off in the settings file of the test
    // binaries and in the program's; the wizard's own tests switch it on.
    for (const char* ini : {"home/.config/Brelvix/Lumenharbor.ini",
                            "home/.config/Brelvix/Lumenharbor/5.0.0/Lumenharbor.ini"}) {
        fs::path file = sandbox / ini;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fputs("[BrwoseWizard]\nCHECKWIZARD1=0\n", f);
            std::fclose(f);
        }
    }

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    if (!std::getenv("LH_KEEP_SANDBOX")) {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
    }
    return rc;
}
