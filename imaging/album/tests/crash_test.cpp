// A child process that writes thumbnails, captions, the cache file and
// "index.dat" is killed at random points; every next run must list every
// photo with a correct thumbnail and find the cache files whole.
#include "album_test_util.h"
#include "CacheFormat.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

using namespace albumtest;

namespace {

struct Photo {
    std::string name;
    int w, h;
};

// The child: repeatedly opens the folder, makes thumbnails (re-made for the
// touched ones), sets a caption, closes and ends the library, reporting each
// step through the pipe.
[[noreturn]] void writer(const std::string& folder, const std::vector<Photo>& photos, int out) {
    for (int round = 0;; ++round) {
        Album* a = open(folder);
        for (int i = 0; i < count(a); ++i) {
            myGetAlbumContent(a, i);
            const std::string caption = "round " + std::to_string(round);
            mySetAlbumItemProperty(a, i, ALBUM_ITEM_CAPTION, caption.c_str(), 0);
            (void)!write(out, "s", 1);
        }
        myCloseAlbum(a);
        (void)!write(out, "c", 1);
        qimAlbumShutdown();
        (void)!write(out, "e", 1);
        // A new time makes the next round decode and add this photo again.
        const std::string touched = folder + "/" + photos[size_t(round) % photos.size()].name;
        setTime(touched, mtime(touched) + std::chrono::seconds(1));
    }
}

bool cacheFileIsWhole(const std::string& path) {
    const auto d = readBytes(path);
    if (d.empty())
        return true;  // made at registration, before anything was written
    auto parsed = album::parseCacheFile(
        [&](uint64_t at, void* buf, size_t n) {
            if (at + n > d.size())
                return false;
            std::memcpy(buf, d.data() + at, n);
            return true;
        },
        d.size());
    return parsed.ok;
}

TEST(CrashSafety, KilledWritersLeaveCacheAndIndexUsable) {
    clearLeftovers();
    const std::string folder = sandbox() + "/Photos";
    fs::create_directories(folder);
    const std::vector<Photo> photos{{"a.jpg", 320, 240}, {"b.jpg", 200, 300}, {"c.jpg", 160, 160},
                                    {"d.jpg", 400, 100}, {"e.jpg", 90, 60}};
    for (size_t i = 0; i < photos.size(); ++i)
        makeJpeg(folder + "/" + photos[i].name, photos[i].w, photos[i].h, i % 2 == 0, uint8_t(40 * i), 100, 200);

    std::mt19937 random(20261219);
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            writer(folder, photos, pipefd[1]);
        }
        close(pipefd[1]);
        // Let the child get through a random number of steps, then kill it
        // in the middle of whatever it writes next.
        const int steps = int(random() % 20);
        char c;
        for (int i = 0; i < steps && read(pipefd[0], &c, 1) == 1; ++i) {
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipefd[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Whatever it left behind is whole.
        ASSERT_TRUE(cacheFileIsWhole(cacheFolder() + "/Photos"));
        const auto index = readBytes(cacheFolder() + "/index.dat");
        const auto entries = album::parseIndex(index.data(), index.size());
        EXPECT_LE(entries.size(), 1u);

        // And the next run lists every photo with its own thumbnail.
        Album* a = open(folder);
        ASSERT_EQ(count(a), int(photos.size()));
        for (int i = 0; i < count(a); ++i) {
            const std::string name = nameOf(itemPath(a, i));
            const Photo* p = nullptr;
            for (const auto& ph : photos)
                if (ph.name == name)
                    p = &ph;
            ASSERT_TRUE(p) << name;
            ASSERT_EQ(myGetAlbumContent(a, i), 1);
            EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_IMAGE_W), p->w) << name;
            EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_IMAGE_H), p->h) << name;
            const double ratio = std::max(p->w / 120.0, p->h / 120.0);
            EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_THUMB_W), uint16_t(p->w / ratio)) << name;
        }
        myCloseAlbum(a);
        qimAlbumShutdown();
        EXPECT_TRUE(cacheFileIsWhole(cacheFolder() + "/Photos"));
    }
}

}  // namespace
