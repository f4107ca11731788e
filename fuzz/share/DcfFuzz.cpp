/*
 * Builds a card tree on disk from the input's lines, asks for a folder that can take the given
 * number of photos and aborts if the answer breaks the naming or numbering rules. The tree is
 * rebuilt for each input, while the card's root stays the same for the whole process.
 */
#include "DcfFuzz.h"

#include "CardFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace share_fuzz {

namespace {

namespace fs = std::filesystem;

// A name the host can hold as one path part.
bool plainName(const std::string& name) {
    // The dot names are refused because they would lead out of the new folder or back to it.
    if (name.empty() || name.size() > 40 || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?')
            return false;
    return true;
}

// The card's folder, made once per process and mapped to "Y:" for each run.
const fs::path& card() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "lh_dcf_fuzz_XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made)
            abort();
        return fs::path(made);
    }();
    setenv("LH_DRIVES", ("Y=" + root.string() + ":removable").c_str(), 1);
    return root;
}

}  // namespace

int fuzzDcfTree(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const fs::path dcim = card() / "DCIM";
    std::error_code error;
    // Clears the previous input's tree, so a result depends on the current bytes alone.
    fs::remove_all(dcim, error);
    fs::create_directories(dcim);
    const int count = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    for (int lines = 0; start < text.size() && lines < 64; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Without a slash the whole line is the folder. "A/B" makes folder A with file B, but
        // "A/B/C" makes only folder A, because "B/C" still holds a slash and is refused.
        const size_t slash = line.find('/');
        const std::string folder = line.substr(0, slash);
        if (!plainName(folder))
            continue;
        fs::create_directories(dcim / folder, error);
        if (slash != std::string::npos && plainName(line.substr(slash + 1)))
            std::ofstream(dcim / folder / line.substr(slash + 1)) << "x";
    }
    const share::DcfTarget target = share::ChooseDcfFolder('Y', count);
    if (target.folder.empty())
        return 0;
    const std::string prefix = "Y:\\DCIM\\";
    // The prefix is 8 characters long, so the full path must be exactly 16.
    if (target.folder.compare(0, prefix.size(), prefix) != 0 || target.folder.size() != prefix.size() + 8)
        abort();
    if (share::DcfFolderNumber(target.folder.c_str() + prefix.size()) < 100)
        abort();
    // The last photo's number must stay within four digits: with 5 photos, lastNumber can be at
    // most 9994.
    if (target.lastNumber < 0 || target.lastNumber + count > 9999)
        abort();
    if (!fs::is_directory(dcim / target.folder.substr(prefix.size())))
        abort();
    return 0;
}

}  // namespace share_fuzz
