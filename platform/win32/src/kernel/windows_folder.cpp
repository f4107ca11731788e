// The Windows folder's libraries: links to the layer's own copies, so that a
// caller that checks the folder for the file before loading it finds it.
#include "windows_folder_p.h"

#include "file_p.h"
#include "font_p.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <set>
#include <strings.h>

namespace lh::win32 {

namespace {

constexpr const char* kWindowsFolderLibraries[] = {"TWAIN_32.DLL"};

std::string layerFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&linkWindowsFolderLibraries), &info) || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Points `link` at `target`, made under a temporary name and renamed, so that
// another process never sees half of it; a real file of that name stays.
void pointLink(const std::string& link, const std::string& target) {
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return;
        char current[PATH_MAX];
        const ssize_t n = readlink(link.c_str(), current, sizeof current - 1);
        if (n >= 0 && std::string(current, size_t(n)) == target)
            return;
    }
    const std::string temp = link + ".lhlink-" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0)
        unlink(temp.c_str());
}

}  // namespace

std::string linkWindowsFonts() {
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        folder = windowsFolderHost() + "/fonts";
        mkdir(folder.c_str(), 0755);
        // Names compare without regard to case, as on Windows: the first file of a name wins.
        auto less = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
        std::set<std::string, decltype(less)> taken(less);
        const std::string arial = fontFileForFace("Arial");
        if (!arial.empty()) {
            pointLink(folder + "/arial.ttf", arial);
            taken.insert("arial.ttf");
        }
        for (const std::string& file : trueTypeFontFiles()) {
            const std::string name = file.substr(file.rfind('/') + 1);
            if (taken.insert(name).second)
                pointLink(folder + "/" + name, file);
        }
    });
    return folder;
}

void linkWindowsFolderLibraries(const std::string& folder) {
    const std::string from = layerFolder();
    if (from.empty())
        return;
    for (const char* name : kWindowsFolderLibraries) {
        const std::string target = from + "/" + name;
        const std::string link = folder + "/" + name;
        struct stat st;
        if (stat(target.c_str(), &st) != 0)
            continue;
        if (lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                continue;  // a real file of that name stays
            char current[PATH_MAX];
            const ssize_t n = readlink(link.c_str(), current, sizeof current - 1);
            if (n >= 0 && std::string(current, size_t(n)) == target)
                continue;
            unlink(link.c_str());
        }
        // Made under a temporary name and renamed, so that another process never sees half of it.
        const std::string temp = link + ".lhlink-" + std::to_string(getpid());
        unlink(temp.c_str());
        if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0)
            unlink(temp.c_str());
    }
}

}  // namespace lh::win32
