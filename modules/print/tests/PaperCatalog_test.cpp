// The paper catalog over small template files written by the tests, and
// over the templates the module ships.
#include <gtest/gtest.h>

#include "PaperCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace print {
namespace {

namespace fs = std::filesystem;

// Runs the catalogue over folders of XML files and checks what it makes of them. The unit tests
// call the length conversion alone. The TemplateFolder tests write files into a temporary folder,
// list the brands and then ask for papers and layouts, mixing sound input with malformed input to
// show that a bad file or group is passed over without spoiling its neighbours. The last test
// reads the shipped templates the same way. The catalogue takes Windows paths, so a host folder
// such as /tmp/x is handed over as Z:\tmp\x\.
std::string windowsFolder(const fs::path& host) {
    std::string path = "Z:" + host.string() + "/";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Gives each test a new folder of its own, so files written by one test cannot add brands to
// another. The folder is removed with its contents, subfolders included.
class TemplateFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "print_catalog_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        host_ = pattern;
    }
    void TearDown() override { fs::remove_all(host_); }
    // The stream is a temporary and closes at the end of the statement, so a catalogue made
    // afterwards reads the whole text. The name is used as given, extension and its case included.
    void Write(const std::string& name, const std::string& text) { std::ofstream(host_ / name) << text; }
    std::string Folder() const { return windowsFolder(host_); }
    fs::path host_;
};

// Builds one group of cells, 1 inch high at a pitch of 1.25. The values are strings and not
// numbers, so that a test can pass text like nan or a count too large for 32 bits.
std::string group(const char* across, const char* down, const char* left = "0.5", const char* width = "1") {
    return std::string("<Cells><LeftOffset>") + left + "</LeftOffset><TopOffset>0.5</TopOffset><Width>" + width +
           "</Width><Height>1</Height><HorizontalPitch>1.25</HorizontalPitch><VerticalPitch>1.25</VerticalPitch>"
           "<NumberAcross>" + across + "</NumberAcross><NumberDown>" + down + "</NumberDown></Cells>";
}

TEST(PaperUnits, LengthsBecomePrintUnits) {
    // An inch is 600 units, so 10 mm is 236.2 and fractions are cut off, not rounded: 1.0009 inch
    // is 600.54 and gives 600. An empty unit counts as inches. A percentage is a fraction of the
    // reference, 0.5 of 3600 being 1800, but with reference 0 the number is taken as units, so
    // 12.9 gives 12.
    struct Row {
        const char* number;
        const char* unit;
        int32_t reference;
        int32_t want;
    } rows[] = {
        {"2.54", "cm", 0, 600},        {"10", "mm", 0, 236},          {"4", "inch", 0, 2400},
        {"4", "", 0, 2400},            {"0.5", "percentage", 3600, 1800}, {"12.9", "percentage", 0, 12},
        {"7.9", "twips", 0, 7},        {"1.0009", "inch", 0, 600},    {"-0.5", "inch", 0, -300},
    };
    for (const Row& r : rows) {
        int32_t out = -1;
        EXPECT_TRUE(PaperCatalog::ToPrintUnits(r.number, r.unit, r.reference, &out)) << r.number << " " << r.unit;
        EXPECT_EQ(out, r.want) << r.number << " " << r.unit;
    }
}

TEST(PaperUnits, NumbersThatAreNotFiniteOrLeave32BitsAreRefused) {
    // The limit applies to the converted value: 4000000 fits an int32_t, but 4000000 inches are
    // 2.4 billion units and do not. 1e400 is already beyond a double.
    for (const char* number : {"nan", "inf", "-inf", "1e400", "4000000", "-4000000", "1e300"}) {
        int32_t out = 77;
        EXPECT_FALSE(PaperCatalog::ToPrintUnits(number, "inch", 0, &out)) << number;
        // A refused number leaves the output as it was, so a caller keeps its earlier value.
        EXPECT_EQ(out, 77) << number;
    }
    int32_t out = 0;
    // The product with the reference is checked too: 3000 x 2000000000 is far outside 32 bits.
    EXPECT_FALSE(PaperCatalog::ToPrintUnits("3000", "percentage", 2000000000, &out));
}

