/*
 * Turns HTML into a flat, ordered list of text, heading, link and image items plus a title, and
 * resolves references against a base address. scanWebPage walks the page once without building a
 * tree: webReadTag reads a tag, and the characters between tags go to the title, the open link or
 * the pending text. Its flush turns pending text into an item when a block, a link or an image
 * outside a link begins. Attribute values are decoded in webReadTag, other text when its run is
 * complete, and white space is collapsed after decoding. resolveWebReference stands apart and only
 * edits strings.
 */
#include "platform/services/web/WebPageScanner.h"

#include <cctype>
#include <cstdint>

namespace platform {

namespace {

// The cast keeps bytes of 0x80 and above from reaching tolower as negative values, which is
// undefined.
std::string webLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Appends nothing for zero, surrogates and values above 0x10FFFF; webDecodeEntities takes the
// empty result as a failed decode. 0x20AC goes through the three-byte branch and gives E2 82 AC.
void webAppendUtf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Makes one pass and does not rescan its output: "&amp;lt;" becomes "&lt;" and stays so. A second
// call on the result would change it again, so a string must be decoded once.
std::string webDecodeEntities(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // A name has at most nine characters; without the limit a ';' far along in the prose would
        // be taken as the end.
        if (end == std::string_view::npos || end - i > 10) {
            out += '&';
            continue;
        }
        const std::string name(text.substr(i + 1, end - i - 1));
        std::string decoded;
        if (name == "amp") decoded = "&";
        else if (name == "lt") decoded = "<";
        else if (name == "gt") decoded = ">";
        else if (name == "quot") decoded = "\"";
        else if (name == "apos" || name == "#39") decoded = "'";
        else if (name == "nbsp") decoded = " ";
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            // "&#65;" gives 6 * 10 + 5 = 65, and "&#x41;" gives 4 * 16 + 1 = 65.
            std::uint32_t code = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                                   : -1;
                // Tested before multiplying, so code is at most 0x10FFFF at that point and cannot
                // overflow 32 bits, however many digits follow. A value that passes the limit on
                // its last digit is refused by webAppendUtf8.
                if (v < 0 || code > 0x10FFFF) {
                    ok = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            }
            if (ok) webAppendUtf8(decoded, code);
        }
        // Only the '&' is written and the loop goes on with the next character, so "&foo;" comes
        // out unchanged. "&#0;" is the exception: it disappears.
        if (decoded.empty() && name != "#0") {
            out += '&';
            continue;
        }
        out += decoded;
        i = end;
    }
    return out;
}

// Runs of white space become one space; the ends are trimmed.
std::string webCollapse(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            space = true;
            continue;
        }
        // A space is written only once another character follows and the result is not empty,
        // which trims both ends: " a \n b " gives "a b".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// webReadTag sets closing only to true and adds attributes without clearing old ones, so each read
// needs a fresh WebTag.
struct WebTag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::map<std::string, std::string> attributes;  // lower-case names, decoded values
};

// Reads the tag that starts at text[pos] == '<'; returns the position after '>'.
std::size_t webReadTag(std::string_view text, std::size_t pos, WebTag& tag) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // '!' counts as a name character, so a doctype gets a name scanWebPage can recognise; a stray
    // "<" leaves the name empty.
    std::size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '!')) ++i;
    tag.name = webLower(text.substr(start, i - start));
    while (i < text.size() && text[i] != '>') {
        if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '/') {
            ++i;
            continue;
        }
        start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '=' && text[i] != '>' &&
               text[i] != '/') {
            ++i;
        }
        const std::string name = webLower(text.substr(start, i - start));
        std::string value;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t end = text.find(quote, i);
                // An unclosed quote takes the rest of the text as its value. A '>' inside quotes
                // does not end the tag.
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                value = webDecodeEntities(text.substr(i, stop - i));
                i = stop == text.size() ? stop : stop + 1;
            } else {
                // Slashes stay in an unquoted value: href=/a/b gives "/a/b".
                start = i;
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>') ++i;
                value = webDecodeEntities(text.substr(start, i - start));
            }
        }
        // emplace keeps the first of two attributes with the same name; one without '=' gets an
        // empty value.
        if (!name.empty()) tag.attributes.emplace(name, value);
    }
    return i < text.size() ? i + 1 : text.size();
}

bool webIsBlock(const std::string& name) {
    static const char* const kBlocks[] = {"p", "div", "br", "li", "ul", "ol", "section", "article", "header",
                                          "footer", "nav", "table", "tr", "td", "h1", "h2", "h3", "h4",
                                          "h5", "h6", "hr", "body", "form", "main", "aside"};
    for (const char* b : kBlocks) {
        if (name == b) return true;
    }
    return false;
}

// Asked only after webIsBlock has said yes, so a name added here must be in kBlocks too.
bool webIsHeading(const std::string& name) {
    return name == "h1" || name == "h2" || name == "h3" || name == "header";
}

}  // namespace

std::vector<WebPageItem> WebPageContent::links() const {
    std::vector<WebPageItem> out;
    for (const auto& item : items) {
        if (item.kind == WebPageItem::Kind::Link) out.push_back(item);
    }
    return out;
}

std::vector<WebPageItem> WebPageContent::images() const {
    std::vector<WebPageItem> out;
    for (const auto& item : items) {
        if (item.kind == WebPageItem::Kind::Image) out.push_back(item);
    }
    return out;
}

