/*
 * Finds a source plug-in by exact, case-sensitive description name, giving -1 if absent, or by
 * index, giving null if out of range.
 */
#include "project_engine/SourcePluginList.h"

#include <cstring>

int SourcePluginList::Find(const SourcePluginList& list, const char* name) {
    if (!name)
        return -1;
    for (size_t i = 0; i < list.records_.size(); ++i)
        if (std::strcmp(list.records_[i]->descriptionName, name) == 0)
            return static_cast<int>(i);
    return -1;
}

SourcePlugin* SourcePluginList::At(int index) const {
    return index >= 0 && index < Count() ? records_[static_cast<size_t>(index)] : nullptr;
}
