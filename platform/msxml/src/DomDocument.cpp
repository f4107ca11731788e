/*
 * Gives read access to XML as a DOM over a pugixml tree. A load parses into a tree held by shared
 * pointer; queries on the document then hand out nodes, lists and attribute maps, which lead on to
 * further nodes. Each handle that points into a tree also holds a reference to it, because pugixml
 * nodes are bare pointers. Missing results come back as invalid nodes, empty strings or empty
 * lists, so calls can be chained.
 */
#include "msxml/DomDocument.h"

#include "win32.h"

#include <pugixml.hpp>

#include <cstring>
#include <vector>

namespace msxml {

struct DOMNode::Impl {
    std::shared_ptr<pugi::xml_document> doc;
    // For an attribute this is the element that owns it, so attribute must be tested first
    // wherever the two are told apart.
    pugi::xml_node node;
    pugi::xml_attribute attribute;
};

struct DOMNodeList::Impl {
    std::shared_ptr<pugi::xml_document> doc;
    std::vector<pugi::xml_node> nodes;
};

struct DOMNamedNodeMap::Impl {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node element;
};

namespace {

// Control files are small; anything larger is refused rather than read whole.
constexpr DWORD kMaxFileBytes = 16u << 20;
// Comments are nodes of the tree, as readers of the document expect.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments;

DOMNode makeNode(const std::shared_ptr<pugi::xml_document>& doc, pugi::xml_node node, pugi::xml_attribute attr);

// Goes depth first, so text before, inside and after a child element joins in reading order:
// "hello ", "big" and " world" give "hello big world". Comments add nothing.
void collectText(pugi::xml_node n, std::string& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            collectText(c, out);
    }
}

// Adds an element before its descendants, which gives document order. The search goes on below a
// match, so nested elements of the same name are found too; n itself is not tested.
void collectElements(pugi::xml_node n, const char* tag, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (std::strcmp(tag, "*") == 0 || std::strcmp(c.name(), tag) == 0)
            out.push_back(c);
        collectElements(c, tag, out);
    }
}

}  // namespace

// The node holds an Impl; these helpers reach it from the other classes.
struct NodeAccess {
    static DOMNode make(const std::shared_ptr<pugi::xml_document>& doc, pugi::xml_node node,
                        pugi::xml_attribute attr) {
        DOMNode n;
        n.impl_ = std::make_shared<DOMNode::Impl>(DOMNode::Impl{doc, node, attr});
        return n;
    }
};

namespace {
DOMNode makeNode(const std::shared_ptr<pugi::xml_document>& doc, pugi::xml_node node, pugi::xml_attribute attr) {
    return NodeAccess::make(doc, node, attr);
}
}  // namespace

DOMNode::DOMNode() = default;

// A default-made node has no Impl. The other methods test this, directly or through nodeType,
// before they touch impl_.
bool DOMNode::valid() const { return impl_ && (impl_->attribute || impl_->node); }

NodeType DOMNode::nodeType() const {
    if (!valid())
        return NodeType::None;
    if (impl_->attribute)
        return NodeType::Attribute;
    switch (impl_->node.type()) {
    case pugi::node_element: return NodeType::Element;
    case pugi::node_pcdata: return NodeType::Text;
    case pugi::node_cdata: return NodeType::CData;
    case pugi::node_comment: return NodeType::Comment;
    case pugi::node_pi: return NodeType::ProcessingInstruction;
    case pugi::node_declaration: return NodeType::Declaration;
    case pugi::node_document: return NodeType::Document;
    default: return NodeType::None;
    }
}

std::string DOMNode::nodeName() const {
    switch (nodeType()) {
    case NodeType::Attribute: return impl_->attribute.name();
    case NodeType::Element:
    case NodeType::ProcessingInstruction:
    case NodeType::Declaration: return impl_->node.name();
    case NodeType::Text: return "#text";
    case NodeType::CData: return "#cdata-section";
    case NodeType::Comment: return "#comment";
    case NodeType::Document: return "#document";
    default: return std::string();
    }
}

std::string DOMNode::nodeValue() const {
    switch (nodeType()) {
    case NodeType::Attribute: return impl_->attribute.value();
    case NodeType::Text:
    case NodeType::CData:
    case NodeType::Comment:
    case NodeType::ProcessingInstruction: return impl_->node.value();
    default: return std::string();
    }
}

