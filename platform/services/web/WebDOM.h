#pragma once
// The document tree a page's scripts see and change: the page's markup parsed by the same
// HTML5 parser the layout engine uses (gumbo), so the elements are those the page shows.
//
// Nodes are elements, texts and comments, each with an id unique in its tree for the tree's
// life (a removed node's id answers nullptr from then on, never another node). Every change
// (a text set, an attribute set or removed) counts up version(); the web view lays the page out
// again from html() when it moved.
//
// html(marked) writes the tree back as markup the parser reads into the same tree (the HTML
// serialisation: void elements without end tags, raw text in script and style, the rest
// escaped); marked, each element carries its node id in the attribute kWebNodeAttribute, so
// that what the layout engine hits can be told to the scripts.
//
// What scripts add is bounded: the tree counts its bytes (names, texts, attribute names and
// values, and a fixed cost for each node and attribute), and a change that would take it more
// than the budget past the tree as parsed is refused (the setters answer false and change
// nothing). Replacing or removing gives back what the old content counted, so a page that
// rewrites one attribute for ever is never refused.
//
// Selectors (select): lists of compound selectors of type ("*" too), #id, .class and
// [attribute], [attribute=value] (also ~=, |=, ^=, $=, *=) joined by descendant (space) and
// child (">") combinators. Anything else (pseudo-classes, sibling combinators) is not read:
// nullopt, which the bindings raise as a SyntaxError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

inline constexpr const char* kWebNodeAttribute = "data-kelo-node";
// What a page's scripts may add to its tree. The view keeps the tree once more as the markup it
// lays out, and writes a new copy beside the old one, so a full tree costs about four times this,
// beside the script heap's cap.
inline constexpr std::size_t kWebPageTreeBudget = 16u << 20;

// Runs of HTML white space as one space, none at the ends (texts as a reader sees them).
std::string collapseWebWhiteSpace(std::string_view text);

struct WebNode {
    enum class Kind { Element, Text, Comment };
    Kind kind = Kind::Element;
    std::uint32_t id = 0;
    std::string name;  // an element's tag name, lower case
    std::string data;  // a text's or comment's characters
    std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case, in order
    WebNode* parent = nullptr;
    std::vector<std::unique_ptr<WebNode>> children;

    bool isElement() const { return kind == Kind::Element; }
    // nullptr when the element has no such attribute (names are matched without case).
    const std::string* attribute(std::string_view attributeName) const;
};

class WebDOM {
public:
    explicit WebDOM(std::string_view html, std::size_t budget = kWebPageTreeBudget);
    ~WebDOM();
    WebDOM(const WebDOM&) = delete;
    WebDOM& operator=(const WebDOM&) = delete;

    // The <html> element, and <head> and <body> (nullptr when the page has none).
    WebNode* documentElement() const { return documentElement_; }
    WebNode* body() const;
    WebNode* node(std::uint32_t id) const;
    std::uint64_t version() const { return version_; }
    // The bytes the tree counts now, and the most it may count.
    std::size_t bytes() const { return bytes_; }
    std::size_t byteLimit() const { return limit_; }

    // The first element with this id, in tree order.
    WebNode* elementById(std::string_view id) const;
    // The elements under `scope` (the whole document for nullptr) with this tag name ("*":
    // all), in tree order.
    std::vector<WebNode*> elementsByTagName(const WebNode* scope, std::string_view tagName) const;
    std::optional<std::vector<WebNode*>> select(const WebNode* scope, std::string_view selector, bool firstOnly) const;

    // The first <title>'s text, white space collapsed.
    std::string title() const;
    // The first <title> holds this text; without one, a new <title> ends the <head> (none
    // without a head, as in a browser).
    void setTitle(std::string_view text);
    // Every text under the node, as it is.
    static std::string textContent(const WebNode& node);
    // The text a reader sees: scripts, styles and templates left out, white space collapsed.
    static std::string innerText(const WebNode& node);
    // The element's children become one text (none for an empty one). False: over the budget.
    bool setText(WebNode& element, std::string_view text);
    bool setAttribute(WebNode& element, std::string_view attributeName, std::string_view value);
    void removeAttribute(WebNode& element, std::string_view attributeName);
    // A property of the element's own style attribute ("" when it sets none); setting "" removes it.
    static std::string styleProperty(const WebNode& element, std::string_view property);
    bool setStyleProperty(WebNode& element, std::string_view property, std::string_view value);

    std::string html(bool marked) const;

private:
    WebNode* adopt(std::unique_ptr<WebNode> node, WebNode* parent);
    // Takes the node and everything under it out of the index and the count.
    void forget(WebNode& node);
    // Whether the tree may count `adding` more bytes once `freeing` are given back.
    bool admits(std::size_t adding, std::size_t freeing) const;

    std::string doctype_;  // the name of <!DOCTYPE name>, when the page has one
    std::unique_ptr<WebNode> document_;  // holds the top-level nodes
    WebNode* documentElement_ = nullptr;
    std::unordered_map<std::uint32_t, WebNode*> nodes_;
    std::uint32_t nextId_ = 1;
    std::uint64_t version_ = 0;
    std::size_t bytes_ = 0;
    std::size_t limit_ = 0;
};

}  // namespace platform
