/*
 * Sets up the switch buttons at load time and answers the command bar's calls about them
 * afterwards. RegisterModuleSwitcher makes the module known to the director, FinishLoad registers
 * the buttons for the modules it can look up, and Interface then serves clicks and picture
 * requests. A button is known by its position alone, which orderAt turns back into a module id, so
 * registration and answers have to use the same order table. Pictures are not cached: each request
 * reads its file again.
 */
#include "ModuleSwitcher.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "support/Paths.h"
#include "win32.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace host {

namespace {

constexpr unsigned kRegisterButton = 0;
constexpr unsigned kClick = 8;
constexpr unsigned kMask = 31;
constexpr unsigned kFore = 32;

// A BMP file as a packed DIB in movable memory (the bar frees it); null when
// the file is missing or not a bitmap.
HGLOBAL readPackedDib(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD size = GetFileSize(file, nullptr);
    HGLOBAL dib = nullptr;
    // The file must be longer than its two headers, 54 bytes together, and smaller than 64 MiB
    // before memory is taken for it.
    if (size > 14 + sizeof(BITMAPINFOHEADER) && size != INVALID_FILE_SIZE && size < (64u << 20)) {
        char header[14];
        DWORD got = 0;
        if (ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header && header[0] == 'B' &&
            header[1] == 'M') {
            // A packed DIB is the file without its 14-byte file header: a file of 1000 bytes gives
            // a block of 986.
            dib = GlobalAlloc(GMEM_MOVEABLE, size - 14);
            void* bits = dib ? GlobalLock(dib) : nullptr;
            bool ok = bits && ReadFile(file, bits, size - 14, &got, nullptr) && got == size - 14;
            if (bits)
                GlobalUnlock(dib);
            if (!ok && dib) {
                GlobalFree(dib);
                dib = nullptr;
            }
        }
    }
    CloseHandle(file);
    return dib;
}

// A position outside the table gives 0, which Interface takes as no module. If the order is 1, 2,
// 10, 9, 6, 11, position 2 gives 10 and position 6 gives 0.
long orderAt(long position) {
    return position >= 0 && position < long(std::size(IDirector::kCommandBarOrder))
               ? IDirector::kCommandBarOrder[position]
               : 0;
}

}  // namespace

// The buffer at out must hold MAX_PATH bytes. The folder is cut at 200 characters to leave room
// for the rest; module 10, look 2 with the mask ends in "m10_2m.bmp".
void SwitchPicturePath(char* out, long module, int look, bool mask) {
    char folder[MAX_PATH] = "";
    GetExeFolder(folder);
    std::snprintf(out, MAX_PATH, "%.200s\\UI_Framework\\switch\\m%ld_%d%s.bmp", folder, module, look, mask ? "m" : "");
}

void RegisterModuleSwitcher() {
    if (!g_IDirector || g_IDirector->GetModule(kSwitcherModuleId))
        return;
    auto* switcher = new ModuleSwitcher;
    // A registered switcher has to outlive this function, so it is deleted here only when
    // registration fails.
    if (!switcher->Register())
        delete switcher;
}

void ModuleSwitcher::FinishLoad() {
    for (long row : IDirector::kCommandBarOrder) {
        if (!g_IDirector->GetModule(row))
            continue;
        // Positions are not renumbered when a module is absent: with just the first and third
        // loaded, the keys carry 0 and 2, which orderAt can still map back.
        for (long position = 0; position < long(std::size(IDirector::kCommandBarOrder)); ++position) {
            if (!g_IDirector->GetModule(orderAt(position)))
                continue;
            int32_t key[3] = {static_cast<int32_t>(kSwitcherModuleId), static_cast<int32_t>(row),
                              static_cast<int32_t>(position)};
            InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, kRegisterButton, reinterpret_cast<long>(key), 0);
        }
    }
}

// The bar asks with w = the button's position in the order.
long ModuleSwitcher::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    if (message != IFM_CMDBAR)
        return Module::Interface(message, subCode, w, l);
    long target = orderAt(w);
    switch (subCode) {
    case kClick:
        if (Module* module = target && g_IDirector ? g_IDirector->GetModule(target) : nullptr)
            g_IDirector->SwitchModule(module);
        // A click counts as handled even when its module is not loaded.
        return 0;
    case kMask:
    case kFore: {
        // Key {button state, pointer}: state 2 is the pressed (current) look;
        // otherwise the pointer over it lights it, a press darkens it.
        auto* key = reinterpret_cast<const unsigned char*>(l);
        if (!target || !key)
            return IFR_NOTHANDLED;
        // The pressed look wins over the lit one: key {2, 1} gives look 2, {0, 1} gives 1 and {0,
        // 0} gives 0.
        int look = key[0] == 2 || key[1] == 2 ? 2 : key[1] == 1 ? 1 : 0;
        char path[MAX_PATH];
        SwitchPicturePath(path, target, look, subCode == kMask);
        HGLOBAL dib = readPackedDib(path);
        return dib ? reinterpret_cast<long>(dib) : IFR_NOTHANDLED;
    }
    default:
        return Module::Interface(message, subCode, w, l);
    }
}

}  // namespace host
