/*
 * Scans HTML text once and takes out the tags that would nest elements deeper than a bound,
 * leaving text and all other markup as written. To know the depth it builds no tree but keeps a
 * stack of open elements, changed by each tag much as an HTML5 parser would: implied ends,
 * formatting elements opened again, raw text. The main loop moves from one '<' to the next and
 * hands tags to the start and end handlers, which update the stack and report what to drop. The
 * output is assembled only from the first dropped tag on; a page within the bound yields nullopt.
 */
#include "platform/services/web/WebNesting.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// These helpers know ASCII only and do not depend on the locale, so no byte of a multi-byte UTF-8
// character is taken for a letter or white space.
bool nestingIsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool nestingIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char nestingLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The bits are combined, as one element can play several parts: td is a marker, a scope boundary
// and special, and its end tag is table scoped.
enum NestingFlag : unsigned {
    kVoid = 1u << 0,
    kRawText = 1u << 1,           // the tokenizer reads its text as text up to its end tag
    kFormatting = 1u << 2,
    kHeading = 1u << 3,
    kMarker = 1u << 4,            // its end closes the formatting elements opened inside for good
    kScopeBoundary = 1u << 5,     // a search "in scope" stops there (every kind of scope at once)
    kSpecial = 1u << 6,
    kClosesInside = 1u << 7,      // its end tag closes everything opened after it, when in scope
    kClosesParagraph = 1u << 8,   // its start tag ends an open p first
    kBreaksOutOfForeign = 1u << 9,
    kIntegrationPoint = 1u << 10, // HTML again inside svg or math
    kTableScoped = 1u << 11,      // its end tag looks no further than the table
    kTableBoundary = 1u << 12,    // where a search "in table scope" stops
};

// Expects the name in lower case, as readTag gives it. A name not in the table has no flags and is
// handled as an ordinary inline element. The table is built on the first call; its keys are views
// of string literals, which live as long as the program.
unsigned nestingFlags(std::string_view name) {
    static const std::unordered_map<std::string_view, unsigned> table = [] {
        std::unordered_map<std::string_view, unsigned> t;
        auto add = [&t](unsigned flag, std::initializer_list<std::string_view> names) {
            // A name's entry starts at zero and gathers a bit from each list that holds it.
            for (auto name : names) t[name] |= flag;
        };
        add(kVoid, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
                    "keygen", "link", "meta", "param", "source", "track", "wbr"});
        add(kRawText, {"script", "style", "textarea", "title", "xmp", "plaintext"});
        add(kFormatting, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
        add(kHeading, {"h1", "h2", "h3", "h4", "h5", "h6"});
        add(kMarker, {"applet", "caption", "marquee", "object", "td", "template", "th"});
        // One list serves all scopes, so ol and ul (list item scope) and button (button scope)
        // stop every search made with this flag. A search that stops early finds nothing and pops
        // nothing.
        add(kScopeBoundary, {"annotation-xml", "applet", "button", "caption", "desc", "foreignobject", "html", "marquee",
                             "mi", "mn", "mo", "ms", "mtext", "object", "ol", "table", "td", "template", "th", "title",
                             "ul"});
        add(kSpecial, {"address", "annotation-xml", "applet", "area", "article", "aside", "base", "basefont", "bgsound",
                       "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd", "desc",
                       "details", "dir", "div", "dl", "dt", "embed", "fieldset", "figcaption", "figure", "footer",
                       "foreignobject", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
                       "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link", "listing",
                       "main", "marquee", "menu", "meta", "mi", "mn", "mo", "ms", "mtext", "nav", "noembed",
                       "noframes", "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section",
                       "select", "source", "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot",
                       "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"});
        add(kClosesInside, {"address", "applet", "article", "aside", "blockquote", "button", "caption", "center", "dd",
                            "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer",
                            "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "li", "listing", "main",
                            "marquee", "menu", "nav", "object", "ol", "p", "pre", "section", "select", "summary",
                            "table", "tbody", "td", "template", "tfoot", "th", "thead", "tr", "ul"});
        add(kClosesParagraph, {"address", "article", "aside", "blockquote", "center", "dd", "details", "dialog", "dir",
                               "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                               "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li", "listing", "main", "menu",
                               "nav", "ol", "p", "plaintext", "pre", "section", "summary", "table", "ul", "xmp"});
        add(kBreaksOutOfForeign, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt",
                                  "em", "embed", "font", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img",
                                  "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small",
                                  "span", "strike", "strong", "sub", "sup", "table", "tt", "u", "ul", "var"});
        add(kIntegrationPoint, {"foreignobject", "desc", "title", "annotation-xml", "mi", "mo", "mn", "ms", "mtext"});
        add(kTableScoped, {"table", "tbody", "thead", "tfoot", "tr", "td", "th"});
        add(kTableBoundary, {"html", "table", "template"});
        return t;
    }();
    auto it = table.find(name);
    return it == table.end() ? 0u : it->second;
}

