// The pages a print of handed-over project pages covers: all of them, the
// current one, or those from one number to another (1-based, either order).
// The range panel keeps one and checks the two edits' texts through it.
#pragma once

#include <string>
#include <utility>

namespace print {

enum class RangeMode { All = 0, Current = 1, FromTo = 2 };

enum class RangeEdit { From, To };

class PrintRange {
public:
    // A new hand-over: every page, from 1 to n.
    void SetPageCount(int count);
    // The number of pages changed: from 1 to n again, the mode kept. False
    // when the count is the same (nothing is reset).
    bool PageCountChanged(int count);
    void SetMode(RangeMode mode) { mode_ = mode; }
    RangeMode Mode() const { return mode_; }
    int PageCount() const { return count_; }
    int From() const { return from_; }
    int To() const { return to_; }

    // An edit's new text: the value, kept within 1..page count, is stored.
    // Answers the text the edit must show instead, or "" when its text is
    // already the plain decimal of the stored value.
    std::string EditChanged(RangeEdit edit, const char* text);

    // First and last page to print: (1, count) for all, (0, 0) for the
    // current page, else the smaller and the larger of from and to.
    std::pair<int, int> GetRange() const;

private:
    RangeMode mode_ = RangeMode::All;
    int count_ = 0;
    int from_ = 1;
    int to_ = 0;
};

}  // namespace print
