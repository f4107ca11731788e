/*
 * Builds a tree of panel items from an XML file and walks it in display order. LoadRoot makes the
 * top item and LoadChildren adds one level below an item, opening the file anew each time and
 * finding the item's element again through its ancestors. LoadTree does this for the branches
 * ExpandAll enters, while ToggleItem loads a branch when it is first opened. NextItem sets the
 * order that the searches follow. The tree owns its items, and FreeItem unlinks each one before
 * deleting it.
 */
#include "support/ControlPanelXml.h"
#include "support/SupportVariant.h"

#include "msxml/DomDocument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kRootTag[] = "controlpanel";
constexpr char kRootName[] = "PANELBUTTON";

// The target must hold 260 bytes; longer text is cut to 259 characters and the terminator.
void copyText(char* out, const std::string& text) { lstrcpynA(out, text.c_str(), 260); }

// An absent attribute and an empty one both give an empty string; only the present flag tells them
// apart.
std::string attribute(const msxml::DOMNamedNodeMap& attrs, const char* name, bool* present = nullptr) {
    msxml::DOMNode a = attrs.getNamedItem(name);
    if (present)
        *present = a.valid();
    return a.valid() ? a.text() : std::string();
}

void readAttributes(ControlPanelItem* item, const msxml::DOMNamedNodeMap& attrs, int absentParam) {
    copyText(item->text, attribute(attrs, "cbuf"));
    std::string kind = attribute(attrs, "cstyle");
    // The kind is a plain number, compared with exact case, and the flags are added on top:
    // "radio" with canexpand "1" gives 2 | kCanExpand. An unknown kind gives 0.
    uint32_t k = kind == "normal" ? 1 : kind == "radio" ? 2 : kind == "check" ? 3 : 0;
    item->style = k;
    if (attribute(attrs, "canexpand") == "1")
        item->style |= ControlPanelItem::kCanExpand;
    if (attribute(attrs, "font") == "BOLD")
        item->style |= ControlPanelItem::kBold;
    int* params[3] = {&item->lParam1, &item->lParam2, &item->lParam3};
    const char* names[3] = {"lParam1", "lParam2", "lParam3"};
    for (int i = 0; i < 3; ++i) {
        bool present = false;
        // For a child item, "12" gives 12, a present but empty value gives 0 and a missing
        // attribute gives -1. For the root a missing one gives 0.
        std::string v = attribute(attrs, names[i], &present);
        *params[i] = present ? static_cast<int>(std::strtol(v.c_str(), nullptr, 10)) : absentParam;
    }
}

// "PANELBUTTON01" + "_2" for the third child of PANELBUTTON0_1.
void childName(const ControlPanelItem* parent, int index, char* out) {
    std::string base = parent->name;
    std::size_t underscore = base.find('_');
    if (underscore != std::string::npos)
        base.erase(underscore, 1);
    // The cut at 240 characters leaves room for the underscore, any int and the terminator within
    // 260 bytes.
    std::snprintf(out, 260, "%.240s_%d", base.c_str(), index);
}

// Deepest item level read from a file: deeper branches stay unloaded, so no
// file, however it nests, can take the readers' recursion further.
constexpr int kMaxLevel = 64;

// The element an item was read from. The root's is the first "controlpanel"
// element; every other item's is found among its parent's element's children:
// the first with the item's tag and caption (so siblings of one caption share
// the first one's element). An item can never resolve to an ancestor's element.
msxml::DOMNode elementOf(msxml::DOMDocument& doc, const ControlPanelItem* item) {
    if (!item->parent)
        return doc.getElementsByTagName(kRootTag).item(0);
    // Climbs to the root first, then matches downwards one level per return. LoadChildren's level
    // limit bounds the depth.
    msxml::DOMNode parent = elementOf(doc, item->parent);
    if (!parent.valid())
        return {};
    msxml::DOMNodeList children = parent.childNodes();
    for (long i = 0; i < children.length(); ++i) {
        msxml::DOMNode c = children.item(i);
        if (c.nodeName() == item->tag && c.attributes().valid() && attribute(c.attributes(), "cbuf") == item->text)
            return c;
    }
    return {};
}

