// Finding a module's compiled resources through its instance handle, and the
// string table.
#include "resource_p.h"

#include "module_p.h"
#include "win32/resource_blocks.h"
#include "win32/resources.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace lh::win32 {

namespace {

// The compiled block of a module: the exported directory symbol, sized by its header.
std::optional<std::span<const uint8_t>> moduleBlock(HINSTANCE instance) {
    auto module = moduleObject(instance);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::nullopt;
    }
    auto* block = static_cast<const uint8_t*>(moduleOwnSymbol(*module, res::kDirectorySymbol));
    // blockSizeAt gives 0 for a null block or a header it does not recognise, so this one
    // comparison covers both a missing block and an unreadable one.
    uint32_t size = res::blockSizeAt(block);
    if (size < res::kHeaderSize) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    return std::span<const uint8_t>(block, size);
}

}  // namespace

// A pointer that is really a 16-bit number gives that number, text such as "#101" gives 101, and
// anything else is kept as a name. The IS_INTRESOURCE test has to come first, because such a
// pointer must not be dereferenced.
res::Key resourceKey(LPCSTR typeOrName) {
    res::Key key;
    if (IS_INTRESOURCE(typeOrName)) {
        key.number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(typeOrName));
    } else if (typeOrName[0] == '#' && typeOrName[1] >= '0' && typeOrName[1] <= '9') {
        key.number = static_cast<uint32_t>(std::strtoul(typeOrName + 1, nullptr, 10));
    } else {
        key.text = typeOrName;
    }
    return key;
}

// Returns the first match in block order, so without a language the earliest entry of that type
// and name wins. The span points into the module's own block and is not a copy. Each failure sets
// the last error.
std::optional<std::span<const uint8_t>> findModuleResource(HINSTANCE instance, LPCSTR type, LPCSTR name,
                                                           std::optional<uint16_t> language) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto block = moduleBlock(instance);
    if (!block)
        return std::nullopt;
    auto entries = res::readBlock(*block);
    if (!entries) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    res::Key typeKey = resourceKey(type), nameKey = resourceKey(name);
    // Tells an absent type from an absent name; FindResourceExA depends on the difference.
    bool typeSeen = false;
    for (auto& entry : *entries) {
        if (!entry.type.matches(typeKey))
            continue;
        typeSeen = true;
        if (entry.name.matches(nameKey) && (!language || entry.language == *language))
            return entry.data;
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
}

// A failed lookup keeps the error findModuleResource set. Only a record that was found but does
// not decode reports ERROR_INVALID_DATA.
std::optional<res::Dialog> loadDialogResource(HINSTANCE instance, LPCSTR name) {
    auto data = findModuleResource(instance, RT_DIALOG, name);
    if (!data)
        return std::nullopt;
    auto dialog = res::decodeDialog(*data);
    if (!dialog)
        SetLastError(ERROR_INVALID_DATA);
    return dialog;
}

std::optional<res::Menu> loadMenuResource(HINSTANCE instance, LPCSTR name) {
    auto data = findModuleResource(instance, RT_MENU, name);
    if (!data)
        return std::nullopt;
    auto menu = res::decodeMenu(*data);
    if (!menu)
        SetLastError(ERROR_INVALID_DATA);
    return menu;
}

std::optional<res::Image> loadImageResource(HINSTANCE instance, LPCSTR type, LPCSTR name) {
    auto data = findModuleResource(instance, type, name);
    if (!data)
        return std::nullopt;
    auto image = res::decodeImage(*data);
    if (!image)
        SetLastError(ERROR_INVALID_DATA);
    return image;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// The size of every block a find handed out, by its address.
std::mutex g_foundMutex;
std::map<const uint8_t*, DWORD> g_found;

// The handle is the data's own address and carries no length, so the size is noted here for
// SizeofResource. Finding the same resource again rewrites its entry.
HRSRC handOut(const std::optional<std::span<const uint8_t>>& data) {
    if (!data)
        return nullptr;
    std::lock_guard lock(g_foundMutex);
    g_found[data->data()] = static_cast<DWORD>(data->size());
    return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(data->data()));
}

}  // namespace

extern "C" HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    return handOut(findModuleResource(hModule, lpType, lpName));
}

extern "C" HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    auto data = findModuleResource(hModule, lpType, lpName, wLanguage);
    // A miss by name may really be a miss by language, so the search is repeated without one. If
    // that succeeds the error is refined; if not, ERROR_RESOURCE_NAME_NOT_FOUND stands.
    if (!data && GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND && findModuleResource(hModule, lpType, lpName))
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return handOut(data);
}

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    std::lock_guard lock(g_foundMutex);
    auto it = g_found.find(reinterpret_cast<const uint8_t*>(hResInfo));
    return it == g_found.end() ? 0 : it->second;
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) { return reinterpret_cast<HGLOBAL>(hResInfo); }

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return reinterpret_cast<LPVOID>(hResData); }

// Each string is an entry of its own under its id. The returned length leaves out the terminator.
extern "C" int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpBuffer[0] = '\0';
    auto data = findModuleResource(hInstance, RT_STRING, MAKEINTRESOURCEA(uID & 0xFFFF));
    // The lookup saw only the low 16 bits, so id 0x10005 may have found string 5. Such an id is
    // reported as not found.
    if (!data || uID > 0xFFFF) {
        if (data)
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t n = data->size();
    if (n > static_cast<size_t>(cchBufferMax - 1)) {
        // Cut before a UTF-8 continuation byte, so no character is split.
        n = cchBufferMax - 1;
        // Byte n is the first one dropped. For the bytes C3 A9 and a buffer of 2, n starts at 1,
        // byte 1 is a continuation byte, and n falls to 0.
        while (n > 0 && ((*data)[n] & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(lpBuffer, data->data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}
