/*
 * Parses a page with Gumbo into a tree of WebNode objects, then answers queries on it, edits it
 * and writes it back as markup. The constructor copies what it needs and releases the parser's
 * output, so later calls work on the copied tree alone. Nodes enter through adopt, which numbers,
 * indexes and charges them, and leave through forget, which undoes the index entry and the charge.
 * Edits that may grow the tree ask admits first and leave it as it was when refused; successful
 * ones raise version_. Selector queries pass through DomSelectorParser and then one DomMatcher for
 * each comma-separated selector.
 */
#include "platform/services/web/WebDOM.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace platform {

namespace {

// Folds ASCII letters only, whatever the locale. The bytes of a multi-byte UTF-8 character pass
// through unchanged, so lowering a name cannot corrupt it.
char domLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string domLowerText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), domLower);
    return out;
}

// Compares without building lowered copies, because WebNode::attribute calls it for each stored
// name it passes on a lookup.
bool domSameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (domLower(a[i]) != domLower(b[i])) return false;
    }
    return true;
}

bool domIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text made only of white space gives an empty string: begin reaches end and the second loop has
// nothing left to do.
std::string domTrim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && domIsSpace(text[begin])) ++begin;
    while (end > begin && domIsSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// The tag name of a parsed element: the parser's own name, or the name as written.
std::string domTagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    // The piece is a copy, so narrowing it from the whole tag text to the name alone leaves the
    // parser's element untouched. Elements the parser inserted itself have no original text, hence
    // the null checks below.
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return domLowerText(std::string_view(piece.data ? piece.data : "", piece.data ? piece.length : 0));
}

// Names must already be lower case. For these elements html() writes a start tag only: no children
// and no end tag.
bool domIsVoid(std::string_view name) {
    static const char* const kVoid[] = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
                                        "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* v) { return name == v; });
}

// Text directly inside these elements is written by html() without escaping, because a parser does
// not decode character references there: an escaped "a &amp;&amp; b" in a script would come back
// changed.
bool domIsRawText(std::string_view name) {
    static const char* const kRaw[] = {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"};
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* v) { return name == v; });
}

