// The print range of handed-over pages and the checking of its two edits.
#include <gtest/gtest.h>

#include "PrintRange.h"

namespace print {
namespace {

// The two edits are stored as typed, even when From lies above To; they are put in order only when
// the range is read, so 5 and 2 give 2 to 5.
TEST(PrintRange, FromAndToInEitherOrderPrintTheSpanBetween) {
    PrintRange range;
    range.SetPageCount(12);
    EXPECT_EQ(range.GetRange(), std::make_pair(1, 12));
    range.SetMode(RangeMode::FromTo);
    EXPECT_EQ(range.EditChanged(RangeEdit::From, "5"), "");
    EXPECT_EQ(range.EditChanged(RangeEdit::To, "2"), "");
    EXPECT_EQ(range.GetRange(), std::make_pair(2, 5));
    range.SetMode(RangeMode::Current);
    // This mode carries no page numbers, and 0, 0 can't be mistaken for a span because pages count
    // from 1.
    EXPECT_EQ(range.GetRange(), std::make_pair(0, 0));
    range.SetMode(RangeMode::All);
    EXPECT_EQ(range.GetRange(), std::make_pair(1, 12));
}

TEST(PrintRange, EditTextsOutsideThePagesOrNotPlainAreRewritten) {
    PrintRange range;
    range.SetPageCount(12);
    struct Case {
        RangeEdit edit;
        const char* text;
        const char* shown;  // "" when the text stands
        int stored;
    } cases[] = {
        {RangeEdit::From, "0", "1", 1},   {RangeEdit::To, "99", "12", 12}, {RangeEdit::From, "007", "7", 7},
        {RangeEdit::To, "", "1", 1},      {RangeEdit::To, "-4", "1", 1},   {RangeEdit::From, "3a", "3", 3},
        {RangeEdit::To, "12", "", 12},    {RangeEdit::From, "1", "", 1},
    };
    // One object takes the rows in turn. Digits are read up to the first other character and the
    // result is held within 1 to 12, so "3a" gives 3 and "99" gives 12, while an empty text falls
    // back to 1.
    for (const Case& c : cases) {
        EXPECT_EQ(range.EditChanged(c.edit, c.text), c.shown) << '"' << c.text << '"';
        EXPECT_EQ(c.edit == RangeEdit::From ? range.From() : range.To(), c.stored) << '"' << c.text << '"';
    }
}

TEST(PrintRange, ANewPageCountResetsTheSpanButKeepsTheMode) {
    PrintRange range;
    range.SetPageCount(12);
    range.SetMode(RangeMode::FromTo);
    range.EditChanged(RangeEdit::From, "4");
    range.EditChanged(RangeEdit::To, "9");
    // An unchanged count returns false and leaves 4 to 9 alone; only a different one resets both
    // ends.
    EXPECT_FALSE(range.PageCountChanged(12));
    EXPECT_EQ(range.GetRange(), std::make_pair(4, 9));
    EXPECT_TRUE(range.PageCountChanged(6));
    EXPECT_EQ(range.Mode(), RangeMode::FromTo);
    EXPECT_EQ(range.GetRange(), std::make_pair(1, 6));
    // Typed past the new count.
    EXPECT_EQ(range.EditChanged(RangeEdit::To, "9"), "6");
}

}  // namespace
}  // namespace print
