// PaperLayout's reset, copy and group list.
#include "PaperLayout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace print {

PaperLayout::~PaperLayout() { delete[] groups; }

// The member initialisers have already set groups to null here, so the delete[] inside the
// assignment is harmless.
PaperLayout::PaperLayout(PaperLayout&& other) noexcept { *this = std::move(other); }

PaperLayout& PaperLayout::operator=(PaperLayout&& other) noexcept {
    if (this == &other)
        return *this;
    // Frees this record's own array before its pointer is overwritten. The other record keeps its
    // texts and sizes but ends with no groups, so its destructor deletes nothing.
    delete[] groups;
    std::memcpy(name, other.name, sizeof name);
    std::memcpy(unit, other.unit, sizeof unit);
    std::memcpy(media, other.media, sizeof media);
    paperWidth = other.paperWidth;
    paperHeight = other.paperHeight;
    portrait = other.portrait;
    groups = std::exchange(other.groups, nullptr);
    groupCount = std::exchange(other.groupCount, 0);
    photosPerPage = other.photosPerPage;
    perforated = other.perforated;
    greetingCard = other.greetingCard;
    rollPaper = other.rollPaper;
    return *this;
}

void ResetLayout(PaperLayout* layout) {
    if (!layout)
        return;
    delete[] layout->groups;
    layout->groups = nullptr;
    layout->groupCount = 0;
    layout->name[0] = layout->unit[0] = layout->media[0] = '\0';
    layout->paperWidth = layout->paperHeight = 0;
    layout->portrait = 1;
    layout->photosPerPage = 0;
    layout->perforated = 1;
    layout->greetingCard = 0;
    layout->rollPaper = 0;
}

void CopyLayout(PaperLayout* to, const PaperLayout* from) {
    if (!to || !from || to == from)
        return;
    // Frees the old groups and leaves the count at 0, so a source without groups needs no further
    // step below.
    ResetLayout(to);
    std::memcpy(to->name, from->name, sizeof to->name);
    std::memcpy(to->unit, from->unit, sizeof to->unit);
    std::memcpy(to->media, from->media, sizeof to->media);
    to->paperWidth = from->paperWidth;
    to->paperHeight = from->paperHeight;
    to->portrait = from->portrait;
    if (from->groupCount > 0 && from->groups) {
        // The count is set only after the copy. If new throws, the target is left with a null
        // pointer and a count of 0, which still agree.
        to->groups = new CellGroup[from->groupCount];
        std::copy(from->groups, from->groups + from->groupCount, to->groups);
        to->groupCount = from->groupCount;
    }
    to->photosPerPage = from->photosPerPage;
    to->perforated = from->perforated;
    to->greetingCard = from->greetingCard;
    to->rollPaper = from->rollPaper;
}

// The layout must not be null. The array grows by exactly one entry on each call, so its length is
// groupCount at all times and there is no spare capacity to track.
void AppendGroup(PaperLayout* layout, const CellGroup& group) {
    auto* grown = new CellGroup[layout->groupCount + 1];
    if (layout->groupCount > 0)
        std::copy(layout->groups, layout->groups + layout->groupCount, grown);
    grown[layout->groupCount] = group;
    // The old array is freed only after the new entry is stored, because group may refer to an
    // element of that array.
    delete[] layout->groups;
    layout->groups = grown;
    ++layout->groupCount;
}

}  // namespace print
