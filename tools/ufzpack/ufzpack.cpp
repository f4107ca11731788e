// ufzpack: writes a skin archive ("ui.ufz") from a list of files.
//
//   ufzpack <output.ufz> <file>...
//
// Each file is stored under its own name (no folder). The directory is sorted
// by name ignoring ASCII case, so readers can search it by halving; duplicate
// names are refused. Bytes 0..107 hold an identification text, 112..119 zero.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Size of the name field, terminating zero included: main refuses names of 260 bytes or more, so
// the longest stored name has 259.
constexpr std::size_t kNameSize = 260;
// One directory entry: 260 bytes of name, then a 4-byte data offset and a 4-byte data size.
constexpr std::size_t kEntrySize = 268;
constexpr std::size_t kDirectoryOffset = 120;

// Defines the directory order, so a reader that searches by halving must fold and compare the same
// way. Letters fold to lower case, which puts '_' (0x5F) before them; bytes compare as unsigned,
// so those above 0x7F come after ASCII. A name that is a prefix of another sorts first.
int compareIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Stores v lowest byte first whatever the host's byte order: 268 becomes 0C 01 00 00. The caller
// must make sure that at + 4 does not pass the end of out.
void put32(std::vector<unsigned char>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct Item {
    std::string name;
    std::vector<unsigned char> bytes;
};

}  // namespace

int main(int argc, char** argv) {
    // An output name alone is accepted and gives an archive of just the 120 header bytes.
    if (argc < 2) {
        std::fprintf(stderr, "usage: ufzpack <output.ufz> <file>...\n");
        return 2;
    }
    std::vector<Item> items;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path p = argv[i];
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ufzpack: cannot read %s\n", argv[i]);
            return 1;
        }
        Item item{p.filename().string(), {std::istreambuf_iterator<char>(in), {}}};
        if (item.name.size() >= kNameSize) {
            std::fprintf(stderr, "ufzpack: name too long: %s\n", item.name.c_str());
            return 1;
        }
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return compareIgnoringCase(a.name, b.name) < 0; });
    // Sorting has put equal names side by side, so comparing neighbours finds each clash, such as
    // "A.bmp" with "a.bmp".
    for (std::size_t i = 1; i < items.size(); ++i)
        if (compareIgnoringCase(items[i - 1].name, items[i].name) == 0) {
            std::fprintf(stderr, "ufzpack: duplicate name: %s\n", items[i].name.c_str());
            return 1;
        }

    std::size_t dataOffset = kDirectoryOffset + items.size() * kEntrySize;
    std::size_t total = dataOffset;
    // Rounds each size up to a multiple of 4 (5 becomes 8, 8 stays 8, 0 stays 0). The copy loop
    // must advance by the same rounding, or its writes would no longer fit the buffer.
    for (const auto& item : items) total += (item.bytes.size() + 3) & ~std::size_t(3);
    // Keeps every offset and size within 31 bits, so the casts to uint32_t below lose nothing.
    if (total > 0x7FFFFFFF) {
        std::fprintf(stderr, "ufzpack: archive too large\n");
        return 1;
    }
    // The zero fill also supplies the name terminators and the padding between items, which are
    // not written separately.
    std::vector<unsigned char> out(total, 0);
    const char ident[] = "Lumenharbor skin archive 1";
    std::memcpy(out.data(), ident, sizeof ident);
    put32(out, 108, static_cast<uint32_t>(items.size()));
    std::size_t at = dataOffset;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t entry = kDirectoryOffset + i * kEntrySize;
        std::memcpy(&out[entry], items[i].name.c_str(), items[i].name.size());
        // The offset counts from the start of the archive, not from the start of the data.
        put32(out, entry + kNameSize, static_cast<uint32_t>(at));
        put32(out, entry + kNameSize + 4, static_cast<uint32_t>(items[i].bytes.size()));
        // An empty last item has at equal to out.size(), where out[at] would be out of range.
        if (!items[i].bytes.empty()) std::memcpy(&out[at], items[i].bytes.data(), items[i].bytes.size());
        at += (items[i].bytes.size() + 3) & ~std::size_t(3);
    }
    // The archive is built under a temporary name in the output's own folder, so the rename stays
    // on one file system and replaces an existing archive in one step.
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!o) {
            std::fprintf(stderr, "ufzpack: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "ufzpack: cannot write %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    return 0;
}
