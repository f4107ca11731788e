/*
 * Keeps the last reported work-area size and two picture handles, and serves them through two
 * messages. The setters take over the handle they are given, so the caller must not free it
 * afterwards, and the destructor empties both through them. Lending passes out the handle itself,
 * not a copy, while a count tracks the tokens still out.
 */
#include "host/HostSkinObj.h"

#include <cstring>

#include "commons/SharedObjectIds.h"
#include "win32/memory.h"

namespace {

// Sub-codes of message 1 (work area and pictures) and message 2 (style).
constexpr unsigned int kAreaMessage = 1;
// Work area and style share sub-code 6, so the message number has to be tested first.
constexpr unsigned int kStyleMessage = 2;
constexpr unsigned int kLendBackground = 2;
constexpr unsigned int kReturnBackground = 3;
constexpr unsigned int kSkinImage = 5;
constexpr unsigned int kWorkArea = 6;
constexpr unsigned int kStyle = 6;

// Token handed out with a lent background.
constexpr uint32_t kLendToken = 1;

// Handles are 32-bit values, so they fit the senders' 32-bit slots.
uint32_t handleValue(HGLOBAL handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

HostSkinObj::~HostSkinObj() {
    SetSkinImage(nullptr);
    SetBackground(nullptr);
}

long HostSkinObj::GetRegID() { return SOBJID_HOSTSKIN; }

void HostSkinObj::SetSkinImage(HGLOBAL dib) {
    // Setting the same handle again must not free it, or the member would keep a dead handle. Null
    // frees the picture and leaves none.
    if (skinImage_ && skinImage_ != dib)
        GlobalFree(skinImage_);
    skinImage_ = dib;
}

void HostSkinObj::SetBackground(HGLOBAL dib) {
    if (background_ && background_ != dib)
        GlobalFree(background_);
    background_ = dib;
}

long HostSkinObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == kAreaMessage) {
        switch (subCode) {
        case kWorkArea:
            workWidth_ = param1;
            workHeight_ = param2;
            return 0;
        case kSkinImage:
            if (auto slot = reinterpret_cast<HGLOBAL*>(param2))
                *slot = skinImage_;
            return 0;
        case kLendBackground:
            if (auto picture = reinterpret_cast<uint32_t*>(param1))
                *picture = handleValue(background_);
            // Only a sender that takes a token is counted.
            if (auto token = reinterpret_cast<uint32_t*>(param2)) {
                *token = kLendToken;
                ++lends_;
            }
            return 0;
        case kReturnBackground:
            // Clearing the token makes a second return from the same slot harmless to the count:
            // it finds 0, not 1.
            if (auto token = reinterpret_cast<uint32_t*>(param1); token && *token == kLendToken && lends_ > 0) {
                --lends_;
                *token = 0;
            }
            return 0;
        default:
            return IFR_NOTHANDLED;
        }
    }
    if (message == kStyleMessage && subCode == kStyle) {
        // Copies exactly four characters with no terminator.
        if (auto style = reinterpret_cast<char*>(param2))
            std::memcpy(style, kSkinStyle, sizeof kSkinStyle);
        return 0;
    }
    return IFR_NOTHANDLED;
}
