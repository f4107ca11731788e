// PaperCatalog over the DOM parser.
#include "PaperCatalog.h"

#include "win32.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace print {

namespace {

// Turns paper template XML files into brand lists, paper names and filled layout records.
// ListBrands scans the folder and rebuilds brands_, the table through which EntryFor maps a brand
// to its file, so it has to run before papers can be found by brand. ListPaperNames reads that
// file directly, while the other paper queries go through FindDefinition, which reopens the file,
// picks one definition and hands back its node, unit and orientation in a Match. LoadPaper then
// walks the children of that node, converting lengths with ToPrintUnits and dropping cell groups
// whose values are refused.
constexpr char kProgId[] = "MSXML.DOMDocument";
constexpr char kDefinition[] = "PaperDefinition";
// File title paired with the generic name when the folder scan yields no brand; OpenDefinitions
// turns it into a path like any other title.
constexpr char kGenericTitle[] = "Generic";

// Ignores case, and a null `b` counts as empty text, so a null paper name matches a definition
// whose Name is missing or empty.
bool sameText(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b ? b : "") == 0; }

bool isElement(const msxml::DOMNode& node) { return node.nodeType() == msxml::NodeType::Element; }

// Tells a cell group, which holds its values in child elements, from an element that holds only
// text. Whitespace between tags can appear as text nodes, so having child nodes at all would not
// be enough.
bool hasElementChildren(const msxml::DOMNode& node) {
    msxml::DOMNodeList children = node.childNodes();
    for (long i = 0; i < children.length(); ++i)
        if (isElement(children.item(i)))
            return true;
    return false;
}

// Both limits are exactly representable in a double, so the comparison is exact; NaN fails it as
// well.
bool inInt32(double v) {
    return v >= double(std::numeric_limits<int32_t>::min()) && v <= double(std::numeric_limits<int32_t>::max());
}

// A plain decimal count; false for a negative one or one outside 32 bits.
bool readCount(const msxml::DOMNodeList& values, const char* name, int32_t* out) {
    // A missing element counts as success and leaves *out at the caller's default; only a present
    // value can be refused.
    std::string text;
    if (!GetChildText(values, name, &text))
        return true;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number. A text such as 99999999999 fits 64 bits and is caught by the
    // 32-bit check instead.
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < 0 || v > std::numeric_limits<int32_t>::max())
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// As in readCount, a missing element keeps the default already in *out. `reference` is the paper
// side that a percentage is taken of.
bool readLength(const msxml::DOMNodeList& values, const char* name, const std::string& unit, int32_t reference,
                int32_t* out) {
    std::string text;
    if (!GetChildText(values, name, &text))
        return true;
    return PaperCatalog::ToPrintUnits(text.c_str(), unit.c_str(), reference, out);
}

// One cell group of a layout; false when a value is refused.
bool readGroup(const msxml::DOMNode& element, const PaperLayout& layout, CellGroup* g) {
    *g = CellGroup{};
    msxml::DOMNodeList values = element.childNodes();
    const std::string unit = layout.unit;
    // Horizontal lengths refer to the paper width and vertical ones to its height, so the layout
    // must have its unit and paper size before its groups are read. The chain below stops at the
    // first refused value and leaves the group half filled; the caller has to discard it then.
    const int32_t w = layout.paperWidth, h = layout.paperHeight;
    return readLength(values, "LeftOffset", unit, w, &g->left) && readLength(values, "TopOffset", unit, h, &g->top) &&
           readLength(values, "Width", unit, w, &g->width) && readLength(values, "Height", unit, h, &g->height) &&
           readLength(values, "HorizontalPitch", unit, w, &g->hPitch) &&
           readLength(values, "VerticalPitch", unit, h, &g->vPitch) && readCount(values, "NumberAcross", &g->across) &&
           readCount(values, "NumberDown", &g->down);
}

// lstrcpynA writes at most size - 1 characters and a terminator, so longer text is cut. `size`
// must be the full size of the destination array.
void copyText(char* to, int size, const std::string& from) { lstrcpynA(to, from.c_str(), size); }

}  // namespace