// Text mode escapes angle brackets and leaves quotes alone; attribute mode does the reverse, which
// suffices because html() always puts values in double quotes. For example a<"b" becomes a&lt;"b"
// as text and a<&quot;b&quot; as an attribute value.
void domEscape(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;";
            // The no-break space is two bytes in UTF-8, C2 A0. Skipping the second keeps a stray
            // A0 byte from following the entity.
            ++i;
        } else if (attribute && c == '"') {
            out += "&quot;";
        } else if (!attribute && c == '<') {
            out += "&lt;";
        } else if (!attribute && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// ---- Selectors ----

struct DomAttributeTest {
    std::string name;
    char op = 0;  // 0: present; '=', '~', '|', '^', '$', '*'
    std::string value;
};

// One step of a selector without combinators, such as a.nav[href]. Every condition has to hold; an
// empty list asks for nothing.
struct DomCompound {
    std::string tag;  // "" or "*": any
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<DomAttributeTest> attributes;
};

// Parts stand in written order, and combinators[i] joins parts[i] to parts[i + 1], so there is one
// combinator fewer than parts. "ul > li.on a" gives the parts ul, li.on and a with the combinators
// '>' and ' '.
struct DomComplex {
    std::vector<DomCompound> parts;
    std::vector<char> combinators;  // between parts: ' ' or '>'
};

bool domNameChar(char c) {
    // Bytes from 0x80 up count as name characters, so UTF-8 names are read whole. The cast matters
    // where char is signed, since such bytes would otherwise compare as negative.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// More parts than any page writes: a longer selector is not read (each part costs a walk).
constexpr std::size_t kDomMaximumSelectorParts = 32;

// A one-pass reader: at_ only moves forward, and each method leaves it just past what it accepted.
// Any syntax it does not know rejects the whole text rather than dropping one selector from the
// list.
class DomSelectorParser {
public:
    explicit DomSelectorParser(std::string_view text) : text_(text) {}

    // Gives nullopt for empty text, a trailing comma or a trailing '>', since a compound must
    // follow in each case. A returned list is never empty and neither is the parts list of any
    // entry, which DomMatcher::matches relies on.
    std::optional<std::vector<DomComplex>> parse() {
        std::vector<DomComplex> list;
        for (;;) {
            skipSpace();
            DomComplex complex;
            if (!compound(complex)) return std::nullopt;
            for (;;) {
                // White space may be a descendant combinator or mere padding, and only the next
                // character tells. In "a > b" and "a , b" the spaces are padding; in "a b" they
                // are the combinator.
                const bool spaced = skipSpace();
                if (at_ >= text_.size() || text_[at_] == ',') break;
                char combinator = ' ';
                if (text_[at_] == '>') {
                    combinator = '>';
                    ++at_;
                    skipSpace();
                } else if (!spaced) {
                    // Something other than a comma or '>' directly follows the compound, as the
                    // colon in "a:hover" does, so the selector is not one this reader handles.
                    return std::nullopt;
                }
                complex.combinators.push_back(combinator);
                // The limit is tested after each added part, so an accepted selector has at most
                // 32 parts and its indexes stay within 0 to 31. DomMatcher packs that index into
                // eight bits.
                if (!compound(complex) || complex.parts.size() > kDomMaximumSelectorParts) return std::nullopt;
            }
            list.push_back(std::move(complex));
            if (list.size() > kDomMaximumSelectorParts) return std::nullopt;
            if (at_ >= text_.size()) return list;
            ++at_;  // ','
        }
    }

private:
    bool skipSpace() {
        const std::size_t start = at_;
        while (at_ < text_.size() && domIsSpace(text_[at_])) ++at_;
        return at_ > start;
    }
    std::string name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && domNameChar(text_[at_])) ++at_;
        return std::string(text_.substr(start, at_ - start));
    }
    // Reads an optional tag or '*', then any run of #id, .class and [attribute] tests. It fails if
    // nothing was read at all, and adds the part to the selector only once it is complete.
    bool compound(DomComplex& complex) {
        DomCompound part;
        bool any = false;
        if (at_ < text_.size() && text_[at_] == '*') {
            part.tag = "*";
            ++at_;
            any = true;
        } else if (at_ < text_.size() && domNameChar(text_[at_])) {
            // Tags are lowered to agree with the names stored in the tree, while ids and classes
            // keep their case and are compared exactly.
            part.tag = domLowerText(name());
            any = true;
        }
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '#' || c == '.') {
                ++at_;
                std::string value = name();
                if (value.empty()) return false;
                (c == '#' ? part.ids : part.classes).push_back(std::move(value));
            } else if (c == '[') {
                ++at_;
                if (!attributeTest(part)) return false;
            } else {
                break;
            }
            any = true;
        }
        if (!any) return false;
        complex.parts.push_back(std::move(part));
        return true;
    }
    // Expects at_ just past the '[' and leaves it just past the ']'. A test without an operator
    // keeps op at 0, which asks only that the attribute be present.
    bool attributeTest(DomCompound& part) {
        DomAttributeTest test;
        skipSpace();
        test.name = domLowerText(name());
        if (test.name.empty()) return false;
        skipSpace();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            part.attributes.push_back(std::move(test));
            return true;
        }
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '=') {
            test.op = '=';
            ++at_;
        } else if ((c == '~' || c == '|' || c == '^' || c == '$' || c == '*') && at_ + 1 < text_.size() && text_[at_ + 1] == '=') {
            test.op = c;
            at_ += 2;
        } else {
            return false;
        }
        skipSpace();
        if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\'')) {
            const char quote = text_[at_++];
            // Searching for the matching quote lets a quoted value hold brackets, spaces or the
            // other kind of quote, as in [title="a]b"]. A quoted value may be empty; an unquoted
            // one may not.
            const std::size_t end = text_.find(quote, at_);
            if (end == std::string_view::npos) return false;
            test.value = std::string(text_.substr(at_, end - at_));
            at_ = end + 1;
        } else {
            test.value = name();
            if (test.value.empty()) return false;
        }
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != ']') return false;
        ++at_;
        part.attributes.push_back(std::move(test));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Compares whole words, so "main" is found in "nav main" but "mai" is not.
