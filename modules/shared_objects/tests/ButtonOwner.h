// A module that owns command-bar buttons: it answers their pictures (a
// rounded 8-bit mask and a colour per command), captions, and records clicks.
#pragma once

#include <cstring>
#include <vector>

#include "BarsTestSupport.h"
#include "director/Module.h"

namespace bars_test {

// Answers what a command bar asks of a button's owner, so tests can predict both pictures and
// replies. Interface takes IFM_CMDBAR alone and branches on its sub-code: clicks go into a public
// vector, a caption goes into the caller's buffer, and MakeDib builds a new picture on each
// request. The colour picture depends on the command and the state, the mask on neither.
inline constexpr int kButtonWidth = 40;
inline constexpr int kButtonHeight = 20;

// Colours repeat after five commands, so 1 and 6 look alike and 12 gets entry 2. The command must
// not be negative, as the remainder is used directly as an index.
inline uint32_t CommandColour(long command) {
    static const uint32_t colours[] = {0x3FA34F, 0xE0A34F, 0x4F6FE0, 0xC04FB0, 0x40B8C8};
    return colours[command % 5];
}

class ButtonOwner : public Module {
public:
    explicit ButtonOwner(long id) : id_(id) {}
    long GetRegID() override { return id_; }
    long Interface(unsigned int message, unsigned int subCode, long command, long value) override {
        if (message != IFM_CMDBAR)
            return IFR_NOTHANDLED;
        switch (subCode) {
        case 8:
            clicks.push_back(command);
            return 0;
        case 15:
            // Without a caption the caller's buffer stays untouched, yet the answer is still 0.
            if (const char* caption = Caption(command))
                std::strcpy(reinterpret_cast<char*>(value), caption);
            return 0;
        case 31:
            return reinterpret_cast<long>(MakeDib(kButtonWidth, kButtonHeight, 8, [](int x, int y) {
                bool corner = (x == 0 || x == kButtonWidth - 1) && (y == 0 || y == kButtonHeight - 1);
                return corner ? 0u : 255u;
            }));
        case 32: {
            // Only the first byte behind value is read; states other than 1 and 2 keep the full
            // colour.
            auto* key = reinterpret_cast<unsigned char*>(value);
            uint32_t colour = CommandColour(command);
            // A pressed button shows darker, a disabled one grey.
            if (key[0] == 2)
                colour = (colour >> 1) & 0x7F7F7F;
            else if (key[0] == 1)
                colour = 0x909090;
            return reinterpret_cast<long>(MakeDib(kButtonWidth, kButtonHeight, 24, [colour](int x, int y) {
                // A white block of 12 x 10 pixels, centred: (40 - 12) / 2 = 14 and (20 - 10) / 2 =
                // 5.
                bool glyph = x >= 14 && x < 26 && y >= 5 && y < 15;
                return glyph ? 0xFFFFFFu : colour;
            }));
        }
        default:
            return IFR_NOTHANDLED;
        }
    }
    virtual const char* Caption(long) { return nullptr; }

    std::vector<long> clicks;

private:
    long id_;
};

}  // namespace bars_test
