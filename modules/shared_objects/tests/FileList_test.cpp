// The file list (18) and the selected files (21), through their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CommonsTestSupport.h"

namespace {

using commons_test::DistLibrary;
using commons_test::Entries;
using commons_test::Send;
using commons_test::Text;
using commons_test::Write;
using Texts = std::vector<std::string>;

// Runs the same tests on both list objects, which must behave alike; the parameter is the number
// messages are sent to. A list is reached only by message: the message number selects the action,
// w the index, and l carries a text or a buffer. SetUp loads the module into a new director, so a
// test starts with empty lists. Write fills a list and Entries reads it back whole, so an unwanted
// change to a neighbouring entry is seen as well.
class FileList : public testing::TestWithParam<long> {
protected:
    void SetUp() override {
        director_ = std::make_unique<IDirector>(nullptr, nullptr);
        ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    }
    long id() const { return GetParam(); }
    std::unique_ptr<IDirector> director_;
};

TEST_P(FileList, StartsEmptyAndIsWrittenAndRead) {
    EXPECT_EQ(Send(id(), FLM_COUNT, 0, 0, 0), 0);
    EXPECT_EQ(Entries(id()), Texts{});
    Write(id(), {"Z:\\p\\a.jpg", "Z:\\p\\b.jpg", "Z:\\p", "IncludeSubFolder=", "0"});
    EXPECT_EQ(Send(id(), FLM_COUNT, 7, 0, 0), 5);  // the sub-code of the count is not examined
    char folder[260] = {};
    // The answer counts the terminating null: four characters and one more make 5.
    EXPECT_EQ(Send(id(), FLM_GETPATH, 0, 2, reinterpret_cast<long>(folder)), 5);
    EXPECT_STREQ(folder, "Z:\\p");
    EXPECT_EQ(Entries(id()), (Texts{"Z:\\p\\a.jpg", "Z:\\p\\b.jpg", "Z:\\p", "IncludeSubFolder=", "0"}));
    // Writing again replaces the five entries, as Write clears the list first.
    Write(id(), {"only"});
    EXPECT_EQ(Entries(id()), Texts{"only"});
}

TEST_P(FileList, EachMessageWithItsRefusals) {
    struct Step {
        const char* what;
        unsigned int message;
        // Insert, remove and remove-all accept any sub-code the table tries, such as 5, 3 and 9,
        // whereas set and get insist on 0.
        unsigned int subCode;
        long w;
        const char* text;  // the l of message 6
        // A bad index answers 1 for insert and remove but IFR_NOTHANDLED for set and get.
        long result;
        // The whole list after the step; after a refusal it must still be {"a", "b"}.
        Texts after;
    };
    // The list starts as {"a", "b"}.
    const Step steps[] = {
        {"insert appends at count", FLM_INSERT, 0, 2, nullptr, 0, {"a", "b", ""}},
        {"insert at the front", FLM_INSERT, 5, 0, nullptr, 0, {"", "a", "b"}},
        {"insert past count", FLM_INSERT, 0, 3, nullptr, 1, {"a", "b"}},
        {"insert at -1", FLM_INSERT, 0, -1, nullptr, 1, {"a", "b"}},
        {"remove the first", FLM_REMOVE, 0, 0, nullptr, 0, {"b"}},
        {"remove the last", FLM_REMOVE, 3, 1, nullptr, 0, {"a"}},
        {"remove past the end", FLM_REMOVE, 0, 2, nullptr, 1, {"a", "b"}},
        {"remove at -1", FLM_REMOVE, 0, -1, nullptr, 1, {"a", "b"}},
        {"remove all", FLM_REMOVEALL, 9, 0, nullptr, 0, {}},
        {"set", FLM_SETPATH, 0, 1, "c", 0, {"a", "c"}},
        {"set with sub-code 1", FLM_SETPATH, 1, 1, "c", IFR_NOTHANDLED, {"a", "b"}},
        {"set past the end", FLM_SETPATH, 0, 2, "c", IFR_NOTHANDLED, {"a", "b"}},
        {"set a null text", FLM_SETPATH, 0, 0, nullptr, IFR_NOTHANDLED, {"a", "b"}},
        {"get with sub-code 1", FLM_GETPATH, 1, 0, nullptr, IFR_NOTHANDLED, {"a", "b"}},
        {"get past the end", FLM_GETPATH, 0, 2, nullptr, IFR_NOTHANDLED, {"a", "b"}},
        {"get at -1", FLM_GETPATH, 0, -1, nullptr, IFR_NOTHANDLED, {"a", "b"}},
        {"unknown message", 7, 0, 0, nullptr, IFR_NOTHANDLED, {"a", "b"}},
        {"message 0", 0, 0, 0, nullptr, IFR_NOTHANDLED, {"a", "b"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Refilling the list before a step keeps the steps independent of their order.
        Write(id(), {"a", "b"});
        EXPECT_EQ(Send(id(), s.message, s.subCode, s.w, Text(s.text)), s.result);
        EXPECT_EQ(Entries(id()), s.after);
    }
}

TEST_P(FileList, GetAnswersTheSizeAndCopiesOnlyIntoAGivenBuffer) {
    Write(id(), {"Z:\\photos\\x.jpg"});
    Send(id(), FLM_INSERT, 0, 1, 0);  // never set: the empty text
    // A null buffer only asks for the size: 15 characters and the null make 16.
    EXPECT_EQ(Send(id(), FLM_GETPATH, 0, 0, 0), 16);
    EXPECT_EQ(Send(id(), FLM_GETPATH, 0, 1, 0), 1);
    char buffer[260];
    // The filler makes stray writes visible: with an empty entry only the first byte may change,
    // so the second must still be 'q'.
    std::memset(buffer, 'q', sizeof buffer);
    EXPECT_EQ(Send(id(), FLM_GETPATH, 0, 1, reinterpret_cast<long>(buffer)), 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'q');
}

TEST_P(FileList, LongTextIsCutToTheEntryAtAWholeCharacter) {
    std::string ascii(300, 'x');
    // 258 single bytes, then a two-byte character that would straddle the 259-byte limit.
    std::string wide = std::string(258, 'y') + "\xC3\xA9" + "zz";
    Write(id(), {ascii, wide});
    // An entry holds 260 bytes with its null, so 259 of the 300 characters remain.
    EXPECT_EQ(Send(id(), FLM_GETPATH, 0, 0, 0), 260);
    EXPECT_EQ(Entries(id())[0], std::string(259, 'x'));
    // Byte 259 could still take the first half of the two-byte character, but a split character
    // would be invalid UTF-8, so the text ends at 258.
    EXPECT_EQ(Entries(id())[1], std::string(258, 'y'));
}

TEST_P(FileList, ObjectsKeepSeparateLists) {
    // Picks whichever of the two lists is not under test, so the separation is checked in both
    // directions.
    long other = id() == SOBJID_FILELIST ? SOBJID_SELECTEDFILE : SOBJID_FILELIST;
    Write(id(), {"mine"});
    Write(other, {"theirs", "too"});
    EXPECT_EQ(Entries(id()), Texts{"mine"});
    // Entries left in the lists are freed with the objects (the leak checker would tell).
}

INSTANTIATE_TEST_SUITE_P(Commons, FileList, testing::Values(SOBJID_FILELIST, SOBJID_SELECTEDFILE));

}  // namespace