bool domHasToken(std::string_view list, std::string_view token) {
    std::size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && domIsSpace(list[at])) ++at;
        const std::size_t start = at;
        while (at < list.size() && !domIsSpace(list[at])) ++at;
        if (at > start && list.substr(start, at - start) == token) return true;
    }
    return false;
}

bool domMatchesAttribute(const WebNode& element, const DomAttributeTest& test) {
    const std::string* value = element.attribute(test.name);
    if (!value) return false;
    const std::string& v = *value;
    const std::string& want = test.value;
    switch (test.op) {
        case 0: return true;
        case '=': return v == want;
        // The empty-value checks on this and the three substring operators make an empty value
        // match nothing. Without them "^=", "$=" and "*=" would accept every element that has the
        // attribute.
        case '~': return !want.empty() && domHasToken(v, want);
        // Matches the value itself or the value followed by a hyphen: with "en" wanted, "en" and
        // "en-US" match but "english" does not. The rfind from position 0 tests the prefix only.
        case '|': return v == want || v.rfind(want + "-", 0) == 0;
        case '^': return !want.empty() && v.rfind(want, 0) == 0;
        // The size test must come before the subtraction, which would otherwise wrap for a value
        // shorter than the wanted ending and make compare throw.
        case '$': return !want.empty() && v.size() >= want.size() && v.compare(v.size() - want.size(), want.size(), want) == 0;
        case '*': return !want.empty() && v.find(want) != std::string::npos;
    }
    return false;
}

bool domMatchesCompound(const WebNode& element, const DomCompound& part) {
    if (!part.tag.empty() && part.tag != "*" && part.tag != element.name) return false;
    for (const auto& id : part.ids) {
        const std::string* value = element.attribute("id");
        if (!value || *value != id) return false;
    }
    // The class attribute is looked up once for all wanted classes, and not at all when the part
    // names none. A missing attribute then fails the first class tested.
    const std::string* classes = part.classes.empty() ? nullptr : element.attribute("class");
    for (const auto& name : part.classes) {
        if (!classes || !domHasToken(*classes, name)) return false;
    }
    for (const auto& test : part.attributes) {
        if (!domMatchesAttribute(element, test)) return false;
    }
    return true;
}

// The next step upwards for a match. A missing parent, one that is not an element or one whose id
// is 0 ends the climb, so the document node is not matched as an element.
const WebNode* domParentElement(const WebNode* node) {
    const WebNode* parent = node ? node->parent : nullptr;
    return parent && parent->isElement() && parent->id != 0 ? parent : nullptr;
}

// Whether an element matches a complex selector from one of its parts leftwards. The answer
// for an (element, part) pair does not depend on where the match started, so failures are kept
// for the whole query: a selector of many descendant parts over a deep page stays linear.
class DomMatcher {
public:
    // Keeps a reference, so the parsed selector must outlive the matcher. Remembered failures hold
    // only while the tree stays unchanged, which is why select builds new matchers for each query.
    explicit DomMatcher(const DomComplex& complex) : complex_(complex) {}

    // Starts at the last part, the one describing the element itself, and works back through its
    // ancestors.
    bool matches(const WebNode& element) { return from(element, complex_.parts.size() - 1); }

private:
    bool from(const WebNode& element, std::size_t index) {
        if (!domMatchesCompound(element, complex_.parts[index])) return false;
        if (index == 0) return true;
        // The id takes the upper bits and the part index the low eight, so each pair has its own
        // key: element 5 at index 2 gives 5 * 256 + 2 = 1282.
        const std::uint64_t key = (static_cast<std::uint64_t>(element.id) << 8) | index;
        if (failed_.count(key)) return false;
        bool found = false;
        if (complex_.combinators[index - 1] == '>') {
            const WebNode* parent = domParentElement(&element);
            found = parent && from(*parent, index - 1);
        } else {
            // A descendant combinator tries every ancestor, not just the nearest that fits. For
            // "div > p a" the closest p may have another parent while a p further up sits in a
            // div.
            for (const WebNode* up = domParentElement(&element); up && !found; up = domParentElement(up)) found = from(*up, index - 1);
        }
        if (!found) failed_.insert(key);
        return found;
    }

