// A writer killed at random points: the next open finds the old or the new
// project whole. The test binary runs itself as the writer.
#include "ProjectFixture.h"
#include "project_engine/PageModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Starts this test executable again as a child that saves one project over and over, kills it
// after a random delay and opens what is left on disk. An environment variable tells the child its
// folder, and a file named ready tells the parent that one save is complete. The versions differ
// in page count, three or one, so any other count, or a page without its layers or thumbnail,
// shows a mixture.
extern char** environ;

using namespace page_fixture;
using namespace project_fixture;

namespace {

constexpr char kChildDirVariable[] = "LH_PRJ_CRASH_DIR";

void saveVersion(const std::string& prj, const std::string& photo, int pages) {
    HGLOBAL page = makePage(64, 48);
    addLayer(page, "clip", 16, 16);
    addLayer(page, "text", 8, 8);  // stored as an owned image
    LayerInfoList list;
    list.Append(photo.c_str(), -1, false);
    list.Append(nullptr, 0, false);
    ProjectFileWriter w(prj.c_str(), 13, true, false);
    for (int p = 1; p <= pages; ++p)
        w.WritePage(page, &list, p, p == 1, 0);
    w.Close();
    OrloImageDelete(page);
}

}  // namespace

// Run only as the writer the crash test starts: saves two versions in turn until killed.
TEST(ProjectCrash, WriterUntilKilled) {
    const char* dir = std::getenv(kChildDirVariable);
    if (!dir)
        GTEST_SKIP() << "started by ProjectCrash.EveryOpenFindsAWholeProject";
    const fs::path folder = dir;
    const std::string prj = winPath(folder / "P.prj");
    const std::string photo = winPath(folder / "photo.bmp");
    for (unsigned round = 0;; ++round) {
        saveVersion(prj, photo, round % 2 ? 1 : 3);
        if (round == 0)
            writeBytes(folder / "ready", {1});
    }
}

TEST(ProjectCrash, EveryOpenFindsAWholeProject) {
    const fs::path folder = freshFolder("crash");
    writePicture(folder / "photo.bmp", 16, 16, RGB(10, 200, 10));
    const std::string prj = winPath(folder / "P.prj");
    saveVersion(prj, winPath(folder / "photo.bmp"), 1);
    std::mt19937 random(12345);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path childTemp = folder / "child-tmp";
    fs::create_directories(childTemp);
    // The counter hides the POSIX function of the same name, hence the :: on the call below.
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE(kill);
        // A ready file left by the round before would end the wait before the new child has saved
        // anything.
        fs::remove(folder / "ready");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.push_back(*e);
        env.push_back(std::string(kChildDirVariable) + "=" + folder.string());
        env.push_back("TMPDIR=" + childTemp.string());
        std::vector<char*> envp;
        // The pointers lead into the strings of env, so env must be complete first: another
        // push_back could move them.
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=ProjectCrash.WriterUntilKilled";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        // The writer has finished one save; then it is killed somewhere in a later one.
        for (int i = 0; i < 60000 && !fs::exists(folder / "ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(fs::exists(folder / "ready"));
        // Between 0 and 39999 microseconds; the seed is fixed, so the delays repeat from run to
        // run while the point the writer has reached can still differ.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that it writes nothing more when the project is
        // opened.
        waitpid(child, &status, 0);

        const int pages = GetProjectPageCount(prj.c_str());
        EXPECT_TRUE(pages == 1 || pages == 3) << pages;
        for (int p = 1; p <= pages; ++p) {
            HGLOBAL page = LoadProjectPage(prj.c_str(), nullptr, p);
            ASSERT_TRUE(page) << p;
            EXPECT_EQ(Locked(page)->layerCount, 2) << p;
            OrloImageDelete(page);
            HGLOBAL thumb = LoadPageThumbnail(prj.c_str(), p);
            EXPECT_TRUE(thumb) << p;
            GlobalFree(thumb);
        }
        // Opening must also have cleared away the scratch files the killed save left.
        EXPECT_EQ(countNamesContaining(folder, ".saving~"), 0);
    }
}
