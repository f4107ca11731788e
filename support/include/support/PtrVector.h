// Counting helper for the vectors of pointers the module's lists keep.
#pragma once

#include <vector>

template <class T>
int PtrVectorCount(const std::vector<T*>& v) {
    return static_cast<int>(v.size());
}
