// What the project-type fuzz target runs on each input, shared with the test
// that replays its seed corpus. Answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace project_fuzz {

// The input as a handed-over project file: the project type its header names.
int fuzzProjectType(const uint8_t* data, std::size_t size);

}  // namespace project_fuzz
