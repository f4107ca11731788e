// Photos handed from one module to the next through the file list and the
// selected files, as modules do on a switch.
#include <gtest/gtest.h>

#include <memory>

#include "CommonsTestSupport.h"

namespace {

using commons_test::DistLibrary;
using commons_test::Entries;
using commons_test::Send;
using commons_test::Write;
using Texts = std::vector<std::string>;

// Leaves the photos it selected and its folder in the file list, and its
// selection in the selected files; takes the selection back when it returns.
class Browsing : public Module {
public:
    long GetRegID() override { return 1; }
    Texts selection;
    std::string folder;

protected:
    void DeactivateSelf(Module*) override {
        Texts handOver = selection;
        handOver.push_back(folder);
        handOver.push_back("IncludeSubFolder=");
        handOver.push_back("0");
        Write(SOBJID_FILELIST, handOver);
        Write(SOBJID_SELECTEDFILE, selection);
    }
    void ActivateSelf(Module*) override { selection = Entries(SOBJID_SELECTEDFILE); }
};

// Reads a hand-over when it becomes current, then clears the list.
class Receiving : public Module {
public:
    long GetRegID() override { return 2; }
    std::string folder;
    Texts photos;

protected:
    void ActivateSelf(Module*) override {
        folder.clear();
        photos.clear();
        Texts list = Entries(SOBJID_FILELIST);
        long count = static_cast<long>(list.size());
        if (count > 2)
            folder = list[count - 3];
        if (count > 3)
            photos.assign(list.begin(), list.end() - 3);
        Send(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    }
};

TEST(HandOver, PhotosFolderAndSelectionTravelWithTheSwitch) {
    IDirector director(nullptr, nullptr);
    ASSERT_EQ(director.LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    auto browser = new Browsing;
    auto receiver = new Receiving;
    ASSERT_EQ(browser->Register(), 1);
    ASSERT_EQ(receiver->Register(), 1);
    director.FinishLoad();

    ASSERT_EQ(director.SwitchModule(browser), 1);
    browser->folder = "Z:\\home\\ann\\Pictures";
    browser->selection = {"Z:\\home\\ann\\Pictures\\b.jpg", "Z:\\home\\ann\\Pictures\\a.jpg"};
    ASSERT_EQ(director.SwitchModule(receiver), 1);
    EXPECT_EQ(receiver->folder, "Z:\\home\\ann\\Pictures");
    EXPECT_EQ(receiver->photos, (Texts{"Z:\\home\\ann\\Pictures\\b.jpg", "Z:\\home\\ann\\Pictures\\a.jpg"}));
    EXPECT_EQ(Send(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0), 0);

    browser->selection.clear();
    ASSERT_EQ(director.SwitchModule(browser), 1);
    EXPECT_EQ(browser->selection, (Texts{"Z:\\home\\ann\\Pictures\\b.jpg", "Z:\\home\\ann\\Pictures\\a.jpg"}));
}

TEST(HandOver, AListOfTwoEntriesHandsOverNothing) {
    IDirector director(nullptr, nullptr);
    ASSERT_EQ(director.LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    auto receiver = new Receiving;
    ASSERT_EQ(receiver->Register(), 1);
    struct Case {
        Texts list;
        std::string folder;
        size_t photos;
    };
    const Case cases[] = {
        {{"IncludeSubFolder=1", "MultiSelect=0"}, "", 0},  // the mini browser's settings pair
        {{"Z:\\f", "IncludeSubFolder=", "0"}, "Z:\\f", 0},
        {{"Z:\\f\\1.jpg", "Z:\\f", "IncludeSubFolder=", "0"}, "Z:\\f", 1},
    };
    for (const Case& c : cases) {
        Write(SOBJID_FILELIST, c.list);
        director.SwitchModule(nullptr);
        ASSERT_EQ(director.SwitchModule(receiver), 1);
        EXPECT_EQ(receiver->folder, c.folder);
        EXPECT_EQ(receiver->photos.size(), c.photos);
    }
}

}  // namespace