TEST_F(TemplateFolder, AnEmptyFolderHasOnlyTheGenericBrand) {
    PaperCatalog catalog(Folder().c_str(), "Printer Papers");
    // Without template files the name given to the constructor stands as the single brand, under
    // the file title Generic and without papers.
    EXPECT_EQ(catalog.ListBrands(), std::vector<std::string>{"Printer Papers"});
    ASSERT_EQ(catalog.Brands().size(), 1u);
    EXPECT_EQ(catalog.Brands()[0].fileTitle, "Generic");
    EXPECT_TRUE(catalog.ListPaperNames("Printer Papers").empty());
}

TEST_F(TemplateFolder, BrandsComeFromTheFilesOrTheirTitles) {
    // An empty brand falls back to the file's title, here Titled.
    Write("Titled.xml", "<T><PaperDefinition><Brand></Brand><Name>A</Name></PaperDefinition></T>");
    // The extension matches in either case. The file's brand is the first one found, so the
    // definition without a brand is skipped, and the later brand Other neither becomes a brand nor
    // adds its paper to Acme.
    Write("Named.XML",
          "<T><PaperDefinition><Name>Z</Name></PaperDefinition>"
          "<PaperDefinition><Name>Small</Name><Brand>Acme</Brand></PaperDefinition>"
          "<PaperDefinition><Brand>acme</Brand><Name>Large</Name></PaperDefinition>"
          "<PaperDefinition><Brand>Other</Brand><Name>No</Name></PaperDefinition></T>");
    // The XML is never closed, so the file yields no brand. The text file and the folder with an
    // .xml name below are passed over as well.
    Write("Broken.xml", "<T><PaperDefinition><Brand>Broken</Brand>");
    Write("notes.txt", "<T/>");
    fs::create_directory(host_ / "Folder.xml");
    PaperCatalog catalog(Folder().c_str(), "Generic paper");
    std::vector<std::string> brands = catalog.ListBrands();
    // Sorted because the order in which a folder lists its files is not fixed.
    std::sort(brands.begin(), brands.end());
    EXPECT_EQ(brands, (std::vector<std::string>{"Acme", "Titled"}));
    // Name before Brand is listed; the brand is compared ignoring case.
    EXPECT_EQ(catalog.ListPaperNames("Acme"), (std::vector<std::string>{"Small", "Large"}));
    EXPECT_TRUE(catalog.ListPaperNames("Broken").empty());
}

TEST_F(TemplateFolder, APaperReadsItsTypeMediaUnitSizeAndOrientation) {
    Write("A.xml",
          "<Papers Orientation=\"landscape\">"
          "<PaperDefinition Unit=\"cm\"><Brand>A</Brand><Name>Card</Name>"
          "<Size><PaperWidth>25.4</PaperWidth><PaperHeight>12.7</PaperHeight></Size>"
          "<Type IsPerforated=\"TRUE\" IsRollPaper=\"true\" GoodForCardsmith=\"TRUE\"/></PaperDefinition>"
          "<PaperDefinition PaperMedia=\"MATTE\"><Brand>A</Brand><Name>Sheet</Name>"
          "<Type IsPerforated=\"TRUE\"/></PaperDefinition></Papers>");
    Write("B.xml",
          "<Papers Orientation=\"Landscape\"><PaperDefinition><Brand>B</Brand><Name>Wide</Name>"
          "</PaperDefinition></Papers>");
    PaperCatalog catalog(Folder().c_str(), "Generic");
    catalog.ListBrands();
    // portrait starts at -1, which is neither of the two answers, so a value that was never
    // written would fail the checks.
    int32_t type = 0, width = 0, height = 0, portrait = -1;
    std::string media, unit;
    // The paper's name is matched ignoring case. Its size is in cm: 25.4 cm are 10 inches, hence
    // 6000 units, and 12.7 cm give 3000.
    ASSERT_EQ(catalog.GetPaperInfo("A", "card", &type, &media, &unit, &width, &height), 1);
    EXPECT_EQ(type, kPaperGreetingCard);  // the last TRUE flag tested wins; "true" is not TRUE
    EXPECT_EQ(media, "GLOSSY");
    EXPECT_EQ(unit, "cm");
    EXPECT_EQ(width, 6000);
    EXPECT_EQ(height, 3000);
    // Outputs that are not wanted may be null. This paper names no unit and gets inch, just as
    // Card, which names no medium, got GLOSSY.
    ASSERT_EQ(catalog.GetPaperInfo("A", "Sheet", &type, &media, &unit, nullptr, nullptr), 1);
    EXPECT_EQ(type, kPaperPerforated);
    EXPECT_EQ(media, "MATTE");
    EXPECT_EQ(unit, "inch");
    EXPECT_EQ(catalog.GetPaperInfo("A", "None", &type, nullptr, nullptr, nullptr, nullptr), 0);
    // Only "Landscape" as written turns the file's layouts.
    ASSERT_TRUE(catalog.ReadOrientationAndUnit("A", "Card", &unit, &portrait));
    EXPECT_EQ(portrait, 1);
    ASSERT_TRUE(catalog.ReadOrientationAndUnit("B", "Wide", &unit, &portrait));
    EXPECT_EQ(portrait, 0);
}

