// The scripts' document tree: selectors the DOM reads and those it refuses, texts and
// attributes changed within the tree's budget, and the markup written back reading into the
// same tree.

#include "platform/services/web/WebDOM.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::WebDOM;
using platform::WebNode;

// Joins the id attributes with single spaces in the order given, and writes an element without an
// id as its tag in angle brackets, so that one string comparison checks both which nodes were
// found and their order. No nodes give "".
std::string ids(const std::vector<WebNode*>& nodes) {
    std::string out;
    for (const WebNode* node : nodes) {
        const std::string* id = node->attribute("id");
        out += (out.empty() ? "" : " ") + (id ? *id : "<" + node->name + ">");
    }
    return out;
}

// The title holds a line break and indentation that title() has to collapse, and the script holds
// a `<p>` that must stay text, so the tree has two p elements and not three. html, head, title and
// body carry no id and appear as tags in what ids() writes.
constexpr const char* kDomPage = R"(<!DOCTYPE html><html><head><title> 积分
  商城 </title></head><body>
<div id="page" class="page main">
  <ul id="list"><li id="a" class="item first" data-kind="ride">一</li><li id="b" class="item">二</li></ul>
  <div id="inner" class="card"><p id="p1"><a id="l1" href="/x?y=1" lang="zh-CN">链接</a></p></div>
  <p id="p2" class="card note">尾</p>
</div>
<script id="s">var x = "<p>不是元素</p>";</script></body></html>)";

