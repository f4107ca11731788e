// Burning a folder tree of photos to the disc-image writer against
// `xorriso -as mkisofs -J -R` of the same tree, in one run.
//
//   disc_bench [megabytes=500] [photo-megabytes=4]
//
// The photos (random bytes behind a JPEG start marker, in folders by year and
// month) are made first, so both writers read them from the page cache.
// Prints MB/s of each and the library's time over xorriso's.
#include "harness/BenchHarness.h"
#include "padus/padus.h"
#include "win32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lhbench::timedSeconds;
using lhbench::windowsPath;

struct Photo {
    fs::path source;
    // The folder inside the image, in backslash form, while source is the path on the host.
    std::string folder;  // "\2025\03"
    std::string name;
};

// `total` bytes of photos of at most `each` bytes, twelve to a month folder.
std::vector<Photo> makePhotos(const fs::path& tree, std::uint64_t total, std::size_t each) {
    std::vector<Photo> photos;
    std::string data(each, '\0');
    std::uint32_t x = 7;
    // Advances by the size just written, and the last photo is cut to what remains: 10 MB in
    // photos of 4 MB gives 4, 4 and 2.
    for (std::uint64_t made = 0; made < total; made += data.size()) {
        data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(each, total - made)));
        for (auto& c : data) {
            // The generator's state carries on from photo to photo, so their contents differ but
            // repeat from one run to the next. The top byte is used because the low bits of such a
            // generator repeat after short periods.
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        if (data.size() >= 2)
            data[0] = '\xFF', data[1] = '\xD8';
        const int i = static_cast<int>(photos.size());
        char year[16], month[16], name[32];
        // Twelve photos a month make 144 a year: number 150 goes to 2021, and 150 / 12 % 12 + 1
        // puts it in month 01.
        std::snprintf(year, sizeof year, "%04d", 2020 + i / 144);
        std::snprintf(month, sizeof month, "%02d", i / 12 % 12 + 1);
        std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
        const fs::path dir = tree / year / month;
        fs::create_directories(dir);
        photos.push_back({dir / name, std::string("\\") + year + "\\" + month, name});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the burn reads it.
        std::ofstream(photos.back().source, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    return photos;
}

bool setImageFolder(const fs::path& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, PADUS_SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::string value = folder.string();
    // The length includes the terminating zero, as a string value in the registry should.
    const LONG r = RegSetValueExA(key, "ImageFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Makes the disc-image writer current; false when the library lists none.
bool selectImageWriter() {
    // Writers can only be asked for their text once current, so the search selects them in turn
    // and stops on the match. After a failed search the last one tried remains selected.
    int count = 0;
    PadusGetWriterCount(&count);
    for (int i = 0; i < count; ++i) {
        char address[16] = {};
        PadusSetCurrentWriter(i);
        PadusGetWriterText(address);
        if (std::string(address) == "image")
            return true;
    }
    return false;
}

// Seconds of the layout and burn of every photo, or -1 when it failed.
double burnWithLibrary(const std::vector<Photo>& photos, const fs::path& images) {
    // The order matters: the image folder is stored before the library starts, and writers are
    // listed only after it has. The first step to fail skips the rest.
    if (!setImageFolder(images) || !PadusInitialize() || !selectImageWriter()) {
        std::fprintf(stderr, "disc_bench: no disc-image writer\n");
        return -1;
    }
    bool good = true;
    // The clock covers adding the files and burning. A return in here leaves only the lambda, so
    // the clean-up below still runs after a refused file.
    const double seconds = timedSeconds([&] {
        for (const Photo& p : photos)
            if (PadusAddFile(windowsPath(p.source).c_str(), p.folder.c_str(), p.name.c_str(), 0) != 1) {
                std::fprintf(stderr, "disc_bench: %s was not taken\n", p.source.c_str());
                good = false;
                return;
            }
        good = PadusBurnDisc("Photos", nullptr, nullptr) != 0;
    });
    PadusCleanup();
    PadusRelease();
    // The image takes its name from the volume name given to the burn, so the two must change
    // together. A reported success without the file still counts as a failure.
    if (!good || !fs::exists(images / "Photos.iso")) {
        std::fprintf(stderr, "disc_bench: the burn failed\n");
        return -1;
    }
    return seconds;
}

double burnWithXorriso(const fs::path& tree, const fs::path& iso) {
    // Uses the same volume name as the library's burn, and quotes the paths so that spaces survive
    // the shell.
    const std::string command =
        "xorriso -as mkisofs -J -R -V Photos -quiet -o '" + iso.string() + "' '" + tree.string() + "' >/dev/null 2>&1";
    int status = 0;
    // The time includes starting the shell and the xorriso process.
    const double seconds = timedSeconds([&] { status = std::system(command.c_str()); });
    if (status != 0 || !fs::exists(iso)) {
        std::fprintf(stderr, "disc_bench: xorriso failed (is it installed?)\n");
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 500.0;
    const double photoMegabytes = argc > 2 ? std::atof(argv[2]) : 4.0;
    if (megabytes <= 0 || photoMegabytes <= 0) {
        std::fprintf(stderr, "usage: disc_bench [megabytes=500] [photo-megabytes=4]\n");
        return 2;
    }
    const fs::path root = lhbench::privateSandbox("disc_bench");
    if (root.empty())
        return 1;
    const fs::path tree = root / "photos", images = root / "images";
    fs::create_directories(images);
    const auto total = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
    const auto photos = makePhotos(tree, total, static_cast<std::size_t>(photoMegabytes * 1024 * 1024));
    // Taken from the truncated byte count, so the rates rest on what was really written.
    const double mb = static_cast<double>(total) / (1024 * 1024);

    const double library = burnWithLibrary(photos, images);
    const double xorriso = burnWithXorriso(tree, root / "xorriso.iso");
    std::printf("%zu photos, %.1f MB\n", photos.size(), mb);
    if (library > 0)
        std::printf("image writer        %7.1f MB/s  (%.2f s, image %.1f MB)\n", mb / library, library,
                    static_cast<double>(fs::file_size(images / "Photos.iso")) / (1024 * 1024));
    if (xorriso > 0)
        std::printf("xorriso -as mkisofs %7.1f MB/s  (%.2f s, image %.1f MB)\n", mb / xorriso, xorriso,
                    static_cast<double>(fs::file_size(root / "xorriso.iso")) / (1024 * 1024));
    if (library > 0 && xorriso > 0)
        std::printf("image writer / xorriso time %.2f\n", library / xorriso);
    // Removal comes last because the lines above still read the sizes of both images.
    fs::remove_all(root);
    return library > 0 && xorriso > 0 ? 0 : 1;
}
