// Prints a ".prj" project file: its header, pages with their layers and the
// file table; for a damaged file, where reading stopped and why.
//   prjdump FILE
#include "project_engine/ProjectRecords.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes the bytes from the most significant down, so 0x41424344 gives "ABCD". The result is four
// characters long whatever the tag holds.
std::string tagText(uint32_t tag) {
    std::string s;
    for (int i = 3; i >= 0; --i) {
        char c = char(tag >> (8 * i));
        // Codes 32 to 126 pass. A byte of 128 or more becomes '?' whether char is signed (it turns
        // negative) or unsigned.
        s += c >= 32 && c < 127 ? c : '?';
    }
    return s;
}

// Prints what the parse left in p, so a damaged file still shows the pages that were read.
void dump(const ParsedProject& p) {
    const ProjectFileHeader& h = p.header;
    std::printf("header: module %u, %u page(s), file table at %u, first page at %u\n", h.moduleId, h.pageCount,
                h.fileTableOffset, h.firstPageOffset);
    std::printf("settings: page numbers %u, captions %u, template mode %u\n", h.settings.showPageNumbers,
                h.settings.showCaptions, h.settings.templateMode);
    for (std::size_t i = 0; i < p.pages.size(); ++i) {
        const ParsedPage& page = p.pages[i];
        const ProjectPageRecord& r = page.record;
        // The first number is the page's place in the file, counted from 1; r.pageNumber is the
        // stored one and may differ. Layers and file entries below count from 0.
        std::printf("page %zu at %zu: number %u, %u x %u, %u layer(s), block %u, record %zu, thumbnail %u\n", i + 1,
                    page.offset, r.pageNumber, r.width, r.height, r.layerCount, r.blockSize, page.recordBytes,
                    r.thumbnail);
        for (std::size_t l = 0; l < page.layers.size(); ++l) {
            const ProjectLayerRecord& L = page.layers[l];
            std::printf("  layer %zu: file %u, source layer %d, at %d,%d, rotation %d, mirrored %d, zoom %g, %s, \"%s\"\n",
                        l, L.fileIndex, L.sourceLayer, L.x, L.y, L.rotation, L.mirrored, L.zoom,
                        L.visible ? "visible" : "hidden", L.name);
        }
    }
    // A good but empty table still prints "0 entries"; no line at all means tableOk was false.
    if (p.tableOk) {
        std::printf("file table: %zu entr%s\n", p.entries.size(), p.entries.size() == 1 ? "y" : "ies");
        for (std::size_t i = 0; i < p.entries.size(); ++i)
            std::printf("  %zu: %s%s \"%s\"\n", i, tagText(p.entries[i].tag).c_str(),
                        p.entries[i].owned ? " owned" : "", p.entries[i].name);
    }
    if (p.error)
        std::printf("damaged: %s (at offset %zu)\n", p.error, p.errorOffset);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prjdump FILE\n");
        return 2;
    }
    // Text mode on Windows would translate line ends, and the printed offsets would no longer
    // match the file.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "prjdump: cannot open %s\n", argv[1]);
        return 1;
    }
    // The parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParsedProject parsed;
    if (!ParseProjectBytes(bytes.data(), bytes.size(), parsed)) {
        std::printf("not a project file: %s\n", bytes.size() < kHeaderBytes ? "shorter than its header" : "other magic");
        return 1;
    }
    dump(parsed);
    // A damaged file exits with 1 even though its dump was printed.
    return parsed.error ? 1 : 0;
}