WebPageContent scanWebPage(std::string_view html) {
    WebPageContent page;
    std::string text;      // the text run being collected
    int headingDepth = 0;  // inside h1..h3 / header
    bool inTitle = false;
    bool inLink = false;
    WebPageItem link;
    // The kind follows headingDepth at the moment of the call, so the depth may change only after
    // flushing. A blank run adds no item.
    auto flush = [&] {
        std::string run = webCollapse(webDecodeEntities(text));
        text.clear();
        if (run.empty()) return;
        page.items.push_back({headingDepth > 0 ? WebPageItem::Kind::Heading : WebPageItem::Kind::Text, run, {}});
    };

    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = html.find('<', i);
            const std::size_t stop = next == std::string_view::npos ? html.size() : next;
            // Pieces are joined raw, since a comment or an inline tag can split a run, even in the
            // middle of an entity.
            if (inTitle) {
                page.title += html.substr(i, stop - i);
            } else if (inLink) {
                link.text += html.substr(i, stop - i);
            } else {
                text += html.substr(i, stop - i);
            }
            i = stop;
            continue;
        }
        // Handled before webReadTag, which would end a comment at its first '>'. An unclosed
        // comment takes the rest of the page.
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        WebTag tag;
        const std::size_t after = webReadTag(html, i, tag);
        // In "a < b" the '<' is kept as text and the scan resumes one character on, because
        // webReadTag may have run on to a distant '>'.
        if (tag.name.empty() || tag.name[0] == '!') {  // doctype and stray "<"
            if (tag.name.empty() && !tag.closing) (inLink ? link.text : text) += '<';
            i = tag.name.empty() ? i + 1 : after;
            continue;
        }
        i = after;
        // Skipped as a whole, or a '<' in a script would be read as markup. Comparing in lower
        // case lets "</SCRIPT>" close it too.
        if (!tag.closing && (tag.name == "script" || tag.name == "style")) {
            const std::string close = "</" + tag.name;
            std::size_t end = i;
            while (true) {
                end = html.find("</", end);
                if (end == std::string_view::npos || webLower(html.substr(end, close.size())) == close) break;
                end += 2;
            }
            if (end == std::string_view::npos) break;
            WebTag closing;
            i = webReadTag(html, end, closing);
            continue;
        }
        if (tag.name == "title") {
            inTitle = !tag.closing;
            continue;
        }
        if (tag.name == "meta" && !tag.closing) {
            const std::string name = tag.attributes["name"];
            if (name == "kelo-after-load" && !tag.attributes["content"].empty()) {
                page.afterLoad.push_back(tag.attributes["content"]);
            } else if (name == "kelo-script-answer" && tag.attributes.count("data-script")) {
                // A later answer for the same data-script replaces the earlier one. The count
                // above must come before this indexing, because operator[] would insert the
                // missing name.
                page.scriptAnswers[tag.attributes["data-script"]] = tag.attributes["content"];
            }
            continue;
        }
        if (tag.name == "a") {
            // Flushing first keeps earlier text ahead of the link. The link joins items only when
            // it closes, so an image inside it comes before it; an "a" opened within a link is
            // ignored.
            if (!tag.closing && !inLink) {
                flush();
                inLink = true;
                link = WebPageItem{WebPageItem::Kind::Link, {}, tag.attributes["href"]};
            } else if (tag.closing && inLink) {
                inLink = false;
                link.text = webCollapse(webDecodeEntities(link.text));
                page.items.push_back(link);
            }
            continue;
        }
        if (tag.name == "img" && !tag.closing) {
            if (!inLink) flush();
            // webReadTag has already decoded alt, so it is only collapsed here.
            page.items.push_back({WebPageItem::Kind::Image, webCollapse(tag.attributes["alt"]), tag.attributes["src"]});
            continue;
        }
        if (webIsBlock(tag.name)) {
            if (inLink) continue;
            flush();
            // For <h1>A</h1> the opening tag raises the depth to 1; the closing one flushes A as a
            // heading, then lowers it to 0. A stray closing tag leaves it at 0.
            if (webIsHeading(tag.name)) headingDepth += tag.closing ? (headingDepth > 0 ? -1 : 0) : 1;
        }
    }
    if (inLink) {
        link.text = webCollapse(webDecodeEntities(link.text));
        page.items.push_back(link);
    }
    flush();
    page.title = webCollapse(webDecodeEntities(page.title));
    return page;
}

// The cases run from the most complete reference to the least, and each relies on the earlier ones
// having returned. A base without "://" gives the reference back unchanged.
std::string resolveWebReference(const std::string& base, const std::string& reference) {
    // A scheme: letters, digits, "+", "-", "." before the first ":".
    const std::size_t colon = reference.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(reference[0]))) {
        bool scheme = true;
        for (std::size_t k = 0; k < colon; ++k) {
            const char c = reference[k];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') scheme = false;
        }
        // "mailto:x" returns here, while "a/b:c" has a slash before its colon and goes on as a
        // relative path.
        if (scheme) return reference;
    }
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return reference;
    // Must come before the test for a single '/', which would match as well and put the new host
    // behind the old origin.
    if (reference.rfind("//", 0) == 0) return base.substr(0, schemeEnd + 1) + reference;
    const std::size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    std::string withoutFragment = base.substr(0, base.find('#'));
    if (reference.empty()) return withoutFragment;
    if (reference[0] == '#') return withoutFragment + reference;
    const std::string withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
    if (reference[0] == '?') return withoutQuery + reference;
    if (reference[0] == '/') return origin + reference;
    // Without a path, the last slash would be the one in "://", and cutting there would lose the
    // host.
    if (pathStart == std::string::npos || withoutQuery.size() <= pathStart) return origin + "/" + reference;
    // Replaces what follows the last slash: base path /a/b.html with c.png gives /a/c.png.
    return withoutQuery.substr(0, withoutQuery.rfind('/') + 1) + reference;
}

}  // namespace platform
