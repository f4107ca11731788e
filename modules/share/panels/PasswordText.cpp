// Remembered upload passwords: base64 text of a blob sealed for the user.
#include "PasswordText.h"

#include "crypt32.h"
#include "win32.h"

#include <cstring>

namespace share {

namespace {

// Converts a password to a text that can be stored and back again. For writing, ProtectPassword
// seals the plain bytes with CryptProtectData and encodes the blob as base64; for reading, it
// decodes strictly, unseals and hands the password out only if it holds no zero byte. The blocks
// returned by the system go back through freeBlock, which wipes them first when they held plain
// text. Sealing is tied to the Windows user, so a text made under another account normally does
// not unseal.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: letters give 0 to 51, digits 52 to 61. The padding sign gives -1 too,
// so the decoder must handle it before it calls this.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The layer's output blocks are fixed local blocks given back by handle.
void freeBlock(DATA_BLOB& blob, bool secret) {
    if (!blob.pbData)
        return;
    if (secret)
        ClearSecret(blob.pbData, blob.cbData);
    LocalFree(GlobalHandle(blob.pbData));
    blob.pbData = nullptr;
    blob.cbData = 0;
}

}  // namespace

void ClearSecret(void* data, size_t size) {
    // A plain memset just before the memory is released may be optimised away; this call is not.
    if (data && size)
        explicit_bzero(data, size);
}

void ClearSecret(std::string* text) {
    if (!text)
        return;
    // Wipe before clear(), which sets the length to 0 and would leave nothing to overwrite.
    ClearSecret(text->data(), text->size());
    text->clear();
}

std::string EncodePasswordText(const std::vector<unsigned char>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Missing bytes count as zero: the single byte 0x4D gives 0x4D0000, hence the indexes 19
        // and 16 and the text "TQ==".
        const unsigned value = (unsigned{bytes[i]} << 16) | (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0u) |
                               (left > 2 ? unsigned{bytes[i + 2]} : 0u);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[value & 63] : '=';
    }
    return out;
}

bool DecodePasswordText(const char* text, std::vector<unsigned char>* bytes) {
    if (!text || !bytes)
        return false;
    // Reads at most one character past the limit, enough to tell that a text is too long without
    // running through all of it.
    const size_t length = strnlen(text, kMaxPasswordText + 1);
    if (length == 0 || length > kMaxPasswordText || length % 4 != 0)
        return false;
    // Collected aside, so that a bad group further on leaves the caller's bytes untouched.
    std::vector<unsigned char> out;
    out.reserve(length / 4 * 3);
    for (size_t i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        int v[4];
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<size_t>(k)];
            // Padding only at the end of the last group, and at most two.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pads;
                continue;
            }
            // Once a padding sign was seen only another may follow: "TQ=A" is refused.
            if (pads)
                return false;
            v[k] = valueOf(c);
            if (v[k] < 0)
                return false;
        }
        const unsigned value = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        // "TQ==" gives 0x4D0000 with two pads, so only the top byte 0x4D is kept.
        out.push_back(static_cast<unsigned char>(value >> 16));
        if (pads < 2)
            out.push_back(static_cast<unsigned char>(value >> 8));
        if (pads < 1)
            out.push_back(static_cast<unsigned char>(value));
    }
    *bytes = std::move(out);
    return true;
}

int ProtectPassword(int write, const char* in, std::string* out) {
    if (!in || !out)
        return 0;
    DATA_BLOB result{};
    if (write) {
        // The length leaves out the terminating zero; if it were sealed too, the zero-byte test on
        // reading would refuse the password.
        DATA_BLOB plain{static_cast<DWORD>(std::strlen(in)),
                        reinterpret_cast<BYTE*>(const_cast<char*>(in))};
        if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result))
            return 0;
        *out = EncodePasswordText(std::vector<unsigned char>(result.pbData, result.pbData + result.cbData));
        freeBlock(result, false);
        return 1;
    }
    std::vector<unsigned char> sealed;
    if (!DecodePasswordText(in, &sealed))
        return 0;
    DATA_BLOB blob{static_cast<DWORD>(sealed.size()), sealed.data()};
    if (!CryptUnprotectData(&blob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result))
        return 0;
    // A password holds no zero byte; one that does was not written here.
    const bool plain = std::memchr(result.pbData, 0, result.cbData) == nullptr;
    if (plain) {
        ClearSecret(out);
        out->assign(reinterpret_cast<const char*>(result.pbData), result.cbData);
    }
    // The block holds plain text even when the result is refused, so it is wiped either way.
    freeBlock(result, true);
    return plain ? 1 : 0;
}

}  // namespace share
