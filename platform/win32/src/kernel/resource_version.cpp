// Version information: GetFileVersionInfoSizeA and GetFileVersionInfoA read the
// compiled block from the file's ".lh_resources" section (so no library needs
// to be loaded, and no code of it runs), VerQueryValueA walks the block.
#include "paths_p.h"
#include "resource_format_p.h"
#include "win32/resources.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace lh::win32 {

namespace {

// Limits on what is read of a file: far above any real section.
constexpr uint64_t kMaxSectionTable = 1u << 20;
constexpr uint64_t kMaxSection = 64u << 20;

bool readAt(std::ifstream& in, uint64_t offset, void* out, uint64_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<uint64_t>(in.gcount()) == size;
}

// The bytes of the resource section of an ELF file; nullopt when the file is
// not a 64-bit little-endian ELF file, has no such section, or is malformed.
std::optional<std::vector<uint8_t>> resourceSection(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    auto fileSize = static_cast<uint64_t>(in.tellg());
    Elf64_Ehdr eh;
    if (fileSize < sizeof eh || !readAt(in, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    uint64_t tableSize = static_cast<uint64_t>(eh.e_shnum) * eh.e_shentsize;
    if (eh.e_shentsize < sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum || tableSize > kMaxSectionTable ||
        eh.e_shoff > fileSize || tableSize > fileSize - eh.e_shoff)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (unsigned i = 0; i < eh.e_shnum; ++i)
        if (!readAt(in, eh.e_shoff + static_cast<uint64_t>(i) * eh.e_shentsize, &sections[i], sizeof(Elf64_Shdr)))
            return std::nullopt;
    auto contents = [&](const Elf64_Shdr& s) -> std::optional<std::vector<uint8_t>> {
        if (s.sh_type == SHT_NOBITS || s.sh_size > kMaxSection || s.sh_offset > fileSize ||
            s.sh_size > fileSize - s.sh_offset)
            return std::nullopt;
        std::vector<uint8_t> bytes(s.sh_size);
        if (!readAt(in, s.sh_offset, bytes.data(), bytes.size()))
            return std::nullopt;
        return bytes;
    };
    auto names = contents(sections[eh.e_shstrndx]);
    if (!names)
        return std::nullopt;
    std::string wanted = res::kSectionName;
    for (auto& s : sections) {
        if (s.sh_name >= names->size())
            continue;
        // The name must end inside the table: compared by bytes, never by its own terminator.
        auto* name = reinterpret_cast<const char*>(names->data() + s.sh_name);
        if (strnlen(name, names->size() - s.sh_name) == wanted.size() && names->size() - s.sh_name > wanted.size() &&
            std::memcmp(name, wanted.data(), wanted.size()) == 0)
            return contents(s);
    }
    return std::nullopt;
}

// The version block of a file, setting the last error when there is none.
std::optional<std::vector<uint8_t>> versionBlockOf(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto host = toHostPath(fileName);
    if (!host)
        return std::nullopt;
    std::ifstream probe(*host, std::ios::binary);
    if (!probe) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    probe.close();
    auto section = resourceSection(*host);
    auto entries = section ? res::readBlock(*section) : std::nullopt;
    if (entries) {
        for (auto& e : *entries)
            if (e.type.text.empty() && e.type.number == res::TypeVersion && e.data.size() >= 6)
                return std::vector<uint8_t>(e.data.begin(), e.data.end());
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
}

uint16_t u16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

size_t align4(size_t v) {
    return (v + 3) & ~size_t{3};
}

// One node of a version block, located inside [0, limit) of the block.
struct Node {
    size_t start = 0, end = 0;
    std::string key;
    size_t value = 0;
    uint16_t valueLength = 0;
    size_t children = 0;
};

std::optional<Node> nodeAt(const uint8_t* block, size_t start, size_t limit) {
    if (start + 6 > limit)
        return std::nullopt;
    Node n;
    n.start = start;
    size_t length = u16At(block + start);
    if (length < 7 || length > limit - start)
        return std::nullopt;
    n.end = start + length;
    auto* keyStart = block + start + 6;
    auto* keyEnd = static_cast<const uint8_t*>(std::memchr(keyStart, 0, n.end - (start + 6)));
    if (!keyEnd)
        return std::nullopt;
    n.key.assign(reinterpret_cast<const char*>(keyStart), keyEnd - keyStart);
    n.value = align4(static_cast<size_t>(keyEnd - block) + 1);
    n.valueLength = u16At(block + start + 2);
    if (n.value > n.end || n.valueLength > n.end - n.value)
        return std::nullopt;
    n.children = align4(n.value + n.valueLength);
    return n;
}

bool keyEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    auto block = versionBlockOf(lptstrFilename);
    return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData || dwLen == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto block = versionBlockOf(lptstrFilename);
    if (!block)
        return FALSE;
    // Less than a node's header could not even say how long it is.
    if (dwLen < 6) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t n = std::min<size_t>(dwLen, block->size());
    std::memcpy(lpData, block->data(), n);
    // The copy never claims more than it holds (a short buffer, or a resource
    // shorter than its root node says), so VerQueryValueA never reads past it.
    if (u16At(block->data()) > n) {
        auto* out = static_cast<uint8_t*>(lpData);
        out[0] = static_cast<uint8_t>(n);
        out[1] = static_cast<uint8_t>(n >> 8);
    }
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* block = static_cast<const uint8_t*>(pBlock);
    auto node = nodeAt(block, 0, u16At(block));
    if (!node || node->key != "VS_VERSION_INFO") {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::string path = lpSubBlock;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('\\', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::optional<Node> found;
        for (size_t at = node->children; at < node->end;) {
            auto child = nodeAt(block, at, node->end);
            if (!child)
                break;
            if (keyEquals(child->key, part)) {
                found = child;
                break;
            }
            at = align4(child->end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = found;
    }
    *lplpBuffer = const_cast<uint8_t*>(block + node->value);
    if (puLen)
        *puLen = node->valueLength;
    return TRUE;
}

}  // extern "C"