TEST(WebDOM, SelectorsItReadsAndThoseItRefuses) {
    WebDOM dom(kDomPage);
    struct Case {
        const char* selector;
        const char* matched;  // ids in tree order; nullptr: not a selector it reads
    };
    // A matched value of "" means the selector is read and finds nothing, which differs from
    // nullptr, where select answers nullopt. `ul li, #l1` and `#l1, ul li` both expect "a b l1":
    // results follow the tree, not the order of the list, and an element is listed once.
    const Case cases[] = {
        {"li", "a b"},
        {"LI", "a b"},
        {"*", "<html> <head> <title> <body> page list a b inner p1 l1 p2 s"},
        {"#b", "b"},
        {".item", "a b"},
        {".item.first", "a"},
        {"li.item#b", "b"},
        {".card", "inner p2"},
        {"div .card", "inner p2"},
        {"div > .card", "inner p2"},
        {"#page > p", "p2"},
        {"#page p", "p1 p2"},
        {"ul li, #l1", "a b l1"},
        {"#l1, ul li", "a b l1"},
        {"[data-kind]", "a"},
        {"[data-kind=ride]", "a"},
        {"li[data-kind='ride']", "a"},
        {"[data-kind=\"bus\"]", ""},
        {"[class~=note]", "p2"},
        {"[lang|=zh]", "l1"},
        {"[href^='/x']", "l1"},
        {"[href$=\"y=1\"]", "l1"},
        {"[href*=\"?\"]", "l1"},
        {"body > div > ul > li.first", "a"},
        {"html div div p a", "l1"},
        {"span", ""},
        {"a:hover", nullptr},
        {"li + li", nullptr},
        {"li ~ li", nullptr},
        {"", nullptr},
        {"#", nullptr},
        {"[href", nullptr},
        {"div >", nullptr},
        {"> div", nullptr},
        {"a,", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        auto found = dom.select(nullptr, c.selector, false);
        // This has to stop the test on a mismatch: a selector read against expectation would
        // otherwise go on to compare a string with a null pointer.
        ASSERT_EQ(found.has_value(), c.matched != nullptr);
        if (found) {
            EXPECT_EQ(ids(*found), c.matched);
        }
    }
    // Within an element, and the first only.
    WebNode* page = dom.elementById("page");
    ASSERT_TRUE(page);
    EXPECT_EQ(ids(*dom.select(page, ".card", false)), "inner p2");
    // No div lies under #inner, so the `div` part can only be met by #inner itself or by #page
    // above it. The scope limits which elements are returned, not which ancestors may take part in
    // a match.
    EXPECT_EQ(ids(*dom.select(dom.elementById("inner"), "div p", false)), "p1") << "ancestors outside the scope count";
    EXPECT_EQ(ids(*dom.select(nullptr, "p", true)), "p1");
    EXPECT_EQ(ids(dom.elementsByTagName(page, "p")), "p1 p2");
    // A long chain over a deep page answers at once.
    std::string deep;
    // The divs are never closed, so the parser nests them 200 deep, with the p inside the
    // innermost.
    for (int i = 0; i < 200; ++i) deep += "<div>";
    deep += "<p id=\"end\">x</p>";
    WebDOM deepDom(deep);
    std::string chain;
    // Thirty `div` parts and the last one make 31 compounds, which must be read. Doubling the
    // chain below makes 61, which must be refused, so the limit on parts has to lie between the
    // two.
    for (int i = 0; i < 30; ++i) chain += "div ";
    EXPECT_EQ(ids(*deepDom.select(nullptr, chain + "span", false)), "");
    EXPECT_EQ(ids(*deepDom.select(nullptr, chain + "p", false)), "end");
    EXPECT_FALSE(deepDom.select(nullptr, chain + chain + "p", false)) << "more parts than it reads";
}

TEST(WebDOM, TextsAttributesAndStylesChange) {
    WebDOM dom(kDomPage);
    EXPECT_EQ(dom.title(), "积分 商城");
    WebNode* list = dom.elementById("list");
    WebNode* a = dom.elementById("a");
    ASSERT_TRUE(list && a);
    // The id is copied while the node exists. setText on the list destroys its li children, so `a`
    // must not be read after that call.
    const std::uint32_t removed = a->id;
    EXPECT_EQ(WebDOM::textContent(*list), "一二");
    // The two li elements touch in the markup and their texts join without a space, while the
    // white space between the other blocks collapses to one space each.
    EXPECT_EQ(WebDOM::innerText(*dom.body()), "一二 链接 尾");
    EXPECT_NE(WebDOM::textContent(*dom.body()).find("不是元素"), std::string::npos) << "textContent keeps the script's text";

    const auto version = dom.version();
    // The tags in the new text are characters, not markup: textContent gives them back as they
    // were set, and no b element is made.
    dom.setText(*list, "新 <b>文本</b>");
    EXPECT_GT(dom.version(), version);
    EXPECT_EQ(WebDOM::textContent(*list), "新 <b>文本</b>");
    EXPECT_EQ(dom.node(removed), nullptr) << "a removed node's id answers nothing";
    EXPECT_EQ(dom.elementById("a"), nullptr);

    WebNode* p2 = dom.elementById("p2");
    dom.setAttribute(*p2, "Data-X", "1");
    EXPECT_EQ(*p2->attribute("data-x"), "1");
    dom.removeAttribute(*p2, "class");
    EXPECT_EQ(p2->attribute("class"), nullptr);

    struct StyleCase {
        const char* style;
        const char* display;  // what is set
        const char* written;  // the attribute after
    };
    // The cases cover an empty attribute, a property name in capitals that is replaced rather than
    // doubled, and semicolons inside quotes, which must not end a declaration. What is written
    // back ends each declaration with a semicolon.
    const StyleCase styles[] = {
        {"", "none", "display: none;"},
        {"color: red; DISPLAY: block", "none", "color: red; display: none;"},
        {"background: url('a;b.png'); display:block", "", "background: url('a;b.png');"},
        {"content: \"x;y\"", "inline", "content: \"x;y\"; display: inline;"},
    };
    for (const auto& c : styles) {
        SCOPED_TRACE(c.style);
        // The whole attribute is replaced first, so no case sees what the one before it left on
        // the shared element.
        dom.setAttribute(*p2, "style", c.style);
        dom.setStyleProperty(*p2, "display", c.display);
        EXPECT_EQ(*p2->attribute("style"), c.written);
        EXPECT_EQ(WebDOM::styleProperty(*p2, "display"), c.display);
    }
}

TEST(WebDOM, WhatIsAddedCountsAgainstTheBudgetAndWhatIsReplacedIsGivenBack) {
    // Steps of 1 MiB against a budget of 4 MiB: 64 of them would add sixteen times the budget, so
    // a case can only run to the end if replaced or removed content is given back.
    constexpr std::size_t kBudget = 4u << 20;
    const std::string mebibyte(1u << 20, 'x');
    struct Case {
        const char* name;
        std::function<bool(WebDOM&, WebNode&, int)> step;  // the step'th change; false: refused
        bool refused;  // whether 64 such steps meet the budget
    };
    // In the first case three values fit, and the fourth reaches 4 MiB by its characters alone, so
    // names and fixed costs take it over. The rewriting cases append the step number, which makes
    // each value differ from the last.
    const Case cases[] = {
        {"attribute after attribute",
         [&](WebDOM& d, WebNode& p, int i) { return d.setAttribute(p, "data-" + std::to_string(i), mebibyte); }, true},
        {"new attributes beside rewritten texts",
         [&](WebDOM& d, WebNode&, int i) {
             WebNode* target = i % 2 ? d.elementById("p2") : d.elementById("list");
             // When the attribute is refused, && stops before the text is set, so the refused step
             // leaves the version where it was.
             return d.setAttribute(*target, "title" + std::to_string(i), mebibyte) && d.setText(*target, mebibyte);
         },
         true},
        {"one attribute rewritten", [&](WebDOM& d, WebNode& p, int i) { return d.setAttribute(p, "data-a", mebibyte + std::to_string(i)); }, false},
        {"one text rewritten", [&](WebDOM& d, WebNode& p, int i) { return d.setText(p, mebibyte + std::to_string(i)); }, false},
        {"a style rewritten", [&](WebDOM& d, WebNode& p, int i) { return d.setStyleProperty(p, "background", mebibyte + std::to_string(i)); }, false},
        {"set and removed",
         [&](WebDOM& d, WebNode& p, int i) {
             const std::string name = "data-" + std::to_string(i);
             // The answer is kept before the removal, because the step reports whether the
             // addition was admitted.
             const bool set = d.setAttribute(p, name, mebibyte);
             d.removeAttribute(p, name);
             return set;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebDOM dom(kDomPage, kBudget);
        // The limit is counted from the tree as parsed, so the page's own size does not use up the
        // budget.
        const std::size_t parsed = dom.bytes();
        EXPECT_EQ(dom.byteLimit(), parsed + kBudget);
        WebNode* p2 = dom.elementById("p2");
        ASSERT_TRUE(p2);
        int refusedAt = -1;
        for (int i = 0; i < 64 && refusedAt < 0; ++i) {
            const auto version = dom.version();
            if (!c.step(dom, *p2, i)) {
                refusedAt = i;
                EXPECT_EQ(dom.version(), version) << "a refused change changes nothing";
            }
            ASSERT_LE(dom.bytes(), dom.byteLimit());
        }
        EXPECT_EQ(refusedAt >= 0, c.refused) << refusedAt;
        if (c.refused) {
            // The refused change brings 1 MiB and a little more, so the tree must already stand
            // within about that distance of the limit. The 2 MiB margin leaves room for names and
            // fixed costs.
            EXPECT_GT(dom.bytes(), parsed + kBudget - (2u << 20)) << "refused only near the budget";
        }
    }

    // Taking away gives room back: the tree empties to what remains.
    WebDOM dom(kDomPage, kBudget);
    WebNode* list = dom.elementById("list");
    WebNode* p2 = dom.elementById("p2");
    const std::size_t parsed = dom.bytes();
    EXPECT_TRUE(dom.setAttribute(*p2, "data-a", mebibyte));
    EXPECT_TRUE(dom.setText(*list, mebibyte + mebibyte));
    EXPECT_GT(dom.bytes(), 3 * mebibyte.size());
    // 1 MiB in data-a and 2 MiB in the list are counted already, and 2 MiB more would make 5
    // against a budget of 4.
    EXPECT_FALSE(dom.setAttribute(*p2, "data-b", mebibyte + mebibyte));
    dom.removeAttribute(*p2, "data-a");
    // This destroys everything under the body, including the nodes `list` and `p2` point to, so
    // neither may be used from here on. The count falls below the parsed size because the page's
    // original content goes too.
    EXPECT_TRUE(dom.setText(*dom.body(), ""));
    EXPECT_LT(dom.bytes(), parsed);
    // 3 MiB fit only if the list's 2 MiB were really given back; still counted, they would make 5.
    EXPECT_TRUE(dom.setText(*dom.documentElement(), mebibyte + mebibyte + mebibyte));
}

TEST(WebDOM, TheMarkupWrittenBackReadsIntoTheSameTree) {
    // Between them the pages hold escaped characters, a void element, line breaks at the start of
    // pre and textarea (the parser drops the first one), raw text in style, a comment, foreign and
    // custom elements, and markup without html, head or body.
    const std::string pages[] = {
        kDomPage,
        R"(<p title="a &quot;q&quot; &amp; &lt;b&gt;">1 &lt; 2 &amp;&amp; 3 &gt; 2&nbsp;!</p><br><img src="x.png" alt="">)",
        "<pre>\n\nkept</pre><textarea>\nline</textarea><style>p > a { color: red }</style>",
        "<table><tr><td>1</td></tr></table><select><option>一</option></select><!-- 注释 -->",
        "<svg><circle r=\"1\"></circle></svg><custom-tag a=\"1\">自定</custom-tag>",
        "no html at all",
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page);
        WebDOM dom(page);
        const std::string once = dom.html(false);
        // The second writing is compared with the first and not with the page, because parsing
        // adds what the source leaves out, such as a tbody around the tr.
        EXPECT_EQ(WebDOM(once).html(false), once);
    }
    // Marked, every element names its node; the marks are not part of the tree.
    WebDOM dom(kDomPage);
    const std::string marked = dom.html(true);
    WebDOM reread(marked);
    for (WebNode* element : reread.elementsByTagName(nullptr, "*")) {
        const std::string* mark = element->attribute(platform::kWebNodeAttribute);
        ASSERT_TRUE(mark) << element->name;
        // The two trees number their nodes separately, so the mark is looked up in `dom`, whose
        // ids were written, and never in `reread`.
        WebNode* original = dom.node(static_cast<std::uint32_t>(std::stoul(*mark)));
        ASSERT_TRUE(original);
        EXPECT_EQ(original->name, element->name);
    }
    // `reread` took the marks in as ordinary attributes, so this equality also requires
    // html(false) to leave that attribute out.
    EXPECT_EQ(reread.html(false), dom.html(false));
}

}  // namespace