struct OpenElement {
    std::string name;
    std::string attributes;  // as written (formatting elements only)
    unsigned flags = 0;
    std::size_t formattingMark = 0;  // the formatting leftovers when it opened
};

// Made for one text and one run, which moves the result out. It keeps a view of the text, so the
// text must outlive it. Two things hold between steps: counts_ has the number of elements of each
// name in open_, and everything before copied_ is either in out_ or was dropped.
class NestingCutter {
public:
    // A bound of zero or less is taken as 1; a negative one would otherwise become a huge unsigned
    // number.
    NestingCutter(std::string_view html, int maximumDepth)
        : html_(html), maximum_(static_cast<std::size_t>(std::max(maximumDepth, 1))) {}

    // Every branch moves i forward by at least one character, so the loop ends. Text after the
    // last '<' cannot change the nesting and is not looked at.
    std::optional<std::string> run() {
        std::size_t i = 0;
        const std::size_t n = html_.size();
        while (i < n) {
            const std::size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) break;
            // Text makes the parser open the pending formatting elements again, so this must
            // happen before the next tag is judged. White space alone does not trigger it here.
            if (!formatting_.empty() && hasText(i, lt)) reconstruct();
            i = lt;
            if (html_.compare(i, 4, "<!--") == 0) {
                i = commentEnd(i + 4);
            } else if (startsWith(i, "<!") || startsWith(i, "<?")) {
                i = afterNext('>', i + 2);
            } else if (startsWith(i, "</")) {
                if (i + 2 < n && nestingIsAlpha(html_[i + 2])) {
                    i = endTag(i);
                } else if (i + 2 < n && html_[i + 2] == '>') {
                    // An end tag without a name is dropped by the tokenizer, so just its three
                    // characters are skipped.
                    i += 3;
                } else {
                    i = afterNext('>', i + 2);  // a bogus comment
                }
            } else if (i + 1 < n && nestingIsAlpha(html_[i + 1])) {
                i = startTag(i);
            } else {
                // A '<' that starts no markup is text; the step past it keeps the next search from
                // finding it again.
                ++i;
            }
        }
        if (!cut_) return std::nullopt;
        // The text behind the last dropped tag has not been copied yet.
        out_.append(html_.substr(copied_));
        // A member is not moved by a plain return, so the move is spelled out to avoid copying the
        // page.
        return std::move(out_);
    }