    const DomComplex& complex_;
    std::unordered_set<std::uint64_t> failed_;
};

// Visits the elements below the node in document order, each before its own children; the node
// itself is not visited. A false from visit ends the whole walk, and that false is passed up
// through every level.
template <class Visit>
bool domWalkElements(const WebNode& node, const Visit& visit) {
    for (const auto& child : node.children) {
        if (!child->isElement()) continue;
        if (!visit(*child)) return false;
        if (!domWalkElements(*child, visit)) return false;
    }
    return true;
}

// Appends text in document order and passes over comments. The rendered filter applies to
// descendants only, so asking for the text of a script element itself still returns its content.
void domCollectText(const WebNode& node, std::string& out, bool rendered) {
    for (const auto& child : node.children) {
        if (child->kind == WebNode::Kind::Text) {
            out += child->data;
        } else if (child->isElement()) {
            if (rendered && (child->name == "script" || child->name == "style" || child->name == "template" ||
                             child->name == "noscript" || child->name == "head")) {
                continue;
            }
            domCollectText(*child, out, rendered);
        }
    }
}

// The declarations of a style attribute, split where the CSS syntax splits them (not inside
// quotes or parentheses).
std::vector<std::string> domDeclarations(std::string_view style) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    int depth = 0;
    // Quotes are tested first, so parentheses and semicolons within them are plain characters.
    // "background: url(a;b); color: red" therefore splits into two declarations, not three.
    for (char c : style) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ';' && depth == 0) {
            if (!domTrim(current).empty()) out.push_back(domTrim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!domTrim(current).empty()) out.push_back(domTrim(current));
    return out;
}

// A declaration without a colon has no name and gives an empty string.
std::string domDeclarationName(const std::string& declaration) {
    const std::size_t colon = declaration.find(':');
    return colon == std::string::npos ? std::string() : domLowerText(domTrim(std::string_view(declaration).substr(0, colon)));
}

// ---- What the tree counts ----

// Beside its characters, what a node takes: the node itself and its entry in the index.
constexpr std::size_t kDomNodeCost = sizeof(WebNode) + 4 * sizeof(void*);
constexpr std::size_t kDomAttributeCost = sizeof(std::pair<std::string, std::string>);

std::size_t domAttributeBytes(std::string_view name, std::string_view value) { return kDomAttributeCost + name.size() + value.size(); }

// The node alone, without its children.
std::size_t domNodeBytes(const WebNode& node) {
    std::size_t bytes = kDomNodeCost + node.name.size() + node.data.size();
    for (const auto& [name, value] : node.attributes) bytes += domAttributeBytes(name, value);
    return bytes;
}

// The same sum forget will subtract for this subtree, computed beforehand so that setText can
// weigh a replacement before touching anything.
std::size_t domSubtreeBytes(const WebNode& node) {
    std::size_t bytes = domNodeBytes(node);
    for (const auto& child : node.children) bytes += domSubtreeBytes(*child);
    return bytes;
}

}  // namespace

// A run of white space is held back until another character follows, which drops it at both ends:
// "  a \n b " becomes "a b".
std::string collapseWebWhiteSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (domIsSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Ignores ASCII case and returns the first match. The pointer refers into the element's own
// attribute list, so it must not be used after that list changes.
const std::string* WebNode::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (domSameName(key, attributeName)) return &value;
    }
    return nullptr;
}

// ---- Building ----