TEST_F(TemplateFolder, LayoutsReadTheirGroupsAndRefuseWhatIsOutOfRange) {
    Write("L.xml",
          "<P><PaperDefinition Unit=\"inch\"><Brand>L</Brand><Name>Sheet</Name>"
          "<Size><PaperWidth>4</PaperWidth><PaperHeight>6</PaperHeight></Size>"
          "<Layout LayoutName=\"Two\">" + group("1", "2") + "<Empty/><Text>words</Text></Layout>"
          "<Layout LayoutName=\"Nothing\"><Empty/><Empty/></Layout>"
          "<Layout LayoutName=\"Refused\">" + group("1", "1", "nan") + group("-1", "2") + group("1", "1", "1", "9e9") +
          group("4294967297", "1") + group("1", "1") + "</Layout>"
          "<Layout LayoutName=\"Crowded\">" + group("40", "20") + group("100000", "100000") + group("999", "1") +
          group("1", "2") + "</Layout>"
          "<Layout LayoutName=\"Past the count\">" + group("1", "1") + "</Layout>"
          "</PaperDefinition></P>");
    PaperCatalog catalog(Folder().c_str(), "Generic");
    catalog.ListBrands();
    int32_t count = -1;
    // With a null array the call only reports how many layouts there are. In the second call count
    // is the array's capacity, set to 4 here, so the fifth layout is left out.
    catalog.LoadPaper("L", "Sheet", nullptr, &count);
    ASSERT_EQ(count, 5);
    count = 4;
    PaperLayout layouts[4];
    catalog.LoadPaper("L", "Sheet", layouts, &count);
    EXPECT_STREQ(layouts[0].name, "Two");
    EXPECT_STREQ(layouts[0].unit, "inch");
    EXPECT_STREQ(layouts[0].media, "GLOSSY");
    EXPECT_EQ(layouts[0].paperWidth, 2400);
    EXPECT_EQ(layouts[0].paperHeight, 3600);
    ASSERT_EQ(layouts[0].groupCount, 1);
    // One across times two down. The elements beside the group, one empty and one holding only
    // text, add nothing.
    EXPECT_EQ(layouts[0].photosPerPage, 2);
    const CellGroup& g = layouts[0].groups[0];
    EXPECT_EQ(g.left, 300);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.hPitch, 750);
    EXPECT_EQ(g.down, 2);
    // Groups without children count nothing.
    EXPECT_EQ(layouts[1].groupCount, 0);
    EXPECT_EQ(layouts[1].photosPerPage, 0);
    // Only the last group of "Refused" is sound.
    EXPECT_EQ(layouts[2].groupCount, 1);
    // Refused are a left offset that is no number, a negative count, a width beyond 32 bits and a
    // count of 4294967297, which would pass as 1 if cut to 32 bits.
    EXPECT_EQ(layouts[2].photosPerPage, 1);
    // 800 cells fit, 10^10 and 999 more do not, 2 more still do.
    EXPECT_EQ(layouts[3].groupCount, 2);
    EXPECT_EQ(layouts[3].photosPerPage, 802);
    // A group that would pass the limit is dropped whole and reading goes on. As 802 cells are
    // accepted and 800 + 999 are not, the limit lies between 802 and 1798.
    EXPECT_LE(layouts[3].photosPerPage, kMaxCellsPerPage);
}

