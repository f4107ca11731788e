// The ".ico" reader.
//
// Accepts icon directories (type 1) whose entries hold a BMP (1, 4, 8, 24 or
// 32 bits, uncompressed, XOR image over an AND mask) or a PNG. Every count,
// offset and size is checked against the data's length before anything is
// allocated; sides above kMaxIconSide are refused. Answers the entry closest to
// the side asked for (exact, else the smallest larger, else the largest) as
// ARGB pixels with straight alpha, top row first; nullopt for anything
// malformed. Files are read only when they are regular files of at most
// kMaxIcoFileBytes.
#pragma once

#include "win32/base.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lh::win32 {

constexpr int kMaxIconSide = 256;
constexpr std::size_t kMaxIcoFileBytes = 4u << 20;

struct IcoImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

LHW32_API std::optional<IcoImage> decodeIco(const uint8_t* data, std::size_t size, int wantSide);
// The file at a host path; nullopt when it is no regular file, too large or malformed.
LHW32_API std::optional<IcoImage> readIcoFile(const std::string& hostPath, int wantSide);

}  // namespace lh::win32
