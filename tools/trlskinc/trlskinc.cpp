// trlskinc: the skin compiler. Checks a skin layout file and packs the images
// it names into the skin's image file.
//
//   trlskinc --layout <in.ui> --images <folder> --ufzpack <ufzpack>
//            --out-layout <out.ui> --out-images <out.ui>
//
// The layout must parse, every name must be unique within its screen (parts
// of scroll bars and combos included), and every image it names must be a
// readable BMP file in the image folder. Any problem is printed and the exit
// status is 1, so a broken skin fails the build. The images are packed by
// ufzpack (only those the layout names), then the layout is copied.
#include "Layout.h"
#include "Pixmap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool readAll(const fs::path& p, std::vector<uint8_t>& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2) opt[argv[i]] = argv[i + 1];
    for (const char* need : {"--layout", "--images", "--ufzpack", "--out-layout", "--out-images"})
        if (!opt.count(need)) {
            std::fprintf(stderr,
                         "usage: trlskinc --layout <in.ui> --images <folder> --ufzpack <ufzpack> "
                         "--out-layout <out.ui> --out-images <out.ui>\n");
            return 2;
        }
    const std::string layoutPath = opt["--layout"];
    std::vector<uint8_t> text;
    if (!readAll(layoutPath, text)) {
        std::fprintf(stderr, "%s: cannot read the layout file\n", layoutPath.c_str());
        return 1;
    }
    std::string error;
    auto layout = trl::parseLayout(std::string(text.begin(), text.end()), error);
    if (!layout) {
        std::fprintf(stderr, "%s: %s\n", layoutPath.c_str(), error.c_str());
        return 1;
    }
    int problems = 0;
    for (auto& p : trl::checkNames(*layout)) {
        std::fprintf(stderr, "%s: %s\n", layoutPath.c_str(), p.c_str());
        ++problems;
    }
    std::vector<std::string> files;
    for (auto& name : trl::referencedImages(*layout)) {
        fs::path p = fs::path(opt["--images"]) / name;
        std::vector<uint8_t> bytes;
        if (!readAll(p, bytes)) {
            std::fprintf(stderr, "%s: image \"%s\" is not in %s\n", layoutPath.c_str(), name.c_str(),
                         opt["--images"].c_str());
            ++problems;
        } else if (!trl::decodeBmp(bytes.data(), bytes.size())) {
            std::fprintf(stderr, "%s: image \"%s\" is not a readable BMP file\n", layoutPath.c_str(), name.c_str());
            ++problems;
        } else {
            files.push_back(p.string());
        }
    }
    if (problems)
        return 1;
    std::error_code ec;
    fs::create_directories(fs::path(opt["--out-images"]).parent_path(), ec);
    fs::create_directories(fs::path(opt["--out-layout"]).parent_path(), ec);
    std::vector<std::string> pack{opt["--ufzpack"], opt["--out-images"]};
    pack.insert(pack.end(), files.begin(), files.end());
    if (run(pack) != 0) {
        std::fprintf(stderr, "%s: packing the images failed\n", layoutPath.c_str());
        return 1;
    }
    fs::copy_file(layoutPath, opt["--out-layout"], fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot write %s\n", layoutPath.c_str(), opt["--out-layout"].c_str());
        return 1;
    }
    return 0;
}
