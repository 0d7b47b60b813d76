#pragma once
// An SVG picture read back with libxml2, which refuses a document that is not
// well-formed: its elements in document order with their attributes and text.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nodlux::testing {

// One element of a parsed picture, in document order.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string content; // all text inside it
    int parent = -1;     // index of the parent element; -1 for the root
};

struct ParsedSvg {
    bool wellFormed = false;
    std::string error;
    std::string rootNamespace;
    std::vector<Element> elements; // the root first

    // The attribute on the element or the nearest ancestor that has it.
    std::string inherited(int index, const std::string& name) const {
        for (int i = index; i >= 0; i = elements[static_cast<std::size_t>(i)].parent) {
            const auto& attributes = elements[static_cast<std::size_t>(i)].attributes;
            if (const auto found = attributes.find(name); found != attributes.end())
                return found->second;
        }
        return {};
    }
    std::vector<int> all(const std::string& name) const {
        std::vector<int> found;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].name == name) found.push_back(static_cast<int>(i));
        return found;
    }
    const Element& at(int index) const { return elements[static_cast<std::size_t>(index)]; }
};

inline std::string XmlText(xmlChar* text) {
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

inline void Collect(ParsedSvg& svg, xmlNode* node, int parent) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        Element element;
        element.name = reinterpret_cast<const char*>(node->name);
        for (xmlAttr* a = node->properties; a; a = a->next) {
            const std::string prefix =
                a->ns && a->ns->prefix
                    ? reinterpret_cast<const char*>(a->ns->prefix) + std::string(":")
                    : "";
            element.attributes[prefix + reinterpret_cast<const char*>(a->name)] =
                XmlText(xmlNodeListGetString(node->doc, a->children, 1));
        }
        element.content = XmlText(xmlNodeGetContent(node));
        element.parent = parent;
        svg.elements.push_back(element);
        Collect(svg, node->children, static_cast<int>(svg.elements.size()) - 1);
    }
}

// Parses with libxml2, which refuses a document that is not well-formed.
inline ParsedSvg ParseSvg(const std::string& text) {
    ParsedSvg svg;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "screen.svg", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        svg.error = error && error->message ? error->message : "not well-formed";
        return svg;
    }
    svg.wellFormed = true;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root && root->ns && root->ns->href)
        svg.rootNamespace = reinterpret_cast<const char*>(root->ns->href);
    Collect(svg, root, -1);
    return svg;
}

} // namespace nodlux::testing