WebDOM::WebDOM(std::string_view html, std::size_t budget) : document_(std::make_unique<WebNode>()) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    const GumboDocument& document = output->document->v.document;
    if (document.has_doctype) doctype_ = document.name ? document.name : "html";
    // Iterative: a page's nesting is bounded before it gets here, but a loop costs nothing.
    std::vector<std::pair<const GumboNode*, WebNode*>> work;
    // Pushed in reverse so that the stack yields the first child first. Each subtree is finished
    // before its next sibling starts, so children are appended, and ids given out, in document
    // order.
    for (unsigned i = document.children.length; i-- > 0;) {
        work.emplace_back(static_cast<const GumboNode*>(document.children.data[i]), document_.get());
    }
    while (!work.empty()) {
        auto [source, parent] = work.back();
        work.pop_back();
        auto node = std::make_unique<WebNode>();
        const GumboVector* children = nullptr;
        switch (source->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& element = source->v.element;
                node->kind = WebNode::Kind::Element;
                node->name = domTagName(element);
                for (unsigned a = 0; a < element.attributes.length; ++a) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[a]);
                    // Attributes are filled in before adopt is called, because adopt charges the
                    // node as it stands at that moment.
                    node->attributes.emplace_back(domLowerText(attribute->name), attribute->value);
                }
                children = &element.children;
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                node->kind = WebNode::Kind::Text;
                node->data = source->v.text.text;
                break;
            case GUMBO_NODE_COMMENT:
                node->kind = WebNode::Kind::Comment;
                node->data = source->v.text.text;
                break;
            default:
                continue;
        }
        WebNode* added = adopt(std::move(node), parent);
        // Only the first html element directly under the document becomes the document element.
        if (added->isElement() && added->name == "html" && parent == document_.get() && !documentElement_) {
            documentElement_ = added;
        }
        if (children) {
            for (unsigned i = children->length; i-- > 0;) work.emplace_back(static_cast<const GumboNode*>(children->data[i]), added);
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    // The budget is room for growth on top of the parsed page: a page of 1000 counted bytes with a
    // budget of 500 gets a limit of 1500. The inner min keeps a huge budget from wrapping the sum.
    limit_ = bytes_ + std::min(budget, SIZE_MAX - bytes_);
}

WebDOM::~WebDOM() = default;

