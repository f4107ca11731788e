// Pictures and helpers shared by the library's tests.
#pragma once

#include "Image.h"

#include <filesystem>
#include <string>

namespace orlo::test {

// A picture of the given depth whose pixels differ from their neighbours, so
// a shifted row, a swapped channel or a lost palette entry shows.
Image pattern(int width, int height, int bits);
// A smooth picture (ramps), for lossy codecs; 8 bits gives grey.
Image gradient(int width, int height, int bits);
// True when every pixel has the same colour; the first difference goes to `why`.
bool sameColours(const Image& a, const Image& b, std::string* why = nullptr, int tolerance = 0);
// Mean absolute channel difference.
double meanError(const Image& a, const Image& b);

Bytes readBytes(const std::filesystem::path& p);
void writeBytes(const std::filesystem::path& p, const Bytes& b);
// A folder inside the test's sandbox, emptied when a case first asks for it.
std::filesystem::path scratch();
// The system's (Windows) path of a host path: "Z:" and backslashes.
std::string winPath(const std::filesystem::path& p);

// Binary PPM (P6) of the picture's colours, and a reader for it: the neutral
// format through which the tests talk to ImageMagick.
Bytes toPpm(const Image& im);
std::optional<Image> fromPpm(const Bytes& b);
// Runs ImageMagick's convert with the arguments; true on exit status 0.
bool convert(const std::string& args);
bool haveConvert();

}  // namespace orlo::test