TEST_F(TemplateFolder, PercentagesAreOfThePaperSize) {
    Write("P.xml",
          "<P><PaperDefinition Unit=\"percentage\"><Brand>P</Brand><Name>Half</Name>"
          "<Size><PaperWidth>3600</PaperWidth><PaperHeight>4800</PaperHeight></Size>"
          "<Layout LayoutName=\"Half\"><G><LeftOffset>0.25</LeftOffset><TopOffset>0.25</TopOffset>"
          "<Width>0.5</Width><Height>0.5</Height><HorizontalPitch>0.5</HorizontalPitch>"
          "<VerticalPitch>0.5</VerticalPitch><NumberAcross>1</NumberAcross><NumberDown>1</NumberDown></G>"
          "</Layout></PaperDefinition></P>");
    PaperCatalog catalog(Folder().c_str(), "Generic");
    catalog.ListBrands();
    int32_t count = 1;
    PaperLayout layout;
    catalog.LoadPaper("P", "Half", &layout, &count);
    // The group's element is called G here and not Cells, so it is its children that make it a
    // group.
    ASSERT_EQ(layout.groupCount, 1);
    // The paper's own size has nothing to be a part of, so 3600 is taken as units. The cells are
    // then fractions of it: left is 0.25 x 3600 = 900 and top 0.25 x 4800 = 1200.
    EXPECT_EQ(layout.paperWidth, 3600);
    EXPECT_EQ(layout.groups[0].left, 900);
    EXPECT_EQ(layout.groups[0].width, 1800);
    EXPECT_EQ(layout.groups[0].top, 1200);
    EXPECT_EQ(layout.groups[0].height, 2400);
}

TEST(ShippedTemplates, OfferOurPapersWithTheirLayouts) {
    PaperCatalog catalog(windowsFolder(fs::path(LH_DIST_DIR) / "Template").c_str(), "Generic");
    std::vector<std::string> brands = catalog.ListBrands();
    std::sort(brands.begin(), brands.end());
    ASSERT_EQ(brands, (std::vector<std::string>{"Generic", "Harbor Cards", "Harbor Photo Paper"}));
    std::vector<std::string> papers = catalog.ListPaperNames("Harbor Photo Paper");
    EXPECT_EQ(papers, (std::vector<std::string>{"4 x 6 in", "5 x 7 in", "8 x 10 in", "Letter", "A4"}));
    for (const std::string& paper : papers) {
        int32_t count = 0;
        catalog.LoadPaper("Harbor Photo Paper", paper.c_str(), nullptr, &count);
        // Fatal on purpose, as the array below has room for exactly four layouts.
        ASSERT_EQ(count, 4) << paper;
        PaperLayout layouts[4];
        catalog.LoadPaper("Harbor Photo Paper", paper.c_str(), layouts, &count);
        const int want[] = {1, 2, 4, 9};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(layouts[i].photosPerPage, want[i]) << paper << " " << i;
            EXPECT_EQ(layouts[i].portrait, 1);
            // Every cell lies on the paper.
            const CellGroup& g = layouts[i].groups[0];
            // The right edge of the last column: the left offset, one pitch for each column before
            // it, and one cell width. The next line does the same downwards.
            EXPECT_LE(g.left + (g.across - 1) * g.hPitch + g.width, layouts[i].paperWidth) << paper << " " << i;
            EXPECT_LE(g.top + (g.down - 1) * g.vPitch + g.height, layouts[i].paperHeight) << paper << " " << i;
        }
    }
    int32_t count = 2;
    PaperLayout cards[2];
    catalog.LoadPaper("Harbor Cards", "Letter cards", cards, &count);
    EXPECT_EQ(cards[0].portrait, 0);
    EXPECT_EQ(cards[0].greetingCard, 1);
    EXPECT_EQ(cards[1].photosPerPage, 4);
}

}  // namespace
}  // namespace print
