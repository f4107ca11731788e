// What the project file fuzz targets run on each input, shared with the test
// that replays their seed corpus. Both answer 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prj_fuzz {

// A project file: the header, the page walk, every page loaded with the
// files it names stood in for, the photo list and the calendar pages.
int fuzzProjectReaders(const uint8_t* data, std::size_t size);
// A layered layout page: opened, its names made into slots, its slots looked up.
int fuzzLayoutNames(const uint8_t* data, std::size_t size);
// A layout page opened in the page edit window (names normalised, fitted to
// a view box), the page itself placed into its slots as a photo, the
// selection moved through it and the page changed to its own layout.
int fuzzLoadPage(const uint8_t* data, std::size_t size);

}  // namespace prj_fuzz
