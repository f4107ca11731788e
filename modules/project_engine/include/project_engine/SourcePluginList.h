// The loaded browse-source plug-ins as the folder trees keep them: one record
// per accepted library, in load order, found by the name the plug-in gave.
#pragma once

#include "win32.h"

#include <vector>

struct SourcePlugin {
    HMODULE module = nullptr;
    char descriptionName[MAX_PATH] = {};
    HTREEITEM rootItem = nullptr;    // the plug-in's node in the tree, null while not inserted
    HTREEITEM parentItem = nullptr;  // where the node is (re)inserted; null for the top level
    int haveChild = 0;               // bHaveChild at load time, re-read when the node is rebuilt
};

class SourcePluginList {
public:
    // Index of the first record whose name equals `name` (case-sensitive), or -1.
    static int Find(const SourcePluginList& list, const char* name);
    int Find(const char* name) const { return Find(*this, name); }

    int Count() const { return static_cast<int>(records_.size()); }
    // The record at `index`, or null outside the list.
    SourcePlugin* At(int index) const;

protected:
    std::vector<SourcePlugin*> records_;  // owned by the derived host
};
