/*
 * Finds the display name that an XML catalog stores for a path. FindCatalogName goes through the
 * Theme elements in document order and stops at the first that has both a matching Path and a
 * Name. Case is ignored, and blanks are trimmed from the catalog's text but not from the caller's
 * path.
 */
#include "support/Catalog.h"

#include "msxml/DomDocument.h"
#include "win32.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

}  // namespace

// The name buffer must hold MAX_PATH bytes. It is emptied first, so it holds an empty string after
// a return of 0.
int FindCatalogName(const char* catalogPath, const char* path, char* name) {
    if (name)
        *name = '\0';
    if (!catalogPath || !path || !name)
        return 0;
    std::unique_ptr<msxml::DOMDocument> xml = msxml::CreateDOMDocument("MSXML.DOMDocument");
    if (!xml || !xml->load(catalogPath))
        return 0;
    const msxml::DOMNodeList themes = xml->getElementsByTagName("Theme");
    for (long i = 0; i < themes.length(); ++i) {
        const msxml::DOMNodeList children = themes.item(i).childNodes();
        bool matches = false, named = false;
        std::string display;
        for (long c = 0; c < children.length(); ++c) {
            const msxml::DOMNode child = children.item(c);
            if (!child)
                return 0;
            const std::string tag = child.nodeName();
            if (lstrcmpiA(tag.c_str(), "Path") == 0) {
                matches = lstrcmpiA(trimmed(child.text()).c_str(), path) == 0;
                // A wrong Path rules the entry out, so its remaining children need no reading.
                if (!matches)
                    break;
            } else if (lstrcmpiA(tag.c_str(), "Name") == 0 && !named) {
                display = trimmed(child.text());
                named = true;
            }
        }
        // An entry is matched by its Path, whichever child comes first.
        if (matches && named) {
            std::snprintf(name, MAX_PATH, "%s", display.c_str());
            return 1;
        }
    }
    return 0;
}
