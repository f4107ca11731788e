// The photo book's content dialogs' backgrounds for the skin.
#pragma once

#include <filesystem>

namespace skingen {

// "folivra_selecttemplate.bmp", "folivra_selectthemes.bmp" and
// "folivra_selectclipart.bmp" at their screens' sizes, beside the layout and
// in "loose\" (the labels cut their backgrounds from those). False when a
// file cannot be written.
bool writeBookDialogPictures(const std::filesystem::path& folder);

}  // namespace skingen