// Gives back an empty node when no name matches, which callers test as false.
msxml::DOMNode FindChild(const msxml::DOMNodeList& nodes, const char* name) {
    for (long i = 0; i < nodes.length(); ++i) {
        msxml::DOMNode node = nodes.item(i);
        if (sameText(node.nodeName(), name))
            return node;
    }
    return msxml::DOMNode();
}

// An element that is present but empty still answers true, with empty text. `text` may be null
// when only its presence matters.
bool GetChildText(const msxml::DOMNodeList& nodes, const char* name, std::string* text) {
    msxml::DOMNode child = FindChild(nodes, name);
    if (!child)
        return false;
    if (text)
        *text = child.text();
    return true;
}

std::string GetAttributeText(const msxml::DOMNode& node, const char* name) {
    // Nodes other than elements have no attribute map in the DOM, hence the test before the
    // lookup.
    msxml::DOMNamedNodeMap attributes = node.attributes();
    if (!attributes)
        return "";
    msxml::DOMNode attribute = attributes.getNamedItem(name);
    return attribute ? attribute.nodeValue() : "";
}

// What FindDefinition hands to the public queries: the chosen definition, its unit after
// defaulting, and the orientation of the file (1 portrait, 0 landscape).
struct PaperCatalog::Match {
    msxml::DOMNode definition;
    std::string unit;
    int32_t portrait = 1;
};

PaperCatalog::PaperCatalog(const char* templateFolder, const char* genericName)
    : folder_(templateFolder ? templateFolder : ""), genericName_(genericName ? genericName : "") {
    // S_FALSE, meaning COM was already initialized on this thread, also counts as success and
    // needs its own CoUninitialize. A failure such as a different threading model must not be
    // balanced, so the outcome is kept for the destructor, which has to run on the same thread.
    comInitialized_ = SUCCEEDED(CoInitialize(nullptr)) ? 1 : 0;
}

PaperCatalog::~PaperCatalog() {
    if (comInitialized_)
        CoUninitialize();
}

