/*
 * Holds the page count, mode and two typed bounds, and turns them into the range to print.
 */
#include "PrintRange.h"

#include "PrintBitmap.h"

#include <algorithm>
#include <string>

namespace print {

void PrintRange::SetPageCount(int count) {
    count_ = std::max(count, 0);
    from_ = 1;
    to_ = count_;
}

bool PrintRange::PageCountChanged(int count) {
    if (std::max(count, 0) == count_)
        return false;
    RangeMode mode = mode_;
    SetPageCount(count);
    mode_ = mode;
    return true;
}

std::string PrintRange::EditChanged(RangeEdit edit, const char* text) {
    // The upper limit is at least 1, so the limits stay in order with no pages.
    int value = ParseClampedDecimal(text, 1, std::max(count_, 1));
    (edit == RangeEdit::From ? from_ : to_) = value;
    // With 10 pages, "25" is stored as 10 and "10" is returned.
    std::string plain = std::to_string(value);
    return plain == (text ? text : "") ? std::string() : plain;
}

std::pair<int, int> PrintRange::GetRange() const {
    switch (mode_) {
    case RangeMode::All: return {1, count_};
    case RangeMode::Current: return {0, 0};
    default: return {std::min(from_, to_), std::max(from_, to_)};
    }
}

}  // namespace print
