// An XML document object: load a file, list elements by tag name, walk child
// nodes, read attributes and text. Created by ProgID ("MSXML.DOMDocument").
//
// Nodes and lists keep the parsed document alive, so they stay valid after
// the document object is gone. Whitespace-only text between elements is not
// kept. Paths are the system's (Windows) paths.
#pragma once

#include <memory>
#include <string>

namespace pugi {
class xml_document;
}

namespace msxml {

struct NodeAccess;

enum class NodeType { None, Element, Attribute, Text, CData, Comment, ProcessingInstruction, Declaration, Document };

class DOMNamedNodeMap;
class DOMNodeList;

class DOMNode {
public:
    DOMNode();
    bool valid() const;
    explicit operator bool() const { return valid(); }

    NodeType nodeType() const;
    // Element and attribute names; "#text", "#comment", "#cdata-section" for
    // the others; empty for an invalid node.
    std::string nodeName() const;
    // Attribute value or character data; empty for elements.
    std::string nodeValue() const;
    // All character data inside the node, in document order.
    std::string text() const;
    DOMNodeList childNodes() const;
    // The attributes of an element; an invalid map for other nodes.
    DOMNamedNodeMap attributes() const;

private:
    friend class DOMNodeList;
    friend class DOMNamedNodeMap;
    friend class DOMDocument;
    friend struct NodeAccess;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

class DOMNodeList {
public:
    long length() const;
    // Null node for an index out of range.
    DOMNode item(long index) const;

private:
    friend class DOMNode;
    friend class DOMDocument;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

class DOMNamedNodeMap {
public:
    bool valid() const;
    explicit operator bool() const { return valid(); }
    long length() const;
    // The attribute node of that name; an invalid node when absent.
    DOMNode getNamedItem(const char* name) const;

private:
    friend class DOMNode;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

class DOMDocument {
public:
    DOMDocument();
    ~DOMDocument();
    DOMDocument(const DOMDocument&) = delete;
    DOMDocument& operator=(const DOMDocument&) = delete;

    // Reads and parses the file; false (and an empty document) when it is
    // missing or not well-formed.
    bool load(const char* path);
    bool loadXML(const char* text);
    // Every element of that name ("*": every element), in document order.
    DOMNodeList getElementsByTagName(const char* tagName) const;
    DOMNode documentElement() const;

private:
    std::shared_ptr<pugi::xml_document> doc_;
};

// A new document for the ProgID "MSXML.DOMDocument"; null for other ProgIDs.
std::unique_ptr<DOMDocument> CreateDOMDocument(const char* progId);

}  // namespace msxml