// Takes ownership and appends the node as the parent's last child. Only the node itself is charged
// and indexed, so children have to be adopted one by one after it.
WebNode* WebDOM::adopt(std::unique_ptr<WebNode> node, WebNode* parent) {
    node->id = nextId_++;
    node->parent = parent;
    nodes_[node->id] = node.get();
    bytes_ += domNodeBytes(*node);
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

// Removes the whole subtree from the index and the count but destroys nothing. It has to run while
// the nodes are still alive, before their owner lets them go.
void WebDOM::forget(WebNode& node) {
    nodes_.erase(node.id);
    bytes_ -= domNodeBytes(node);
    for (auto& child : node.children) forget(*child);
}

// Weighs the net change. A change that does not grow the tree always passes, even above the limit.
// With 90 of 100 bytes used, adding 30 while freeing 20 just fits. The comparisons come before the
// subtractions so that the unsigned values cannot wrap.
bool WebDOM::admits(std::size_t adding, std::size_t freeing) const {
    if (adding <= freeing) return true;
    return bytes_ <= limit_ && adding - freeing <= limit_ - bytes_;
}

// Ids outlive pointers: once setText has dropped a node its id gives null here, whereas a kept
// pointer to it would dangle.
WebNode* WebDOM::node(std::uint32_t id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second;
}

// A frameset page has no body, so its frameset stands in. Null when there is no html element or it
// has neither child.
WebNode* WebDOM::body() const {
    if (!documentElement_) return nullptr;
    for (const auto& child : documentElement_->children) {
        if (child->isElement() && (child->name == "body" || child->name == "frameset")) return child.get();
    }
    return nullptr;
}

// ---- Queries ----

WebNode* WebDOM::elementById(std::string_view id) const {
    WebNode* found = nullptr;
    // Without this test an empty id would find an element carrying an empty id attribute.
    if (id.empty()) return nullptr;
    domWalkElements(*document_, [&](const WebNode& element) {
        const std::string* value = element.attribute("id");
        if (value && *value == id) {
            found = const_cast<WebNode*>(&element);
            return false;
        }
        return true;
    });
    return found;
}

// Searches below scope, or the whole document when scope is null; scope itself is not part of the
// result.
std::vector<WebNode*> WebDOM::elementsByTagName(const WebNode* scope, std::string_view tagName) const {
    std::vector<WebNode*> out;
    const std::string wanted = domLowerText(tagName);
    domWalkElements(scope ? *scope : *document_, [&](const WebNode& element) {
        if (wanted == "*" || element.name == wanted) out.push_back(const_cast<WebNode*>(&element));
        return true;
    });
    return out;
}

// Nullopt means the selector could not be read, while an empty list means nothing matched. Only
// elements below scope are returned, but matching climbs past scope, so ancestors outside it can
// satisfy the left-hand parts.
std::optional<std::vector<WebNode*>> WebDOM::select(const WebNode* scope, std::string_view selector, bool firstOnly) const {
    auto list = DomSelectorParser(selector).parse();
    if (!list) return std::nullopt;
    std::vector<DomMatcher> matchers;
    for (const auto& complex : *list) matchers.emplace_back(complex);
    std::vector<WebNode*> out;
    domWalkElements(scope ? *scope : *document_, [&](const WebNode& element) {
        for (auto& matcher : matchers) {
            if (matcher.matches(element)) {
                out.push_back(const_cast<WebNode*>(&element));
                // Leaving at the first selector that fits lists an element once even when several
                // match it, as p.a does for "p, .a". With firstOnly the false also ends the walk.
                return !firstOnly;
            }
        }
        return true;
    });
    return out;
}

std::string WebDOM::title() const {
    std::string title;
    domWalkElements(*document_, [&](const WebNode& element) {
        if (element.name != "title") return true;
        title = collapseWebWhiteSpace(textContent(element));
        return false;
    });
    return title;
}

void WebDOM::setTitle(std::string_view text) {
    WebNode* title = nullptr;
    domWalkElements(*document_, [&](const WebNode& element) {
        if (element.name != "title") return true;
        title = const_cast<WebNode*>(&element);
        return false;
    });
    if (!title) {
        WebNode* head = nullptr;
        // Without an html element the head is looked for directly under the document. If there is
        // none, the call changes nothing.
        for (const auto& child : documentElement_ ? documentElement_->children : document_->children) {
            if (child->isElement() && child->name == "head") head = child.get();
        }
        if (!head) return;
        auto element = std::make_unique<WebNode>();
        element->name = "title";
        title = adopt(std::move(element), head);
    }
    setText(*title, text);
}

std::string WebDOM::textContent(const WebNode& node) {
    if (!node.isElement()) return node.data;
    std::string out;
    domCollectText(node, out, false);
    return out;
}

std::string WebDOM::innerText(const WebNode& node) {
    if (!node.isElement()) return collapseWebWhiteSpace(node.data);
    std::string out;
    domCollectText(node, out, true);
    return collapseWebWhiteSpace(out);
}

// ---- Changes ----

bool WebDOM::setText(WebNode& element, std::string_view text) {
    // The old children count as freed space, so replacing a long text with a shorter one passes
    // even in a full tree.
    std::size_t freeing = 0;
    for (const auto& child : element.children) freeing += domSubtreeBytes(*child);
    if (!admits(text.empty() ? 0 : kDomNodeCost + text.size(), freeing)) return false;
    // The index and count are cleared first, because clear() destroys the nodes. Pointers to any
    // old descendant are invalid from here on.
    for (auto& child : element.children) forget(*child);
    element.children.clear();
    if (!text.empty()) {
        auto node = std::make_unique<WebNode>();
        node->kind = WebNode::Kind::Text;
        node->data = std::string(text);
        adopt(std::move(node), &element);
    }
    ++version_;
    return true;
}

bool WebDOM::setAttribute(WebNode& element, std::string_view attributeName, std::string_view value) {
    const std::string key = domLowerText(attributeName);
    for (auto& [name, current] : element.attributes) {
        // A plain comparison is enough: the constructor and this method both store names in lower
        // case.
        if (name == key) {
            if (!admits(value.size(), current.size())) return false;
            // The name and the entry are already counted, so only the difference in value length
            // is charged.
            bytes_ = bytes_ - current.size() + value.size();
            current = std::string(value);
            ++version_;
            return true;
        }
    }
    if (!admits(domAttributeBytes(key, value), 0)) return false;
    element.attributes.emplace_back(key, std::string(value));
    bytes_ += domAttributeBytes(key, value);
    ++version_;
    return true;
}

void WebDOM::removeAttribute(WebNode& element, std::string_view attributeName) {
    const std::string key = domLowerText(attributeName);
    const auto removed = std::erase_if(element.attributes, [&](const auto& entry) {
        if (entry.first != key) return false;
        // The bytes are released here because the entry is gone once erase_if returns. The version
        // is raised only if something was removed.
        bytes_ -= domAttributeBytes(entry.first, entry.second);
        return true;
    });
    if (removed > 0) ++version_;
}

std::string WebDOM::styleProperty(const WebNode& element, std::string_view property) {
    const std::string* style = element.attribute("style");
    if (!style) return {};
    const std::string wanted = domLowerText(property);
    std::string value;
    for (const auto& declaration : domDeclarations(*style)) {
        // Later declarations overwrite earlier ones, as in CSS: "color: red; color: blue" gives
        // blue.
        if (domDeclarationName(declaration) == wanted) value = domTrim(std::string_view(declaration).substr(declaration.find(':') + 1));
    }
    return value;
}

// Drops every declaration of the property, then appends the new one at the end; an empty value
// just removes it. Setting color to blue on "color: red; top: 0" gives "top: 0; color: blue;". If
// setAttribute refuses, the old style stays.
bool WebDOM::setStyleProperty(WebNode& element, std::string_view property, std::string_view value) {
    const std::string wanted = domLowerText(property);
    const std::string* style = element.attribute("style");
    std::string rewritten;
    for (const auto& declaration : style ? domDeclarations(*style) : std::vector<std::string>{}) {
        if (domDeclarationName(declaration) == wanted) continue;
        rewritten += (rewritten.empty() ? "" : " ") + declaration + ";";
    }
    const std::string given = domTrim(value);
    if (!given.empty()) rewritten += (rewritten.empty() ? "" : " ") + wanted + ": " + given + ";";
    return setAttribute(element, "style", rewritten);
}

// ---- Markup ----

std::string WebDOM::html(bool marked) const {
    std::string out;
    if (!doctype_.empty()) out += "<!DOCTYPE " + doctype_ + ">";
    // Iterative, with the end tags as work of their own.
    struct Step {
        const WebNode* node;
        bool close;
    };
    std::vector<Step> work;
    for (auto it = document_->children.rbegin(); it != document_->children.rend(); ++it) work.push_back({it->get(), false});
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        const WebNode& node = *step.node;
        if (step.close) {
            out += "</" + node.name + ">";
            continue;
        }
        switch (node.kind) {
            case WebNode::Kind::Comment:
                out += "<!--" + node.data + "-->";
                break;
            case WebNode::Kind::Text:
                if (node.parent && node.parent->isElement() && domIsRawText(node.parent->name)) {
                    out += node.data;
                } else {
                    domEscape(out, node.data, false);
                }
                break;
            case WebNode::Kind::Element: {
                out += "<" + node.name;
                for (const auto& [name, value] : node.attributes) {
                    // A name the parser would read otherwise (it took "a\"b" from broken markup) is left out.
                    if (name == kWebNodeAttribute || name.find_first_of("\"'<>/= \t\n\r\f") != std::string::npos) continue;
                    out += " " + name + "=\"";
                    domEscape(out, value, true);
                    out += "\"";
                }
                if (marked) out += std::string(" ") + kWebNodeAttribute + "=\"" + std::to_string(node.id) + "\"";
                out += ">";
                if (domIsVoid(node.name)) break;
                // The parser drops a newline right after these start tags: one more keeps it.
                if ((node.name == "pre" || node.name == "textarea" || node.name == "listing") && !node.children.empty() &&
                    node.children.front()->kind == WebNode::Kind::Text && node.children.front()->data.starts_with('\n')) {
                    out += "\n";
                }
                // The end tag goes on the stack before the children and so comes off after them.
                // For a p holding "a", the text is popped and written first, then the closing tag.
                work.push_back({&node, true});
                for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) work.push_back({it->get(), false});
                break;
            }
        }
    }
    return out;
}

}  // namespace platform
