// Automation strings and variants: a BSTR is a block of a 4-byte byte count,
// the characters and a terminating zero; the pointer handed out is the
// characters'.
#include "dshow/dshow.h"

#include <cstdlib>
#include <cstring>

extern "C" {

BSTR WINAPI SysAllocStringLen(const WCHAR* text, UINT length) {
    // The cap keeps prefix, characters and terminator together within 0x7FFFFFFF bytes, so neither
    // the byte count nor the malloc size can wrap.
    if (length > (0x7FFFFFFFu - sizeof(uint32_t) - sizeof(WCHAR)) / sizeof(WCHAR))
        return nullptr;
    const uint32_t bytes = length * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<WCHAR*>(block + sizeof(uint32_t));
    // Null text gives a zero-filled string of the asked length.
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    // The terminator is not part of the stored byte count.
    chars[length] = 0;
    return chars;
}

BSTR WINAPI SysAllocString(const WCHAR* text) {
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

// Steps back over the prefix to the address malloc returned, so the pointer must be one
// SysAllocStringLen handed out.
void WINAPI SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t));
}

// Reads the prefix, so embedded zeros count: "abc" stores 6 bytes and gives 3.
UINT WINAPI SysStringLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(WCHAR);
}

void WINAPI VariantInit(VARIANT* v) {
    if (v) {
        std::memset(v, 0, sizeof *v);
        v->vt = VT_EMPTY;
    }
}

HRESULT WINAPI VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // Freed before VariantInit wipes the pointer; a second clear then finds VT_EMPTY.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

}  // extern "C"
