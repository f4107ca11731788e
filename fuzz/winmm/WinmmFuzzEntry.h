// The fuzz entry of the sound library's music path: the bytes are saved as a
// ".wav" and as a ".mp3" file and played through the media control interface
// into a sink stream that checks every block the converter hands it. Answers
// 0 (a file that does not open or play is a normal outcome); a fault is a crash.
#pragma once

#include <cstddef>
#include <cstdint>

int winmmFuzzMusic(const uint8_t* data, size_t size);
