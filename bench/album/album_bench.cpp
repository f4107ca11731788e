// Thumbnails of two folders of 24-megapixel JPEGs made by this program, one
// whose photos carry an Exif thumbnail and one whose photos carry none,
// through the album library cold (empty cache) and warm (served from the
// cache), against `vipsthumbnail -s 160` on the same files, on one core and on
// all cores (one process per core, each with its own folder and cache). Each
// photo is checked to carry what its folder says before anything is timed.
// Prints seconds, ratios and peak resident memory for each folder.
//
//   album_bench [files=16] [work folder=/tmp/album_bench] [cores=all]
#include "qim/qimalbum.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Whether the JPEG carries an Exif thumbnail, as exiv2 reads it.
bool hasExifThumbnail(const std::string& path) {
    FILE* p = popen(("exiv2 pr '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, p))
        if (std::strncmp(line, "Thumbnail", 9) == 0 && std::strstr(line, "image/jpeg"))
            found = true;
    pclose(p);
    return found;
}

std::string win(const std::string& host) {
    std::string w = "Z:" + host;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

// A 6000 x 4000 picture with some structure, so the encoder has work to do.
void makePhoto(const std::string& path, int seed, bool exifThumb) {
    const int w = 6000, h = 4000;
    const std::string ppm = path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = uint8_t((x * 7 + y + seed * 31) >> 4);
                row[size_t(x) * 3 + 1] = uint8_t(((x ^ y) + seed) >> 3);
                row[size_t(x) * 3 + 2] = uint8_t((y * 5 - x) >> 5);
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
    }
    sh("cjpeg -quality 90 -outfile '" + path + "' '" + ppm + "'");
    fs::remove(ppm);
    if (exifThumb) {
        const std::string stem = path.substr(0, path.rfind('.'));
        // cjpeg names its output: `sh` sends the command's standard output to /dev/null.
        sh("djpeg -scale 1/8 '" + path + "' | cjpeg -quality 85 -outfile '" + stem + "-small.jpg'");
        sh("vipsthumbnail '" + stem + "-small.jpg' -s 160x120 -o '" + stem + "-thumb.jpg'");
        fs::remove(stem + "-small.jpg");
        sh("exiv2 -M'set Exif.Image.Make Bench' '" + path + "'");
        sh("exiv2 -it '" + path + "'");
        fs::remove(stem + "-thumb.jpg");
    }
}

// Makes (or keeps, when it already carries what it should) each photo of a set.
bool makeSet(const std::string& folder, const std::vector<std::string>& names, int seedBase, bool exifThumb) {
    fs::create_directories(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/" + names[i];
        if (fs::exists(path) && hasExifThumbnail(path) == exifThumb)
            continue;
        fs::remove(path);
        makePhoto(path, seedBase + int(i), exifThumb);
        if (hasExifThumbnail(path) != exifThumb) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(),
                         exifThumb ? "no Exif thumbnail could be inserted (exiv2, vipsthumbnail?)"
                                   : "carries an Exif thumbnail it should not");
            return false;
        }
    }
    return true;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Opens the folder and makes every thumbnail; answers the items done.
int albumPass(const std::string& folder) {
    AlbumPath p{};
    std::strncpy(p.text, win(folder).c_str(), MAX_PATH - 1);
    Album* a = myOpenAlbum(p);
    int32_t n = 0, size = 4;
    myGetAlbumProperty(a, -2, &n, &size);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        uint16_t w = 0;
        // Counted only when the picture's real size came back (decoded or cached).
        if (myGetAlbumContent(a, i) && myGetAlbumItemProperty(a, i, 1, &w, 2) && w == 6000)
            ++done;
    }
    myCloseAlbum(a);
    qimAlbumShutdown();
    return done;
}

struct Result {
    double seconds;
    long peakKb;
    bool ok;
};