std::unique_ptr<msxml::DOMDocument> openDocument(const char* path) {
    auto doc = msxml::CreateDOMDocument("MSXML.DOMDocument");
    if (doc)
        doc->load(path);
    return doc;
}

}  // namespace

// The document object is plain code over the parser, so no COM set-up is
// needed for the thread.
ControlPanelXml::ControlPanelXml(const char* path) { lstrcpynA(path_, path ? path : "", MAX_PATH); }

ControlPanelXml::~ControlPanelXml() { FreeTree(); }

uint32_t ControlPanelXml::LoadRoot() {
    // Pointers to items of the earlier tree end here, even if the new load then fails.
    FreeTree();
    auto doc = openDocument(path_);
    if (!doc)
        return 0;
    msxml::DOMNode element = doc->getElementsByTagName(kRootTag).item(0);
    if (!element.valid())
        return 0;
    auto* root = new ControlPanelItem;
    copyText(root->tag, kRootTag);
    readAttributes(root, element.attributes(), 0);
    std::snprintf(root->name, sizeof root->name, "%s%d", kRootName, 0);
    // Expanded but not marked loaded, so LoadChildren will still read the root's children. That
    // needs canexpand "1" on the root element as well.
    root->state = ControlPanelItem::kExpanded;
    root_ = root;
    return root->state;
}

// The item must not be null; ExpandItem takes that case. A return of 0 means nothing was added:
// the item cannot expand, is already loaded, sits at the level limit, or its element was not
// found.
uint32_t ControlPanelXml::LoadChildren(ControlPanelItem* item) {
    if (!(item->style & ControlPanelItem::kCanExpand) || (item->state & ControlPanelItem::kLoaded) ||
        item->level >= kMaxLevel)
        return 0;
    auto doc = openDocument(path_);
    if (!doc)
        return 0;
    msxml::DOMNode element = elementOf(*doc, item);
    if (!element.valid())
        return 0;
    ControlPanelItem* last = nullptr;
    for (ControlPanelItem* c = item->firstChild; c; c = c->nextSibling)
        last = c;
    msxml::DOMNodeList children = element.childNodes();
    for (long i = 0; i < children.length(); ++i) {
        msxml::DOMNode node = children.item(i);
        std::string name = node.nodeName();
        if (name.empty())
            continue;
        // A setting rather than an item: its text is kept for the whole panel and it takes no
        // index.
        if (name == "autohide") {
            copyText(autoHide_, node.text());
            continue;
        }
        msxml::DOMNamedNodeMap attrs = node.attributes();
        // Text and comment nodes have no attributes and so make no item.
        if (!attrs.valid())
            continue;
        auto* child = new ControlPanelItem;
        copyText(child->tag, name);
        readAttributes(child, attrs, -1);
        child->level = item->level + 1;
        child->parent = item;
        // Counts items, not nodes, so skipped nodes leave no gaps in the indexes or in the names
        // built from them.
        child->index = last ? last->index + 1 : 0;
        childName(item, child->index, child->name);
        if (last) {
            last->nextSibling = child;
            child->prevSibling = last;
        } else {
            item->firstChild = child;
        }
        last = child;
    }
    // Set even when no child was found, so an empty branch is not read from the file again.
    item->state |= ControlPanelItem::kExpanded | ControlPanelItem::kLoaded;
    return item->state;
}

uint32_t ControlPanelXml::ExpandItem(ControlPanelItem* item) {
    if (!item)
        return LoadRoot();
    return LoadChildren(item);
}

void ControlPanelXml::ExpandAll(ControlPanelItem* item) {
    // Sub-items of "Content" elements load when the user opens them, unless
    // the module reads every child at once.
    if (std::strcmp(item->tag, "Content") == 0 && !GetSupportVariant().panelReadsContent)
        return;
    LoadChildren(item);
    for (ControlPanelItem* c = item->firstChild; c; c = c->nextSibling)
        ExpandAll(c);
}

