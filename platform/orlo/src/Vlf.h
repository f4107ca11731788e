// Our layered format ".vlf": a document's header, its layers (images, masks,
// names, positions, opacity, flags, kinds) and text objects with their
// strings. Layout in docs/orlo.md.
#pragma once

#include "Image.h"

#include <string>

namespace orlo {

struct TextData {
    OrloTextObject object{};  // handle fields are not meaningful here
    std::string text;
    std::string undo;
    bool hasUndo = false;
};

struct LayerData {
    tagLAYER slot{};  // handle fields are not meaningful here
    Image image;
    std::optional<Image> mask;
    std::optional<TextData> text;
};

struct DocData {
    int32_t width = 0, height = 0, depth = 24, resX = 0, resY = 0, active = 0;
    std::vector<LayerData> layers;
};

std::optional<DocData> readVlf(std::span<const uint8_t> data);
std::optional<Bytes> writeVlf(const DocData& doc);

}  // namespace orlo