private:
    // The comparison is clamped at the end of the text, so too few characters left simply gives
    // false. The position itself must not lie beyond the end.
    bool startsWith(std::size_t at, std::string_view text) const { return html_.compare(at, text.size(), text) == 0; }

    std::size_t afterNext(char c, std::size_t from) const {
        const std::size_t at = html_.find(c, from);
        return at == std::string_view::npos ? html_.size() : at + 1;
    }

    // Called with the position right after the opening dashes. A '>' or '->' found there at once
    // ends an empty comment, and '--!>' ends one as well as '-->'. A comment never closed takes
    // the rest of the page.
    std::size_t commentEnd(std::size_t from) const {
        if (startsWith(from, ">")) return from + 1;
        if (startsWith(from, "->")) return from + 2;
        const std::size_t a = html_.find("-->", from);
        const std::size_t b = html_.find("--!>", from);
        if (a == std::string_view::npos && b == std::string_view::npos) return html_.size();
        // npos is the largest value, so the comparison also picks the right end when only one of
        // the two was found.
        return a <= b ? a + 3 : b + 4;
    }

    // Reads a tag's name and skips its attributes; false when the text ends inside the tag
    // (the tokenizer drops such a tag).
    bool readTag(std::size_t nameStart, std::string& name, std::size_t& end, bool& selfClosing) {
        const std::size_t n = html_.size();
        std::size_t j = nameStart;
        name.clear();
        while (j < n && !nestingIsSpace(html_[j]) && html_[j] != '/' && html_[j] != '>') name += nestingLower(html_[j++]);
        attributesStart_ = j;
        // Attributes are not taken apart; only a quoted value after '=' needs care, because a '>'
        // inside it does not end the tag. In title="a>b" the search jumps from the first quote
        // past the second. A quote in any other place is an ordinary character.
        while (j < n && html_[j] != '>') {
            if (html_[j] != '=') {
                ++j;
                continue;
            }
            ++j;
            while (j < n && nestingIsSpace(html_[j])) ++j;
            if (j < n && (html_[j] == '"' || html_[j] == '\'')) {
                const std::size_t close = html_.find(html_[j], j + 1);
                if (close == std::string_view::npos) return false;
                j = close + 1;
            }
        }
        if (j >= n) return false;
        selfClosing = j > nameStart && html_[j - 1] == '/';
        // A view into the page, starting with the white space after the name. The next tag read
        // replaces it, so push copies it where it is needed.
        attributes_ = html_.substr(attributesStart_, j - attributesStart_);
        end = j + 1;
        return true;
    }

    // Must be called in the order of the text, with begin not before copied_. Dropping 10 to 15
    // and then 40 to 45 (ends exclusive) copies 0 to 10, then 15 to 40, and the next copy starts
    // at 45.
    void leaveOut(std::size_t begin, std::size_t end) {
        out_.append(html_.substr(copied_, begin - copied_));
        copied_ = end;
        cut_ = true;
    }

    bool hasText(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k) {
            if (!nestingIsSpace(html_[k])) return true;
        }
        return false;
    }

    // The parser opens the formatting elements that were closed by another's end again, in
    // order, before text and most elements.
    void reconstruct() {
        // The list is emptied first, as its entries move to the stack; depth() is the same before
        // and after.
        std::vector<std::string> keys = std::move(formatting_);
        formatting_.clear();
        for (const std::string& key : keys) {
            // A name never contains white space, so the first space is the separator, even when
            // the attributes begin with a space of their own.
            const std::size_t space = key.find(' ');
            open_.push_back({key.substr(0, space), key.substr(space + 1), kFormatting, formatting_.size()});
            ++counts_[open_.back().name];
        }
    }

    // Pending formatting elements count as open, because the next text brings them back. A tag is
    // thus judged by the depth its content can reach.
    std::size_t depth() const { return open_.size() + formatting_.size(); }

    int openCount(const std::string& name) const {
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }
    int openHeadings() const {
        int total = 0;
        for (const char* h : {"h1", "h2", "h3", "h4", "h5", "h6"}) total += openCount(h);
        return total;
    }

    // Relies on attributes_ still being that of the tag just read. Only formatting elements keep
    // them, as they decide which of those are alike.
    void push(const std::string& name, unsigned flags) {
        open_.push_back({name, (flags & kFormatting) ? std::string(attributes_) : std::string(), flags, formatting_.size()});
        ++counts_[name];
    }

    // Pops the open elements from `index` on; formatting elements closed by another element's
    // end stay counted, until a marker around them ends.
    void popFrom(std::size_t index) {
        // Goes from the top down, so a marker is reached after everything inside it has been
        // popped.
        for (std::size_t k = open_.size(); k-- > index;) {
            OpenElement element = std::move(open_[k]);
            open_.pop_back();
            --counts_[element.name];
            if (element.flags & kMarker) {
                // Cuts the list back to its length when the marker opened: what a table cell left
                // pending does not leak into the next cell. The minimum covers a list that has
                // become shorter since, as reconstruct empties it.
                formatting_.resize(std::min(formatting_.size(), element.formattingMark));
            } else if ((element.flags & kFormatting) && k != index) {
                // The parser keeps at most three alike (same name and attributes).
                const std::string key = element.name + ' ' + element.attributes;
                // Without this limit, p, b, text, end of p, repeated, would leave one more b
                // pending in every round and the depth would grow for ever. With it the fourth b
                // replaces the oldest of three.
                if (std::count(formatting_.begin(), formatting_.end(), key) >= 3) {
                    formatting_.erase(std::find(formatting_.begin(), formatting_.end(), key));
                }
                formatting_.push_back(key);
            }
        }
    }

    // The open element named so (any heading for a heading), searched from the top and not past
    // an element with one of the `stop` flags; -1 when there is none.
    long find(const std::string& name, unsigned stop, unsigned flags) const {
        // The counters answer for names that are not open without a walk down the stack, which
        // keeps long runs of stray end tags cheap.
        if ((flags & kHeading) ? openHeadings() == 0 : openCount(name) == 0) return -1;
        for (std::size_t k = open_.size(); k-- > 0;) {
            // The name is tested before the stop flags, so an element that is itself a boundary
            // can be found.
            if (open_[k].name == name || ((flags & kHeading) && (open_[k].flags & kHeading))) return static_cast<long>(k);
            if (open_[k].flags & stop) return -1;
        }
        return -1;
    }

    // Takes the result of find as it is: -1 pops nothing.
    void popTo(long at) {
        if (at >= 0) popFrom(static_cast<std::size_t>(at));
    }

    // The nearest such element from the top decides. With svg and g open the answer is true; with
    // svg, foreignobject and div it is false, as foreignobject is met first and holds HTML again.
    bool insideForeign() const {
        if (openCount("svg") + openCount("math") == 0) return false;
        for (std::size_t k = open_.size(); k-- > 0;) {
            if (open_[k].name == "svg" || open_[k].name == "math") return true;
            if (open_[k].flags & kIntegrationPoint) return false;
        }
        return false;
    }

    // What opening `name` closes first.
    void closeBefore(const std::string& name, unsigned flags) {
        if ((flags & kBreaksOutOfForeign) && insideForeign()) {
            for (std::size_t k = open_.size(); k-- > 0;) {
                if (open_[k].name == "svg" || open_[k].name == "math") {
                    popFrom(k);
                    break;
                }
            }
        }
        // A new li ends an open li, and dd and dt end each other. The walk looks through address,
        // div and p but stops at any other special element, so an li in a nested ul does not close
        // the outer li.
        if (name == "li" || name == "dd" || name == "dt") {
            for (std::size_t k = open_.size(); k-- > 0;) {
                const std::string& open = open_[k].name;
                if (name == "li" ? open == "li" : (open == "dd" || open == "dt")) {
                    popFrom(k);
                    break;
                }
                if ((open_[k].flags & kSpecial) && open != "address" && open != "div" && open != "p") break;
            }
        }
        if (flags & kClosesParagraph) popTo(find("p", kScopeBoundary, 0));
        // Only a heading right at the top is closed; one with another element open inside it
        // stays.
        if ((flags & kHeading) && !open_.empty() && (open_.back().flags & kHeading)) popFrom(open_.size() - 1);
        if ((name == "option" || name == "optgroup") && !open_.empty() && open_.back().name == "option") {
            popFrom(open_.size() - 1);
        }
        // Has to follow the option step, since popping an option may bring its optgroup to the
        // top.
        if (name == "optgroup" && !open_.empty() && open_.back().name == "optgroup") popFrom(open_.size() - 1);
        const unsigned tableBoundary = kTableBoundary;
        // The larger index is the innermost cell, and -1 loses to any find. The search stops at
        // the nearest table, so a cell of a nested table leaves the outer cell open.
        if (name == "td" || name == "th") popTo(std::max(find("td", tableBoundary, 0), find("th", tableBoundary, 0)));
        if (name == "tr") popTo(find("tr", tableBoundary, 0));
        if (name == "thead" || name == "tbody" || name == "tfoot") {
            popTo(std::max({find("thead", tableBoundary, 0), find("tbody", tableBoundary, 0), find("tfoot", tableBoundary, 0)}));
        }
        // These two do not nest in themselves: a new one acts as the end tag of one still open or
        // pending.
        if (name == "a" || name == "nobr") endElement(name, flags);
    }

    // The order matters: first what the tag closes, then the formatting elements it brings back,
    // and only then the depth check, which needs the stack as the new element would find it.
    std::size_t startTag(std::size_t begin) {
        std::string name;
        std::size_t end = 0;
        bool selfClosing = false;
        if (!readTag(begin + 1, name, end, selfClosing)) return html_.size();
        // Not counted, so the bound applies to what lies inside the body.
        if (name == "html" || name == "body" || name == "head") return end;
        const unsigned flags = nestingFlags(name);
        // Stays set for the rest of the page. Inside these elements the content of style or title
        // may be parsed as tags, so from here on raw text is no longer skipped and its tags count.
        if (name == "svg" || name == "math" || name == "select" || name == "frameset") tagsCount_ = true;
        const bool rawText = !tagsCount_ && (flags & kRawText);
        closeBefore(name, flags);
        if (!formatting_.empty() && !(flags & kSpecial)) reconstruct();
        // A leaf never goes on the stack. The closing slash counts only in svg or math; in HTML
        // the parser ignores it, so a div written that way does open.
        const bool leaf = (flags & kVoid) || rawText || (selfClosing && insideForeign());
        if (!leaf) {
            if (depth() + 1 > maximum_) {
                // Remembered so that an end tag of this name is dropped as well; the content
                // between them stays.
                ++left_[name];
                leaveOut(begin, end);
                return end;
            }
            push(name, flags);
        }
        if (!rawText) return end;
        // Nothing ends plaintext: the rest of the page is its text.
        if (name == "plaintext") return html_.size();
        return rawTextEnd(name, end);
    }

    // Returns the position of the end tag and not the one behind it, so the main loop reads that
    // tag as usual. The name must be followed by white space, '/' or '>': an end tag of scripts
    // does not end script. Without a match the rest of the page is text.
    std::size_t rawTextEnd(const std::string& name, std::size_t from) const {
        const std::size_t n = html_.size();
        for (std::size_t at = html_.find("</", from); at != std::string_view::npos; at = html_.find("</", at + 2)) {
            std::size_t j = at + 2;
            std::size_t k = 0;
            while (k < name.size() && j < n && nestingLower(html_[j]) == name[k]) ++j, ++k;
            if (k == name.size() && j < n && (nestingIsSpace(html_[j]) || html_[j] == '/' || html_[j] == '>')) return at;
        }
        return n;
    }

    void endElement(const std::string& name, unsigned flags) {
        if (flags & kFormatting) {
            const long at = find(name, kScopeBoundary, flags);
            if (at < 0) {
                // Not open in scope, but it may be pending: its end tag takes the latest entry of
                // that name off the list, so it is not opened again. The space in the comparison
                // keeps b from matching big.
                auto it = std::find_if(formatting_.rbegin(), formatting_.rend(), [&](const std::string& key) {
                    return key.compare(0, name.size() + 1, name + ' ') == 0;
                });
                if (it != formatting_.rend()) formatting_.erase(std::next(it).base());
                return;
            }
            // With a block opened inside, the parser closes the element and opens a copy of it
            // inside that block instead of popping.
            const auto index = static_cast<std::size_t>(at);
            // Finds the lowest special element above the formatting element. With b, div, i open,
            // the end of b gives div, b, i: after the erase everything moves down by one, so
            // inserting at k puts the copy directly above the div. Neither the depth nor the
            // counters change.
            for (std::size_t k = index + 1; k < open_.size(); ++k) {
                if (!(open_[k].flags & kSpecial)) continue;
                OpenElement copy = open_[index];
                open_.erase(open_.begin() + static_cast<long>(index));
                open_.insert(open_.begin() + static_cast<long>(k), std::move(copy));
                return;
            }
            popFrom(index);
            return;
        }
        // Has to come before the next test, as table parts carry both flags. The end of tr must
        // look past an open td, which would stop a search by scope boundary.
        if (flags & kTableScoped) {
            popTo(find(name, kTableBoundary, flags));
        } else if (flags & kClosesInside) {
            popTo(find(name, kScopeBoundary, flags));
        } else {
            // Other elements are not found past a special one: the end of span with a div open
            // inside closes nothing, so both stay on the stack.
            popTo(find(name, kSpecial, flags));
        }
    }

    std::size_t endTag(std::size_t begin) {
        std::string name;
        std::size_t end = 0;
        bool selfClosing = false;
        if (!readTag(begin + 2, name, end, selfClosing)) return html_.size();
        // The left out elements were the deepest ones, so the next end tags of that name belong to
        // them. With a bound of 2 and three nested div elements, the third start tag and the first
        // end tag go. The stack is not touched, as the element was never on it.
        if (auto it = left_.find(name); it != left_.end() && it->second > 0) {
            --it->second;
            leaveOut(begin, end);
            return end;
        }
        // Content after the end of body or html still lands in the body, and an end tag of br
        // makes a br, so none of these changes the depth.
        if (name != "html" && name != "body" && name != "head" && name != "br") endElement(name, nestingFlags(name));
        return end;
    }

    std::string_view html_;
    std::size_t maximum_;
    std::vector<OpenElement> open_;
    std::unordered_map<std::string, int> counts_;  // open elements by name
    std::vector<std::string> formatting_;          // "name attributes" of formatting elements closed by
                                                   // another's end, which the parser opens again
    std::size_t attributesStart_ = 0;
    std::string_view attributes_;                  // of the tag last read
    std::map<std::string, long> left_;             // start tags left out, by name: their end tags go too
    bool tagsCount_ = false;                       // svg, math, select or frameset seen: no raw text skipped
    bool cut_ = false;
    std::string out_;
    std::size_t copied_ = 0;
};

}  // namespace

// Each call gets a fresh cutter, as one keeps the state of its run. With nullopt the caller can go
// on using its own text.
std::optional<std::string> cutWebNesting(std::string_view html, int maximumDepth) {
    return NestingCutter(html, maximumDepth).run();
}

}  // namespace platform
