#pragma once
// What the web view stand-in reads of a page: no JavaScript is run, a tolerant scanner takes
// the title, the visible text in reading order, the links with their texts and the images.
//
// Pages may declare what a script engine would have done, in markup the scanner reads (the
// simulation server's pages use it):
//
//     <meta name="kelo-after-load" content="kelorusomi://menu?hide=0">
//         the page navigates there once it has loaded (as its script would);
//     <meta name="kelo-script-answer" data-script="appGetImg();" content="iVBORw0...">
//         what evaluating exactly that script text in the page answers.
//
// Entities (&amp; &lt; &gt; &quot; &#39; &nbsp; and numeric ones) are decoded; comments, and
// the contents of <script>, <style> and <head> other than the title and metas, are not text.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct WebPageItem {
    enum class Kind { Heading, Text, Link, Image };
    Kind kind = Kind::Text;
    std::string text;  // a link's text, an image's alt text
    std::string href;  // a link's href, an image's src (as written)
    friend bool operator==(const WebPageItem&, const WebPageItem&) = default;
};

struct WebPageContent {
    std::string title;
    std::vector<WebPageItem> items;
    std::vector<std::string> afterLoad;
    std::map<std::string, std::string> scriptAnswers;

    // The hrefs of the links, the srcs of the images, in page order.
    std::vector<WebPageItem> links() const;
    std::vector<WebPageItem> images() const;
};

WebPageContent scanWebPage(std::string_view html);

// An href or src against the page's address: absolute references as they are, "//host",
// "/path", "?query", "#fragment" and relative paths resolved (dot segments are not removed).
std::string resolveWebReference(const std::string& base, const std::string& reference);

}  // namespace platform
