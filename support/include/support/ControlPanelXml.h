// The module's control panel (the column of option buttons beside its work
// area), read from an XML file of the skin folder into a tree of items.
//
// The first "controlpanel" element is the root; its child elements, and
// theirs, are items (any element name). An "autohide" element is not an item:
// its text is the panel's auto-hide value. Item attributes (all optional):
// "cbuf" caption, "cstyle" kind ("static", "normal", "radio", "check"),
// "canexpand" ("1"), "font" ("BOLD"), "lParam1".."lParam3" (decimal).
//
// Branches load when they are opened: each load parses the file again and
// keeps nothing of the document. A missing or malformed file, or one without a
// "controlpanel" element, gives an empty panel.
#pragma once

#include "win32.h"

#include <cstdint>

// Object a module attaches to an item; deleted with the item.
class PanelItemData {
public:
    PanelItemData() = default;
    virtual ~PanelItemData() = default;
    void* value = nullptr;
};

struct ControlPanelItem {
    // style bits
    static constexpr uint32_t kKindMask = 0x3;  // 0 static, 1 normal, 2 radio, 3 check
    static constexpr uint32_t kCanExpand = 0x100;
    static constexpr uint32_t kBold = 0x200;
    // state bits
    static constexpr uint32_t kExpanded = 0x1;
    static constexpr uint32_t kLoaded = 0x2;

    char tag[260] = {};
    char text[260] = {};
    // Control name of the item's skin button: the root is "PANELBUTTON0"; a
    // child's is its parent's without the first underscore, then "_<index>".
    char name[260] = {};
    uint32_t style = 0;
    uint32_t state = 0;
    int level = 0;
    int index = 0;
    ControlPanelItem* parent = nullptr;
    ControlPanelItem* firstChild = nullptr;
    ControlPanelItem* prevSibling = nullptr;
    ControlPanelItem* nextSibling = nullptr;
    PanelItemData* data = nullptr;
    int lParam1 = -1;
    int lParam2 = -1;
    int lParam3 = -1;
};

class ControlPanelXml {
public:
    explicit ControlPanelXml(const char* path);
    virtual ~ControlPanelXml();
    ControlPanelXml(const ControlPanelXml&) = delete;
    ControlPanelXml& operator=(const ControlPanelXml&) = delete;

    // Loads the root and every branch except the sub-items of "Content"
    // elements; 0 when there is no root.
    int LoadTree();
    // Loads the children of an expandable item (the root for null); answers
    // the item's state, 0 when nothing could be loaded.
    uint32_t ExpandItem(ControlPanelItem* item);
    // Opens an item not loaded yet, else flips its expanded bit; 0 for an item
    // that cannot expand.
    int ToggleItem(ControlPanelItem* item);
    // The next item in display order (the root for null); into the children
    // of collapsed items too when intoChildren is nonzero.
    ControlPanelItem* NextItem(ControlPanelItem* item, int intoChildren);
    int IsItemVisible(ControlPanelItem* item);
    ControlPanelItem* FindItem(const char* name, ControlPanelItem* from);
    ControlPanelItem* FindExpandedChild(ControlPanelItem* item);
    ControlPanelItem* FindLongestText();
    void FreeItem(ControlPanelItem* item);
    void FreeTree();

    ControlPanelItem* Root() const { return root_; }
    const char* AutoHide() const { return autoHide_; }
    const char* Path() const { return path_; }

private:
    uint32_t LoadRoot();
    uint32_t LoadChildren(ControlPanelItem* item);
    void ExpandAll(ControlPanelItem* item);

    char path_[MAX_PATH] = {};
    char autoHide_[260] = {};
    ControlPanelItem* root_ = nullptr;
};