// Elements and the document give the text of their whole subtree; other kinds fall back to their
// own value, and an invalid node to an empty string.
std::string DOMNode::text() const {
    switch (nodeType()) {
    case NodeType::Element:
    case NodeType::Document: {
        std::string out;
        collectText(impl_->node, out);
        return out;
    }
    default: return nodeValue();
    }
}

DOMNodeList DOMNode::childNodes() const {
    DOMNodeList list;
    list.impl_ = std::make_shared<DOMNodeList::Impl>();
    // Without the attribute test, an attribute would list the children of its owning element.
    if (valid() && !impl_->attribute) {
        list.impl_->doc = impl_->doc;
        for (pugi::xml_node c = impl_->node.first_child(); c; c = c.next_sibling())
            list.impl_->nodes.push_back(c);
    }
    return list;
}

DOMNamedNodeMap DOMNode::attributes() const {
    DOMNamedNodeMap map;
    // Other kinds leave the map without an Impl, hence invalid; an element with no attributes gets
    // a valid map of length 0.
    if (nodeType() == NodeType::Element)
        map.impl_ = std::make_shared<DOMNamedNodeMap::Impl>(DOMNamedNodeMap::Impl{impl_->doc, impl_->node});
    return map;
}

long DOMNodeList::length() const { return impl_ ? static_cast<long>(impl_->nodes.size()) : 0; }

DOMNode DOMNodeList::item(long index) const {
    // Checked while still signed, since -1 cast to size_t would become a huge index.
    if (!impl_ || index < 0 || index >= length())
        return DOMNode();
    return makeNode(impl_->doc, impl_->nodes[static_cast<std::size_t>(index)], pugi::xml_attribute());
}

bool DOMNamedNodeMap::valid() const { return impl_ != nullptr; }

long DOMNamedNodeMap::length() const {
    if (!impl_)
        return 0;
    long n = 0;
    for (pugi::xml_attribute a = impl_->element.first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

DOMNode DOMNamedNodeMap::getNamedItem(const char* name) const {
    if (!impl_ || !name)
        return DOMNode();
    pugi::xml_attribute a = impl_->element.attribute(name);
    if (!a)
        return DOMNode();
    return makeNode(impl_->doc, impl_->element, a);
}

// doc_ is set from construction on, and loads only swap in another tree, so queries dereference it
// without a null test.
DOMDocument::DOMDocument() : doc_(std::make_shared<pugi::xml_document>()) {}

DOMDocument::~DOMDocument() = default;

bool DOMDocument::load(const char* path) {
    // A fresh document each time: nodes handed out earlier keep the old one.
    doc_ = std::make_shared<pugi::xml_document>();
    // The swap above comes before the checks, so a failed load leaves an empty document, not the
    // previous content.
    if (!path)
        return false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // For a file of 4 GiB plus 10 bytes GetFileSize returns 10 and sets high to 1, so the low word
    // alone would pass the limit.
    if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        return false;
    }
    std::vector<char> bytes(size);
    DWORD read = 0;
    BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr);
    CloseHandle(file);
    if (!ok || read != size)
        return false;
    pugi::xml_parse_result r = doc_->load_buffer(bytes.data(), bytes.size(), kParseOptions);
    if (!r) {
        // pugixml keeps what it parsed up to the error; the reset drops that partial tree so
        // queries find nothing.
        doc_->reset();
        return false;
    }
    return true;
}

bool DOMDocument::loadXML(const char* text) {
    doc_ = std::make_shared<pugi::xml_document>();
    if (!text || !doc_->load_string(text, kParseOptions)) {
        doc_->reset();
        return false;
    }
    return true;
}

DOMNodeList DOMDocument::getElementsByTagName(const char* tagName) const {
    DOMNodeList list;
    list.impl_ = std::make_shared<DOMNodeList::Impl>();
    list.impl_->doc = doc_;
    // Starts at the document node, so the root element can match too. A null name gives an empty
    // list.
    if (tagName)
        collectElements(*doc_, tagName, list.impl_->nodes);
    return list;
}

DOMNode DOMDocument::documentElement() const {
    pugi::xml_node e = doc_->document_element();
    return e ? makeNode(doc_, e, pugi::xml_attribute()) : DOMNode();
}

std::unique_ptr<DOMDocument> CreateDOMDocument(const char* progId) {
    if (!progId || std::strcmp(progId, "MSXML.DOMDocument") != 0)
        return nullptr;
    return std::make_unique<DOMDocument>();
}

}  // namespace msxml
