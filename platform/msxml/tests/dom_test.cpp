/*
 * Checks the DOM through its public calls: creation by name, search order, child and attribute
 * access, node lifetime and file loading. Most cases parse a short literal through one helper,
 * while the file case writes its own inputs to a sandbox directory.
 */
#include "msxml/DomDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace msxml;

// A failed parse is recorded but does not stop the test; the caller then gets an empty document.
std::unique_ptr<DOMDocument> parsed(const char* xml) {
    auto doc = CreateDOMDocument("MSXML.DOMDocument");
    EXPECT_TRUE(doc->loadXML(xml));
    return doc;
}

TEST(DomDocument, CreatedOnlyForItsProgId) {
    EXPECT_NE(CreateDOMDocument("MSXML.DOMDocument"), nullptr);
    EXPECT_EQ(CreateDOMDocument("Other.Document"), nullptr);
    EXPECT_EQ(CreateDOMDocument(nullptr), nullptr);
}

TEST(DomDocument, ElementsByTagInDocumentOrderAtAnyDepth) {
    auto doc = parsed("<r><a n='1'><a n='2'/></a><b/><a n='3'/></r>");
    DOMNodeList list = doc->getElementsByTagName("a");
    ASSERT_EQ(list.length(), 3);
    // The n values number the elements in document order, so the nested a (2) must come before the
    // later sibling (3).
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(list.item(i).attributes().getNamedItem("n").text(), std::to_string(i + 1));
    EXPECT_FALSE(list.item(3).valid());
    EXPECT_FALSE(list.item(-1).valid());
    EXPECT_EQ(doc->getElementsByTagName("*").length(), 5);
    EXPECT_EQ(doc->getElementsByTagName("A").length(), 0);  // names are case sensitive
}

TEST(DomDocument, ChildNodesAttributesAndText) {
    auto doc = parsed("<r x='1'>\n  <c>hello <i>big</i> world</c>\n  <!-- note -->\n  <d/>\n</r>");
    DOMNode r = doc->documentElement();
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.nodeName(), "r");
    DOMNodeList kids = r.childNodes();
    // Whitespace between elements is not kept; the comment is a node.
    ASSERT_EQ(kids.length(), 3);
    EXPECT_EQ(kids.item(0).nodeName(), "c");
    EXPECT_EQ(kids.item(0).text(), "hello big world");
    EXPECT_EQ(kids.item(1).nodeName(), "#comment");
    // A comment has no attribute map at all, while the empty element d has a valid one of length
    // 0.
    EXPECT_FALSE(kids.item(1).attributes().valid());
    EXPECT_TRUE(kids.item(2).attributes().valid());
    EXPECT_EQ(kids.item(2).attributes().length(), 0);
    DOMNamedNodeMap attrs = r.attributes();
    EXPECT_EQ(attrs.length(), 1);
    EXPECT_EQ(attrs.getNamedItem("x").nodeValue(), "1");
    EXPECT_FALSE(attrs.getNamedItem("y").valid());
}

TEST(DomDocument, NodesOutliveTheirDocument) {
    DOMNode kept;
    {
        auto doc = parsed("<r><c v='kept'/></r>");
        // The list is a temporary and doc ends with the block, so only the node's own reference
        // keeps the tree alive.
        kept = doc->getElementsByTagName("c").item(0);
    }
    EXPECT_EQ(kept.attributes().getNamedItem("v").text(), "kept");
}

TEST(DomDocument, LoadsFilesByTheirSystemPathAndRefusesBrokenOnes) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(std::getenv("LH_SANDBOX"));
    // Each stream is a temporary, closed at the end of its statement, so the data is on file
    // before load opens it.
    std::ofstream(dir / "good.xml") << "<?xml version='1.0'?><root><item/></root>";
    std::ofstream(dir / "bad.xml") << "<root><item></root>";
    auto doc = CreateDOMDocument("MSXML.DOMDocument");
    EXPECT_TRUE(doc->load(("Z:" + (dir / "good.xml").string()).c_str()));
    EXPECT_EQ(doc->getElementsByTagName("item").length(), 1);
    // The same document is reused after a good load, so the zero counts also show that the earlier
    // tree is gone.
    for (const char* leaf : {"bad.xml", "missing.xml"}) {
        SCOPED_TRACE(leaf);
        EXPECT_FALSE(doc->load(("Z:" + (dir / leaf).string()).c_str()));
        EXPECT_EQ(doc->getElementsByTagName("*").length(), 0);
        EXPECT_FALSE(doc->documentElement().valid());
    }
}

}  // namespace