// Runs `work(k)` in `procs` child processes at once; wall time and the
// largest child's peak resident size.
template <class F>
Result inChildren(int procs, F work) {
    const double t0 = now();
    std::vector<pid_t> kids;
    for (int k = 0; k < procs; ++k) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(work(k));
        kids.push_back(pid);
    }
    long peak = 0;
    bool ok = true;
    for (pid_t pid : kids) {
        struct rusage ru {};
        int status = 0;
        wait4(pid, &status, 0, &ru);
        peak = std::max(peak, long(ru.ru_maxrss));
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return {now() - t0, peak, ok};
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 16;
    const std::string work = argc > 2 ? argv[2] : "/tmp/album_bench";
    const int cores = argc > 3 ? std::atoi(argv[3]) : int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("making %d 24-megapixel JPEGs with Exif thumbnails and %d without...\n", files, files);
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i)
        names.push_back("p" + std::to_string(100 + i) + ".jpg");
    const struct {
        const char* set;
        const char* label;
        bool exifThumb;
    } sets[] = {{"exif", "with Exif thumbnails", true}, {"plain", "without Exif thumbnails", false}};
    for (const auto& set : sets)
        if (!makeSet(work + "/photos/" + set.set, names, set.exifThumb ? 0 : 1000, set.exifThumb))
            return 1;

    // Each run gets a fresh per-user folder, so "cold" starts with no cache.
    auto albumRun = [&](const std::string& set, int procs, bool warm) {
        const int per = (files + procs - 1) / procs;
        const std::string base = work + "/" + set + std::to_string(procs) + "_";
        for (int k = 0; k < procs; ++k) {
            const std::string dir = base + "split" + std::to_string(k);
            if (!fs::exists(dir)) {
                fs::create_directories(dir);
                for (int i = k * per; i < std::min(files, (k + 1) * per); ++i)
                    fs::create_symlink(work + "/photos/" + set + "/" + names[size_t(i)], dir + "/" + names[size_t(i)]);
            }
            if (!warm)
                fs::remove_all(base + "home" + std::to_string(k));
        }
        return inChildren(procs, [&](int k) {
            const std::string home = base + "home" + std::to_string(k);
            fs::create_directories(home + "/.config");
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            const std::string dir = base + "split" + std::to_string(k);
            const int expected = std::max(0, std::min(files, (k + 1) * per) - k * per);
            return albumPass(dir) == expected ? 0 : 1;
        });
    };
    auto vipsRun = [&](const std::string& set, int procs) {
        fs::create_directories(work + "/vips");
        return inChildren(procs, [&](int k) {
            std::string cmd = "VIPS_CONCURRENCY=1 vipsthumbnail -s 160";
            for (int i = k; i < files; i += procs)
                cmd += " '" + work + "/photos/" + set + "/" + names[size_t(i)] + "'";
            cmd += " -o '" + work + "/vips/%s.jpg'";
            return sh(cmd);
        });
    };

    std::printf("%-28s %10s %12s %12s\n", "run", "seconds", "files/s", "peak MiB");
    auto show = [&](const char* what, Result r) {
        std::printf("%-28s %10.3f %12.1f %12.1f%s\n", what, r.seconds, files / r.seconds, r.peakKb / 1024.0,
                    r.ok ? "" : "  (FAILED: not every thumbnail made)");
    };
    for (const auto& set : sets) {
        std::printf("%d photos %s\n", files, set.label);
        for (int procs : {1, cores}) {
            const Result cold = albumRun(set.set, procs, false);
            const Result warm = albumRun(set.set, procs, true);
            const Result vips = vipsRun(set.set, procs);
            const std::string tag = procs == 1 ? "1 core" : std::to_string(procs) + " cores";
            show(("album cold, " + tag).c_str(), cold);
            show(("album warm, " + tag).c_str(), warm);
            show(("vipsthumbnail, " + tag).c_str(), vips);
            std::printf("  cold vs vipsthumbnail: %.2fx   warm vs cold: %.1fx\n", vips.seconds / cold.seconds,
                        cold.seconds / warm.seconds);
        }
    }
    return 0;
}
