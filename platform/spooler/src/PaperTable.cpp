/*
 * Matches paper sizes to DMPAPER ids and finds papers in a printer's list by id or name.
 * assignPaperIds() has to run over the list before paperById() can find anything useful in it.
 */
#include "PaperTable.h"

#include <cstdlib>

namespace lhspooler {

namespace {

// Sizes within a millimetre count as the same paper.
constexpr int kSizeTolerance = 100;

struct StandardPaper {
    short id;
    int width, length;  // hundredths of a millimetre
};

constexpr StandardPaper kStandard[] = {
    {DMPAPER_LETTER, 21590, 27940},    {DMPAPER_LEGAL, 21590, 35560},   {DMPAPER_TABLOID, 27940, 43180},
    {DMPAPER_EXECUTIVE, 18415, 26670}, {DMPAPER_STATEMENT, 13970, 21590}, {DMPAPER_A3, 29700, 42000},
    {DMPAPER_A4, 21000, 29700},        {DMPAPER_A5, 14800, 21000},      {DMPAPER_A6, 10500, 14800},
    {DMPAPER_B4, 25700, 36400},        {DMPAPER_B5, 18200, 25700},      {DMPAPER_ENV_10, 10477, 24130},
    {DMPAPER_ENV_DL, 11000, 22000},    {DMPAPER_ENV_C5, 16200, 22900},  {DMPAPER_JAPANESE_POSTCARD, 10000, 14800},
};

bool near(int a, int b) { return std::abs(a - b) <= kSizeTolerance; }

}  // namespace

// Both orientations are tried, so 29700 x 21000 is A4 as well.
short standardPaperId(int width, int length) {
    for (const StandardPaper& p : kStandard)
        if ((near(width, p.width) && near(length, p.length)) || (near(width, p.length) && near(length, p.width)))
            return p.id;
    return 0;
}

void assignPaperIds(std::vector<Media>& media) {
    // Starts past DMPAPER_USER, which customMedia() uses. For A4, an A4 twin and 10000 x 15000 the
    // ids are DMPAPER_A4, 257 and 258; reordering the list can change them.
    short next = DMPAPER_USER + 1;
    std::vector<short> used;
    for (Media& m : media) {
        short id = standardPaperId(m.width, m.length);
        // Two papers of one standard size (a borderless twin, say): the second gets an id of its own.
        for (short u : used)
            if (u == id)
                id = 0;
        m.id = id ? id : next++;
        used.push_back(m.id);
    }
}

// The result points into the caller's vector, so it is valid until that vector changes.
const Media* paperById(const std::vector<Media>& media, short id) {
    for (const Media& m : media)
        if (m.id == id)
            return &m;
    return nullptr;
}

const Media* paperByName(const std::vector<Media>& media, const std::string& pwgName) {
    for (const Media& m : media)
        if (m.name == pwgName)
            return &m;
    return nullptr;
}

}  // namespace lhspooler
