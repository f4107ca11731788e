// What the project file's writer and readers share.
#pragma once

#include "project_engine/ProjectRecords.h"

#include <cstdint>
#include <vector>

// Finishes a save cut short, then reads and parses the whole file; false
// when it cannot be read or is no project file.
bool ReadProject(const char* path, std::vector<uint8_t>& bytes, ParsedProject& parsed);
