// PaperCatalog: the paper brands, papers and layouts of the template files
// in the print module's "Template" folder (one XML file per brand, read with
// the DOM parser on every query; nothing parsed is kept between calls).
//
// Template files are data a user can install, so every value is checked: a
// length that is not a finite number, or whose conversion leaves the 32-bit
// range, and a count that is negative or outside 32 bits, make their cell
// group be left out; a group whose cells would bring the page past
// kMaxCellsPerPage is left out too. A file that does not parse lists no
// brand and no papers.
#pragma once

#include "PaperLayout.h"

#include "msxml/DomDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace print {

// Paper types GetPaperInfo answers.
enum PaperType : int32_t {
    kPaperPlain = 1,
    kPaperGreetingCard = 2,
    kPaperPerforated = 3,
    kPaperRoll = 4,
};

class PaperCatalog {
public:
    // `templateFolder` ends in a backslash; `genericName` is what the user
    // sees for the printer's own papers.
    PaperCatalog(const char* templateFolder, const char* genericName);
    ~PaperCatalog();
    PaperCatalog(const PaperCatalog&) = delete;
    PaperCatalog& operator=(const PaperCatalog&) = delete;

    struct BrandEntry {
        std::string fileTitle;
        std::string brand;
    };

    // Every ".xml" file's brand (its first non-empty Brand, else its file
    // title), in the folder's order; the generic name alone when there is none.
    std::vector<std::string> ListBrands();
    const std::vector<BrandEntry>& Brands() const { return brands_; }
    std::vector<std::string> ListPaperNames(const char* brand);
    // The children of the matching definition, its unit ("inch" when empty)
    // and the file's orientation; false when nothing matches.
    bool ReadOrientationAndUnit(const char* brand, const char* paperName, std::string* unit, int32_t* portrait,
                                msxml::DOMNodeList* children = nullptr);
    // 1 with the paper's type, media, unit and size (print units); 0 when
    // the paper is not found. Every output may be null.
    int GetPaperInfo(const char* brand, const char* paperName, int32_t* type, std::string* media, std::string* unit,
                     int32_t* width, int32_t* height);
    // Without `layouts`: the number of layouts of the paper into `count`.
    // With an array of `count` reset records: fills one per layout, in
    // document order, stopping after `count`.
    void LoadPaper(const char* brand, const char* paperName, PaperLayout* layouts, int32_t* count);

    // A length of the file in print units (1/600 inch); false (out untouched)
    // when the text is not a finite number or the result leaves 32 bits.
    static bool ToPrintUnits(const char* number, const char* unit, int32_t reference, int32_t* out);

    // The PaperDefinition elements of the brand's file, or null.
    std::unique_ptr<msxml::DOMNodeList> OpenDefinitions(const char* fileTitle, msxml::DOMNode* orientationHolder = nullptr);

private:
    struct Match;
    bool FindDefinition(const char* brand, const char* paperName, Match* match);
    const BrandEntry* EntryFor(const char* brand) const;
    std::string ReadFileBrand(const char* fileTitle, bool* parsed);

    std::string folder_;
    std::string genericName_;
    std::vector<BrandEntry> brands_;
    int comInitialized_ = 0;
};

// The first node of the list whose name equals `name` ignoring case.
msxml::DOMNode FindChild(const msxml::DOMNodeList& nodes, const char* name);
// The text of that child; false (text untouched) when there is none.
bool GetChildText(const msxml::DOMNodeList& nodes, const char* name, std::string* text);
// The attribute's text, or "" when absent.
std::string GetAttributeText(const msxml::DOMNode& node, const char* name);

}  // namespace print
