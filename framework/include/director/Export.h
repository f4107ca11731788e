// Export marker of the framework library: the classes and functions every
// module library uses are visible; everything else stays inside the library.
#pragma once

#define DIRECTOR_API __attribute__((visibility("default")))