// Metric lengths and percentages get 0.5 added before truncation, which rounds positive values: 21
// cm gives 4960.63 + 0.5 and becomes 4961. A percentage is a fraction of the reference, so 0.5 of
// 5100 is 2550. Unit names are case-sensitive; with an unknown unit, or a percentage with
// reference 0, the number is taken as print units already.
bool PaperCatalog::ToPrintUnits(const char* number, const char* unit, int32_t reference, int32_t* out) {
    if (!number || !out)
        return false;
    double n = std::strtod(number, nullptr);
    if (!std::isfinite(n))
        return false;
    std::string u = unit ? unit : "";
    double v;
    if (u.empty() || u == "inch")
        v = n * 600.0;
    else if (u == "cm")
        v = n * 236.22047244094486 + 0.5;
    else if (u == "mm")
        v = n * 23.62204724409449 + 0.5;
    else if (u == "percentage" && reference != 0)
        v = n * reference + 0.5;
    else
        v = n;
    // Truncating before the range check lets 2147483647.4 through as 2147483647. A finite input
    // can still overflow to infinity in the multiplication, so the result is tested again.
    v = std::trunc(v);
    if (!std::isfinite(v) || !inInt32(v))
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Null means the file could not be loaded; a file that parses without definitions gives an empty
// list. ReadFileBrand relies on that difference.
std::unique_ptr<msxml::DOMNodeList> PaperCatalog::OpenDefinitions(const char* fileTitle,
                                                                  msxml::DOMNode* orientationHolder) {
    std::unique_ptr<msxml::DOMDocument> doc = msxml::CreateDOMDocument(kProgId);
    // The folder and title are simply joined, so folder_ has to end in its separator.
    std::string path = folder_ + (fileTitle ? fileTitle : "") + ".xml";
    if (!doc || !doc->load(path.c_str()))
        return nullptr;
    auto list = std::make_unique<msxml::DOMNodeList>(doc->getElementsByTagName(kDefinition));
    if (orientationHolder) {
        // The element that holds the first definition, found in document
        // order without recursion (files may nest deeply).
        *orientationHolder = msxml::DOMNode();
        // An explicit stack of elements still to visit. If no element holds a definition, the
        // holder stays empty and FindDefinition falls back to portrait.
        std::vector<msxml::DOMNode> pending{doc->documentElement()};
        while (!pending.empty()) {
            msxml::DOMNode node = pending.back();
            pending.pop_back();
            msxml::DOMNodeList children = node.childNodes();
            bool found = false;
            for (long i = 0; i < children.length() && !found; ++i)
                found = isElement(children.item(i)) && children.item(i).nodeName() == kDefinition;
            if (found) {
                *orientationHolder = node;
                break;
            }
            // Pushed last to first so that the first child is popped next. With children A and B,
            // A and its whole subtree are visited before B, which keeps document order.
            for (long i = children.length() - 1; i >= 0; --i)
                if (isElement(children.item(i)))
                    pending.push_back(children.item(i));
        }
    }
    return list;
}

// `parsed` must not be null. It separates a file that failed to load, which ListBrands leaves out,
// from one that merely has no brand text, which is listed under its title.
std::string PaperCatalog::ReadFileBrand(const char* fileTitle, bool* parsed) {
    std::unique_ptr<msxml::DOMNodeList> definitions = OpenDefinitions(fileTitle);
    *parsed = definitions != nullptr;
    for (long i = 0; definitions && i < definitions->length(); ++i) {
        msxml::DOMNodeList children = definitions->item(i).childNodes();
        for (long k = 0; k < children.length(); ++k) {
            msxml::DOMNode child = children.item(k);
            if (child.nodeName() != "Brand")
                continue;
            std::string brand = child.text();
            if (!brand.empty())
                return brand;
        }
    }
    return "";
}

// Rebuilds brands_ from scratch, which invalidates pointers obtained from EntryFor and references
// to its entries.
std::vector<std::string> PaperCatalog::ListBrands() {
    brands_.clear();
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop, continue jumps to the FindNextFileA condition, so skipping an
            // entry still moves on to the next file.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            // At least one character must precede the extension: "a.xml" has length 5 and gives
            // the title "a", while ".xml" alone is skipped.
            std::size_t length = std::strlen(fd.cFileName);
            if (length < 5 || lstrcmpiA(fd.cFileName + length - 4, ".xml") != 0)
                continue;
            std::string title(fd.cFileName, length - 4);
            bool parsed = false;
            std::string brand = ReadFileBrand(title.c_str(), &parsed);
            // A file the parser refuses offers nothing to choose.
            if (!parsed)
                continue;
            if (brand.empty())
                brand = title;
            brands_.push_back(BrandEntry{title, brand});
            names.push_back(brand);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    // Reached when the folder cannot be searched, and also when it holds no template that parses,
    // so callers get at least one brand to show.
    if (brands_.empty()) {
        brands_.push_back(BrandEntry{kGenericTitle, genericName_});
        names.push_back(genericName_);
    }
    return names;
}

// The match is case-sensitive, and the loop runs on after a hit, so the last file wins when two
// share a brand. A null brand finds nothing. The pointer refers into brands_ and lasts only until
// the next ListBrands.
const PaperCatalog::BrandEntry* PaperCatalog::EntryFor(const char* brand) const {
    const BrandEntry* found = nullptr;
    for (const BrandEntry& e : brands_)
        if (brand && e.brand == brand)
            found = &e;
    return found;
}

std::vector<std::string> PaperCatalog::ListPaperNames(const char* brand) {
    std::vector<std::string> names;
    const BrandEntry* entry = EntryFor(brand);
    std::unique_ptr<msxml::DOMNodeList> definitions = entry ? OpenDefinitions(entry->fileTitle.c_str()) : nullptr;
    for (long i = 0; definitions && i < definitions->length(); ++i) {
        msxml::DOMNodeList children = definitions->item(i).childNodes();
        std::string brandText, nameText;
        bool haveBrand = false, haveName = false;
        // Takes the first Brand and the first Name of the definition and stops once both are seen.
        for (long k = 0; k < children.length() && !(haveBrand && haveName); ++k) {
            msxml::DOMNode child = children.item(k);
            if (!haveBrand && child.nodeName() == "Brand") {
                brandText = child.text();
                haveBrand = true;
            } else if (!haveName && child.nodeName() == "Name") {
                nameText = child.text();
                haveName = true;
            }
        }
        // One file may hold definitions of several brands, so each is checked against the
        // requested one. Names that occur twice are listed twice.
        if (haveBrand && haveName && sameText(brandText, brand))
            names.push_back(nameText);
    }
    return names;
}

// Later matches overwrite earlier ones, so the last matching definition is the one returned.
// `match` is left untouched when nothing matches.
bool PaperCatalog::FindDefinition(const char* brand, const char* paperName, Match* match) {
    const BrandEntry* entry = EntryFor(brand);
    msxml::DOMNode holder;
    std::unique_ptr<msxml::DOMNodeList> definitions =
        entry ? OpenDefinitions(entry->fileTitle.c_str(), &holder) : nullptr;
    if (!definitions)
        return false;
    // For the generic brand, the Brand text alone decides and the paper name is not needed. An
    // empty generic name is excluded because it would equal the empty text of every definition
    // without a Brand.
    bool generic = !genericName_.empty() && brand && genericName_ == brand;
    bool found = false;
    for (long i = 0; i < definitions->length(); ++i) {
        msxml::DOMNode definition = definitions->item(i);
        msxml::DOMNodeList children = definition.childNodes();
        std::string brandText, nameText;
        GetChildText(children, "Brand", &brandText);
        GetChildText(children, "Name", &nameText);
        bool matches = (sameText(brandText, brand) && sameText(nameText, paperName)) ||
                       (generic && brandText == genericName_);
        if (!matches)
            continue;
        found = true;
        match->definition = definition;
        match->unit = GetAttributeText(definition, "Unit");
    }
    if (!found)
        return false;
    // Set after the loop, so the default applies to the definition that finally won.
    if (match->unit.empty())
        match->unit = "inch";
    // The orientation belongs to the element around the first definition and applies to every
    // paper of the file. Only the exact text "Landscape" gives 0.
    match->portrait = holder && GetAttributeText(holder, "Orientation") == "Landscape" ? 0 : 1;
    return true;
}

bool PaperCatalog::ReadOrientationAndUnit(const char* brand, const char* paperName, std::string* unit,
                                          int32_t* portrait, msxml::DOMNodeList* children) {
    // Works on a local match, so the outputs stay as they were when the paper is not found. Each
    // output may be null.
    Match match;
    if (!FindDefinition(brand, paperName, &match))
        return false;
    if (unit)
        *unit = match.unit;
    if (portrait)
        *portrait = match.portrait;
    if (children)
        *children = match.definition.childNodes();
    return true;
}

int PaperCatalog::GetPaperInfo(const char* brand, const char* paperName, int32_t* type, std::string* media,
                               std::string* unit, int32_t* width, int32_t* height) {
    Match match;
    if (!FindDefinition(brand, paperName, &match))
        return 0;
    msxml::DOMNodeList children = match.definition.childNodes();
    if (type) {
        *type = kPaperPlain;
        // The tests are deliberately not exclusive, and a later one overrides an earlier one: a
        // paper marked both perforated and roll is reported as roll, and GoodForCardsmith wins
        // over both. Only the exact text "TRUE" counts.
        if (msxml::DOMNode kind = FindChild(children, "Type")) {
            if (GetAttributeText(kind, "IsPerforated") == "TRUE")
                *type = kPaperPerforated;
            if (GetAttributeText(kind, "IsRollPaper") == "TRUE")
                *type = kPaperRoll;
            if (GetAttributeText(kind, "GoodForCardsmith") == "TRUE")
                *type = kPaperGreetingCard;
        }
    }
    if (media) {
        *media = GetAttributeText(match.definition, "PaperMedia");
        if (media->empty())
            *media = "GLOSSY";
    }
    if (unit)
        *unit = match.unit;
    msxml::DOMNodeList size = FindChild(children, "Size").childNodes();
    // A missing or refused size leaves the output as the caller set it, so callers should preset
    // it. Reference 0 means a paper size cannot be a percentage of anything.
    if (width) {
        std::string text;
        if (GetChildText(size, "PaperWidth", &text))
            ToPrintUnits(text.c_str(), match.unit.c_str(), 0, width);
    }
    if (height) {
        std::string text;
        if (GetChildText(size, "PaperHeight", &text))
            ToPrintUnits(text.c_str(), match.unit.c_str(), 0, height);
    }
    return 1;
}

// Meant to be called twice: first without an array to learn the count, then with that many reset
// records. The records must be reset because photosPerPage is added to here, not assigned.
void PaperCatalog::LoadPaper(const char* brand, const char* paperName, PaperLayout* layouts, int32_t* count) {
    if (!count)
        return;
    Match match;
    // With an array given, an unknown paper leaves both the records and *count unchanged; only the
    // counting call reports 0.
    if (!FindDefinition(brand, paperName, &match)) {
        if (!layouts)
            *count = 0;
        return;
    }
    msxml::DOMNodeList children = match.definition.childNodes();
    if (!layouts) {
        int32_t n = 0;
        // Uses the same exact name test as the filling loop below, so both passes agree on the
        // number of records.
        for (long i = 0; i < children.length(); ++i)
            if (children.item(i).nodeName() == "Layout")
                ++n;
        *count = n;
        return;
    }
    std::string media = GetAttributeText(match.definition, "PaperMedia");
    if (media.empty())
        media = "GLOSSY";
    const int32_t wanted = *count;
    // Done before the children are walked, because readGroup takes the unit from the record
    // itself.
    for (int32_t r = 0; r < wanted; ++r) {
        copyText(layouts[r].unit, kLayoutTextSize, match.unit);
        copyText(layouts[r].media, kLayoutTextSize, media);
    }
    int32_t current = 0;
    for (long i = 0; i < children.length() && current < wanted; ++i) {
        msxml::DOMNode child = children.item(i);
        std::string name = child.nodeName();
        if (name == "Size") {
            msxml::DOMNodeList size = child.childNodes();
            int32_t w = 0, h = 0;
            std::string text;
            if (GetChildText(size, "PaperWidth", &text) && !ToPrintUnits(text.c_str(), match.unit.c_str(), 0, &w))
                w = 0;
            if (GetChildText(size, "PaperHeight", &text) && !ToPrintUnits(text.c_str(), match.unit.c_str(), 0, &h))
                h = 0;
            // The size goes to every record, since one Size serves the whole paper. It has to come
            // before the Layout elements in the file for percentages to resolve, because readGroup
            // uses the size stored at that moment.
            for (int32_t r = 0; r < wanted; ++r) {
                layouts[r].paperWidth = w;
                layouts[r].paperHeight = h;
            }
        } else if (name == "Type") {
            PaperLayout& l = layouts[current];
            l.perforated = GetAttributeText(child, "IsPerforated") == "TRUE" ? 1 : 0;
            l.greetingCard = GetAttributeText(child, "GoodForCardsmith") == "TRUE" ? 1 : 0;
            l.rollPaper = GetAttributeText(child, "IsRollPaper") == "TRUE" ? 1 : 0;
        } else if (name == "Layout") {
            PaperLayout& l = layouts[current];
            l.portrait = match.portrait;
            copyText(l.name, kLayoutNameSize, GetAttributeText(child, "LayoutName"));
            msxml::DOMNodeList groups = child.childNodes();
            for (long g = 0; g < groups.length(); ++g) {
                msxml::DOMNode element = groups.item(g);
                // The element's own name is not checked: whatever has child elements inside a
                // Layout is read as a cell group, and plain values are passed over.
                if (!isElement(element) || !hasElementChildren(element))
                    continue;
                CellGroup group;
                if (!readGroup(element, l, &group))
                    continue;
                // Both counts can reach 2147483647, so the product needs 64 bits; it stays below
                // 2^62 and cannot overflow there.
                int64_t cells = int64_t(group.across) * group.down;
                // Only this group is skipped, so a later, smaller one may still fit. Checking
                // before the addition also keeps the 32-bit cast below in range.
                if (l.photosPerPage + cells > kMaxCellsPerPage)
                    continue;
                l.photosPerPage += static_cast<int32_t>(cells);
                AppendGroup(&l, group);
            }
            // Advances even when no group was accepted, so record n stays the n-th Layout element
            // of the paper.
            ++current;
        }
    }
}

}  // namespace print
