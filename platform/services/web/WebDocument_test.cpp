// Pages laid out and drawn by the engine, checked by the document's boxes and pixels: floats,
// tables, CSS colours and margins, line breaks, Chinese text wrapping at the view's width;
// what the page tells (title, links, texts, declarations); and the bounds on what a server
// sends (nesting, style sheets, images).

#include "platform/services/web/WebDocument.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/services/web/WebNesting.h"
#include "tests/support/PlatformTest.h"

namespace {

// Images and style sheets by address, as a test gives them; what was asked is recorded.
class FakeResources : public platform::WebResources {
public:
    std::map<std::string, std::shared_ptr<CGImage>> images;
    std::map<std::string, std::string> stylesheets;
    std::set<std::string> askedImages;
    // Records the address before the lookup, so images the test has not supplied are recorded too.
    // The set keeps one entry for an address however often layouts ask about it, so its size is
    // the number of different images asked for.
    std::shared_ptr<CGImage> webImage(const std::string& address) override {
        askedImages.insert(address);
        auto it = images.find(address);
        return it == images.end() ? nullptr : it->second;
    }
    // An address without an entry gives nullopt, which means still loading, and not the empty text
    // that means the load failed. That is what makes a page report that it waits for style sheets.
    std::optional<std::string> webStylesheet(const std::string& address) override {
        auto it = stylesheets.find(address);
        return it == stylesheets.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Fills every pixel with one 0xAARRGGBB word; the tests pass an alpha of FF, so the colour read
// back is the colour given.
std::shared_ptr<CGImage> solidImage(int width, int height, std::uint32_t argb) {
    return std::make_shared<CGImage>(width, height, platform::PixelWords(static_cast<std::size_t>(width * height), argb),
                                     true);
}

// Only the width differs from the defaults: the height stays 667 points and the scale 2.
platform::WebViewport viewportOf(CGFloat width) {
    platform::WebViewport v;
    v.width = width;
    return v;
}

class WebDocumentTest : public kelotest::PlatformTest {
protected:
    std::unique_ptr<platform::WebDocument> page(const std::string& body, CGFloat width = 375,
                                                const std::string& head = {}) {
        return std::make_unique<platform::WebDocument>("<!DOCTYPE html><html><head>" + head + "</head><body>" + body +
                                                           "</body></html>",
                                                       "http://pages.test/dir/page.html", resources, viewportOf(width));
    }
    // For selectors that match exactly one element. The check on the count does not end the test,
    // so an empty result must be turned into CGRectNull here before front() is reached.
    static CGRect box(const platform::WebDocument& doc, const std::string& selector) {
        auto boxes = doc.boxes(selector);
        EXPECT_EQ(boxes.size(), 1u) << selector;
        return boxes.empty() ? CGRectNull : boxes.front();
    }
    // The colour (0xRRGGBB) drawn at a point of the page.
    static std::uint32_t colourAt(const platform::WebDocument& doc, CGPoint point) {
        // One pixel is enough, as draw puts the origin of the asked rect at the origin of the
        // context: the pixel at (0, 0) is the page's point.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        doc.draw(cr, CGRectMake(point.x, point.y, 1, 1));
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        // Cairo keeps an RGB24 pixel in a native-endian 32-bit word whose upper eight bits are
        // unused, so they are masked off before the comparison. The flush above has to come before
        // this direct read of the surface's memory.
        const std::uint32_t pixel = *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
        return pixel & 0xFFFFFF;
    }

    // Tests fill this before they build a page or between two layouts. As a member of the fixture
    // it outlives the documents, which are locals of the test bodies.
    FakeResources resources;
};

TEST_F(WebDocumentTest, BlocksFloatsTablesAndBreaksAreLaidOutAsABrowserWould) {
    // Supplied before the page is built, because the constructor lays the page out at once.
    resources.images["http://pages.test/dir/logo.png"] = solidImage(80, 60, 0xFF00FF00);
    auto doc = page(R"(<div style="height: 20px"></div><div id="box" style="margin: 10px 20px; padding: 5px; width: 100px; height: 50px;
                             background-color: #ff0000; border: 2px solid #0000ff"></div>
        <div id="card"><img id="logo" src="logo.png" style="float: left"><p><span id="beside">在图片旁边</span></p></div>
        <div style="clear: both"></div>
        <table id="table" style="width: 300px"><tr><td id="left">左边</td><td id="right">右边</td></tr></table>
        <p><span id="one">第一行</span><br><span id="two">第二行</span></p>)");

    // Margins, padding and borders: below the body's margin and the 20 px block.
    EXPECT_EQ(box(*doc, "#box"), CGRectMake(28, 38, 114, 64));
    // The box starts at x 28 (body margin 8 + margin 20) and y 38 (8 + 20 for the first block +
    // margin 10). It is 100 + 2 * 5 + 2 * 2 = 114 wide and 50 + 14 = 64 high. So (85, 70) is its
    // middle, x 29 falls in the left border from 28 to 30, and x 300 is well to the right of it.
    EXPECT_EQ(colourAt(*doc, CGPointMake(85, 70)), 0xFF0000u) << "the background";
    EXPECT_EQ(colourAt(*doc, CGPointMake(29, 70)), 0x0000FFu) << "the left border";
    EXPECT_EQ(colourAt(*doc, CGPointMake(300, 70)), 0xFFFFFFu) << "the canvas";

    // The floated image sits at the left; the paragraph's text flows beside it.
    const CGRect logo = box(*doc, "#logo");
    // The markup gives no width or height, so the size is that of the image itself.
    EXPECT_EQ(logo.size, CGSizeMake(80, 60));
    EXPECT_EQ(logo.origin.x, 8);
    EXPECT_EQ(colourAt(*doc, CGPointMake(CGRectGetMidX(logo), CGRectGetMidY(logo))), 0x00FF00u);
    const CGRect beside = box(*doc, "#beside");
    EXPECT_GE(beside.origin.x, CGRectGetMaxX(logo));
    EXPECT_LT(beside.origin.y, CGRectGetMaxY(logo));

    // Two cells side by side in one row.
    const CGRect left = box(*doc, "#left"), right = box(*doc, "#right");
    EXPECT_EQ(left.origin.y, right.origin.y);
    EXPECT_GE(right.origin.x, CGRectGetMaxX(left));
    EXPECT_LE(CGRectGetMaxX(right), CGRectGetMaxX(box(*doc, "#table")));

    // A <br> starts a new line at the left edge.
    const CGRect one = box(*doc, "#one"), two = box(*doc, "#two");
    EXPECT_EQ(one.origin.x, two.origin.x);
    // One point of slack: the second line's box may begin slightly above the bottom of the first.
    EXPECT_GE(two.origin.y, CGRectGetMaxY(one) - 1);
}

TEST_F(WebDocumentTest, StyleSheetsColourTheTextAndChineseWrapsAtTheViewWidth) {
    const std::string text(300, 'x');
    std::string chinese;
    // 60 times four characters are 240, with no punctuation among them, so every line but the last
    // can be filled completely.
    for (int i = 0; i < 60; ++i) chinese += "拼车出行";
    const std::string head = "<style>.note { color: rgb(0, 128, 0); font-size: 15px; line-height: 20px; margin: 0; }"
                             "@media (max-width: 320px) { .note { font-size: 20px; } }</style>";
    // 375 lies outside the media query's limit of 320 and 200 inside it, so the two rounds use
    // different font sizes. The query comes after the plain rule and wins by order, as both
    // selectors weigh the same.
    for (const CGFloat width : {375.0, 200.0}) {
        SCOPED_TRACE(width);
        auto doc = page("<p class=\"note\" id=\"long\">" + chinese + "</p>", width, head);
        const CGRect p = box(*doc, "#long");
        // 240 characters of 15 (or 20 under 320) points, on lines as wide as the body.
        const CGFloat fontSize = width <= 320 ? 20 : 15;
        // At 375 a line of 359 points holds 23 characters of 15, which makes 11 lines and a height
        // of 220. At 200 a line of 184 points holds 9 characters of 20, which makes 27 lines and
        // 540. The line height is 20 in both cases.
        const int perLine = static_cast<int>((width - 16) / fontSize);
        EXPECT_EQ(p.size.width, width - 16);
        EXPECT_EQ(p.size.height, 20 * ((240 + perLine - 1) / perLine));
        EXPECT_EQ(doc->size().width, width) << "nothing sticks out";
        // Somewhere in the first line a glyph is drawn in the paragraph's colour.
        bool green = false;
        // Looks through the width of the first three characters and stops at the first hit, since
        // each probe draws the page again. Only a pixel fully covered by a stroke has the exact
        // colour; edges are blended with the background.
        for (int x = 8; x < 8 + 3 * static_cast<int>(fontSize) && !green; ++x) {
            for (int y = static_cast<int>(p.origin.y) + 2; y < static_cast<int>(p.origin.y) + 18 && !green; ++y) {
                green = colourAt(*doc, CGPointMake(x, y)) == 0x008000u;
            }
        }
        EXPECT_TRUE(green);
    }
}

TEST_F(WebDocumentTest, ThePageTellsItsTitleLinksAndTexts) {
    auto doc = page(R"(<h3 id="heading">活动 &amp; 规则</h3>
        <p>第一段 <a href="/item?id=1"><b>查看</b>详情</a></p>
        <script>document.write("<p>不是文字</p>");</script><!-- <p>注释</p> -->
        <img src="a.png"><img src="//cdn.test/b.png">)",
                    375,
                    R"(<title> 发现 &lt;新&gt; </title>)");
    // The entities are decoded and the white space around the title is gone.
    EXPECT_EQ(doc->title(), "发现 <新>");
    EXPECT_EQ(doc->imageSources(), (std::vector<std::string>{"a.png", "//cdn.test/b.png"}));

    std::vector<std::string> texts;
    for (const auto& t : doc->texts()) texts.push_back(t.text);
    // Inline elements add to the text of their block, so the link and its bold part end up in one
    // entry with the paragraph. The script's string and the comment yield no entry.
    EXPECT_EQ(texts, (std::vector<std::string>{"活动 & 规则", "第一段 查看详情"}));

    const auto links = doc->links();
    // Ends the test when the count is wrong, as links[0] is read below.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, "查看详情");
    EXPECT_EQ(links[0].href, "/item?id=1");
    EXPECT_EQ(links[0].address, "http://pages.test/item?id=1");
    const CGRect frame = links[0].frame;
    EXPECT_GT(frame.size.width, 0);
    auto hit = doc->linkAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->address, "http://pages.test/item?id=1");
    // Twenty points to the left is still inside the paragraph, on its own text before the link, so
    // a hit on the surrounding block must not count as one on the link.
    EXPECT_FALSE(doc->linkAt(CGPointMake(frame.origin.x - 20, CGRectGetMidY(frame))));
    EXPECT_FALSE(doc->linkAt(CGPointMake(CGRectGetMidX(box(*doc, "#heading")), CGRectGetMidY(box(*doc, "#heading")))));
}

TEST_F(WebDocumentTest, LinkedStyleSheetsAndImagesComeFromTheHost) {
    const std::string head = R"(<link rel="stylesheet" href="site.css">)";
    auto waiting = page("<div id=\"x\">内容</div>", 375, head);
    EXPECT_TRUE(waiting->waitsForStylesheets());
    // The page is laid out without the missing sheet: the block fills the body, 375 less two
    // margins of 8.
    EXPECT_EQ(box(*waiting, "#x").size.width, 375 - 16);

    // The waiting document is not told of the arrival; a second one is built from the same markup,
    // as the host does.
    resources.stylesheets["http://pages.test/dir/site.css"] = "#x { width: 120px; height: 30px; }";
    auto styled = page("<div id=\"x\">内容</div>", 375, head);
    EXPECT_FALSE(styled->waitsForStylesheets());
    EXPECT_EQ(box(*styled, "#x").size, CGSizeMake(120, 30));

    // An image takes its room once the host has it.
    auto doc = page("<img id=\"pic\" src=\"http://img.test/p.png\"><p id=\"after\">下文</p>");
    // The address was recorded during construction, so the first layout has already asked for the
    // image.
    EXPECT_TRUE(resources.askedImages.count("http://img.test/p.png"));
    EXPECT_EQ(box(*doc, "#pic").size, CGSizeMake(0, 0));
    const CGFloat before = box(*doc, "#after").origin.y;
    resources.images["http://img.test/p.png"] = solidImage(50, 40, 0xFF123456);
    // The same document is used again: layout repeats the question and now gets the image, which
    // pushes the paragraph below it down.
    doc->relayout();
    EXPECT_EQ(box(*doc, "#pic").size, CGSizeMake(50, 40));
    EXPECT_GT(box(*doc, "#after").origin.y, before);
}

TEST_F(WebDocumentTest, BoundsOnStyleSheetsAndImages) {
    // The style sheet after the last one allowed is left out.
    for (const std::size_t sheets : {platform::kWebPageMaximumStylesheets, platform::kWebPageMaximumStylesheets + 1}) {
        SCOPED_TRACE(sheets);
        std::string head;
        // One sheet fewer than the count, so that the rule for #x is in the last one. With 32
        // sheets it still applies; with 33 it is the one left out and the width falls back to 359.
        for (std::size_t i = 1; i < sheets; ++i) head += "<style>p { margin: 0; }</style>";
        head += "<style>#x { width: 50px; }</style>";
        auto doc = page("<div id=\"x\">x</div>", 375, head);
        const bool within = sheets <= platform::kWebPageMaximumStylesheets;
        EXPECT_EQ(box(*doc, "#x").size.width, within ? 50 : 375 - 16);
        EXPECT_EQ(doc->wasCut(), !within);
    }
    std::string big = "<style>#x { width: 60px; }";
    // The rule stands at the very start and the spaces after it exceed the bound. The width stays
    // 359, so a sheet that is too long is dropped whole and not shortened.
    big += std::string(platform::kWebPageMaximumStyleLength, ' ') + "</style>";
    EXPECT_EQ(box(*page("<div id=\"x\">x</div>", 375, big), "#x").size.width, 375 - 16);

    std::string images;
    // One image more than allowed, each with an address of its own, because the recording set
    // would merge equal ones.
    for (std::size_t i = 0; i <= platform::kWebPageMaximumImages; ++i) images += "<img src=\"i" + std::to_string(i) + ".png\">";
    auto doc = page(images);
    EXPECT_EQ(resources.askedImages.size(), platform::kWebPageMaximumImages);
    EXPECT_TRUE(doc->wasCut());
}

// Counts matches that do not overlap, as each search resumes after the last match. The part must
// not be empty, or the search would never advance.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(WebNesting, DeepNestingIsCutAndFlatPagesAreLeftAlone) {
    struct Case {
        std::string html;
        bool cut;
    };
    const int deep = platform::kWebPageMaximumDepth + 50;
    // In the uncut cases the depth stays small however often the unit repeats: each p, for
    // example, closes the one before it. In the cut cases every round leaves something open; for
    // b, i, end of b, text, it is the i that the parser opens again for the text.
    const std::vector<Case> cases = {
        // Elements whose end tags may be left out close as the next starts.
        {repeated("<p>段落", deep), false},
        {"<ul>" + repeated("<li>项", deep) + "</ul>", false},
        {"<table>" + repeated("<tr><td>a<td>b", deep) + "</table>", false},
        {repeated("<div>x</div>", deep) + repeated("<br><img src=a.png><input>", deep), false},
        {repeated("<p><b>粗</p>", deep), false},
        // Tags in scripts, styles and comments are text.
        {"<script>" + repeated("var s = '<div>';", deep) + "</script>", false},
        {"<!-- " + repeated("<div>", deep) + " -->", false},
        {"<title>" + repeated("<div>", deep) + "</title>", false},
        // Real nesting, and what the parser nests although end tags seem to close it.
        {repeated("<div>", deep), true},
        {repeated("<span><div></span>", deep), true},
        {repeated("<b><i></b>x", deep), true},
        {"<ul>" + repeated("<li><ul>", deep), true},
        // Where style, script and title are no raw text, their tags count.
        {"<svg><style>" + repeated("<div>", deep) + "</style>", true},
        {"<select><style></select>" + repeated("<div>", deep) + "</style>", true},
        {"<svg><foreignObject>" + repeated("<div/>", deep), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html.substr(0, 60));
        const auto cut = platform::cutWebNesting(c.html);
        EXPECT_EQ(cut.has_value(), c.cut);
    }
    // What is left out: the start tags past the bound and as many of their end tags.
    const std::string html = repeated("<div>", deep) + "内容" + repeated("</div>", deep) + "<p>之后</p>";
    // The 50 innermost start tags go, and with them the first 50 end tags. The text is therefore
    // still followed directly by an end tag, and the paragraph after the last one is back at the
    // top level.
    const auto cut = platform::cutWebNesting(html);
    ASSERT_TRUE(cut);
    EXPECT_EQ(countOf(*cut, "<div>"), static_cast<std::size_t>(platform::kWebPageMaximumDepth));
    EXPECT_EQ(countOf(*cut, "</div>"), static_cast<std::size_t>(platform::kWebPageMaximumDepth));
    EXPECT_NE(cut->find("内容</div>"), std::string::npos);
    EXPECT_TRUE(cut->ends_with("</div><p>之后</p>"));
    // The bound itself is allowed; one level more is not.
    EXPECT_FALSE(platform::cutWebNesting(repeated("<div>", platform::kWebPageMaximumDepth)));
    EXPECT_TRUE(platform::cutWebNesting(repeated("<div>", platform::kWebPageMaximumDepth + 1)));
}

TEST_F(WebDocumentTest, AHugelyNestedPageIsCutAndStillShown) {
    auto doc = page(repeated("<div>", 200000) + "<p id=\"deep\">底部</p>");
    EXPECT_TRUE(doc->wasCut());
    // The div elements alone use up the whole bound, as html and body are not counted. The
    // paragraph inside them would be one level deeper, so its tags go while its text remains in
    // the innermost div.
    EXPECT_EQ(doc->boxes("div").size(), static_cast<std::size_t>(platform::kWebPageMaximumDepth));
    EXPECT_TRUE(doc->boxes("#deep").empty()) << "too deep: left out, its text kept";
    EXPECT_EQ(doc->texts().back().text, "底部");
}

}  // namespace
