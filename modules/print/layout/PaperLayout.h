// PaperLayout: one printable layout of a paper, in print units (1/600 inch),
// as the paper catalog reads it from a template and the layout geometry
// turns and fits it. It lives only in memory: its cell groups sit behind a
// pointer the record owns.
#pragma once

#include <cstdint>

namespace print {

// A page holds at most this many cells (the layout canvas's limit); template
// files that ask for more are refused.
inline constexpr int kMaxCellsPerPage = 999;

inline constexpr int kLayoutNameSize = 64;
inline constexpr int kLayoutTextSize = 260;

// A grid of cells: `across` columns and `down` rows of width x height, the
// first at (left, top), columns `hPitch` apart and rows `vPitch` apart.
struct CellGroup {
    int32_t left, top, width, height;
    int32_t hPitch, vPitch;
    int32_t across, down;
};

struct PaperLayout {
    char name[kLayoutNameSize] = "";
    char unit[kLayoutTextSize] = "";
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    char media[kLayoutTextSize] = "";
    int32_t portrait = 1;
    CellGroup* groups = nullptr;  // owned; groupCount entries
    int32_t groupCount = 0;
    int32_t photosPerPage = 0;
    int32_t perforated = 1;
    int32_t greetingCard = 0;
    int32_t rollPaper = 0;

    PaperLayout() = default;
    ~PaperLayout();
    PaperLayout(const PaperLayout&) = delete;
    PaperLayout& operator=(const PaperLayout&) = delete;
    PaperLayout(PaperLayout&& other) noexcept;
    PaperLayout& operator=(PaperLayout&& other) noexcept;
};

// Frees the groups and sets every field to its reset value: texts empty,
// sizes and counts 0, portrait 1, perforated 1, the other flags 0.
void ResetLayout(PaperLayout* layout);
// Copies every field of `from` into `to`, with a copy of the groups.
void CopyLayout(PaperLayout* to, const PaperLayout* from);
// Appends one group (the photos per page are the caller's).
void AppendGroup(PaperLayout* layout, const CellGroup& group);

}  // namespace print