int ControlPanelXml::LoadTree() {
    if (!LoadRoot())
        return 0;
    ExpandAll(root_);
    return 1;
}

int ControlPanelXml::ToggleItem(ControlPanelItem* item) {
    if (!item || !(item->style & ControlPanelItem::kCanExpand))
        return 0;
    // The first toggle loads the children and leaves the item expanded. Later ones only flip the
    // flag, so a collapsed branch keeps its items in memory.
    if (!(item->state & ControlPanelItem::kLoaded))
        return LoadChildren(item) ? 1 : 0;
    item->state ^= ControlPanelItem::kExpanded;
    return 1;
}

// Gives the item after this one, parents before children; null starts at the root. With A holding
// A1 and A2, followed by B, the order is A, A1, A2, B while A is expanded and A, B while it is
// collapsed, unless intoChildren is set.
ControlPanelItem* ControlPanelXml::NextItem(ControlPanelItem* item, int intoChildren) {
    if (!item)
        return root_;
    if (item->firstChild && ((item->state & ControlPanelItem::kExpanded) || intoChildren))
        return item->firstChild;
    // An expanded item without children goes on with what follows it.
    for (ControlPanelItem* p = item; p; p = p->parent)
        if (p->nextSibling)
            return p->nextSibling;
    return nullptr;
}

int ControlPanelXml::IsItemVisible(ControlPanelItem* item) {
    if (!item)
        return 0;
    // Starts at the parent: an item's own expanded state does not affect whether it is visible
    // itself.
    for (ControlPanelItem* p = item->parent; p; p = p->parent)
        if (!(p->state & ControlPanelItem::kExpanded))
            return 0;
    return 1;
}

// The search runs from the given item to the end of the tree, not just through its branch, and
// passes over the children of collapsed items.
ControlPanelItem* ControlPanelXml::FindItem(const char* name, ControlPanelItem* from) {
    if (!name)
        return nullptr;
    for (ControlPanelItem* i = from ? from : root_; i; i = NextItem(i, 0))
        if (std::strcmp(i->name, name) == 0)
            return i;
    return nullptr;
}

ControlPanelItem* ControlPanelXml::FindExpandedChild(ControlPanelItem* item) {
    if (!item)
        return nullptr;
    for (ControlPanelItem* c = item->firstChild; c; c = c->nextSibling)
        if ((c->style & ControlPanelItem::kCanExpand) && (c->state & ControlPanelItem::kExpanded))
            return c;
    return nullptr;
}

ControlPanelItem* ControlPanelXml::FindLongestText() {
    ControlPanelItem* best = nullptr;
    std::size_t longest = 0;
    for (ControlPanelItem* i = root_; i; i = NextItem(i, 0)) {
        std::size_t n = std::strlen(i->text);
        // The first item is taken even if its text is empty, and a tie keeps the earlier item:
        // lengths 0, 5, 5 give the second.
        if (!best || n > longest) {
            best = i;
            longest = n;
        }
    }
    return best;
}

void ControlPanelXml::FreeItem(ControlPanelItem* item) {
    if (!item)
        return;
    // Each call unlinks the child it frees and so moves firstChild on to the next sibling, which
    // is what ends this loop.
    while (item->firstChild)
        FreeItem(item->firstChild);
    if (item->prevSibling)
        item->prevSibling->nextSibling = item->nextSibling;
    else if (item->parent)
        item->parent->firstChild = item->nextSibling;
    if (item->nextSibling)
        item->nextSibling->prevSibling = item->prevSibling;
    // Keeps root_ from pointing at freed memory, so a second FreeTree does nothing.
    if (item == root_)
        root_ = nullptr;
    delete item->data;
    delete item;
}

void ControlPanelXml::FreeTree() { FreeItem(root_); }
