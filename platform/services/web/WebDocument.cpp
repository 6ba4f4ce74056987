/*
 * Turns a page's markup into a litehtml document, lays it out for a viewport, and then draws it
 * and answers questions about its links, texts, images and boxes. The constructor limits the
 * markup, builds the document and lays it out once; layout() serves a new viewport and relayout()
 * repeats the last width. The queries read the positions the latest render left, so their answers
 * hold only until the next one. Points and rectangles are in page coordinates, and the node ids
 * written into the markup lead from a laid-out element back to the scripts' tree. Without a
 * document the queries answer empty, null or zero values.
 */
#include "platform/services/web/WebDocument.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/services/web/WebDOM.h"
#include "platform/services/web/WebNesting.h"
#include "platform/services/web/WebPageContainer.h"

namespace platform {

namespace {

// What every page starts from: the defaults of a phone's browser (HTML's rendering rules).
constexpr const char* kWebDefaultStyle = R"css(
html { display: block; color: #000000; background-color: transparent; }
head, link, meta, script, style, title, base, template, noscript, datalist, param, area, map, dialog,
input[type="hidden"] { display: none; }
body { display: block; margin: 8px; }
address, article, aside, blockquote, center, details, dd, div, dl, dt, fieldset, figcaption, figure,
footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, listing, main, menu, nav, ol, p,
plaintext, pre, section, summary, ul, xmp { display: block; }
p, dl, blockquote, figure, pre, xmp, plaintext, listing { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
ul, ol, menu { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul, ul menu { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ul ul ul, ol ol ul, ol ul ul, ul ol ul { list-style-type: square; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
br { display: block; }
dd { margin-left: 40px; }
center { text-align: center; }
hr { border-top: 1px solid #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; height: 0; }
pre, xmp, plaintext, listing { white-space: pre; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
colgroup { display: table-column-group; }
col { display: table-column; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
button { display: inline-block; padding: 1px 6px; border: 1px solid #767676; background-color: #efefef;
         border-radius: 3px; text-align: center; }
input, select, textarea { display: inline-block; border: 1px solid #767676; padding: 1px 2px; }
)css";

// The default stylesheet is parsed on first use and then shared by every document. The context is
// never deleted, so no order of destruction at exit can take it from a document that is still
// alive.
litehtml::context& webDefaultContext() {
    static litehtml::context* context = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(kWebDefaultStyle);
        return c;
    }();
    return *context;
}

std::string webTextOf(const litehtml::element::ptr& el) {
    litehtml::tstring text;
    el->get_text(text);
    return collapseWebWhiteSpace(text);
}

// Inline-block is not inline here: such elements, among them img and button under the default
// style, have a box of their own and are measured by it.
bool webIsInline(const litehtml::element::ptr& el) {
    const auto display = el->get_display();
    return display == litehtml::display_inline || display == litehtml::display_inline_text;
}

// The element's border box (inline elements: the union of their boxes), page coordinates.
CGRect webFrameOf(const litehtml::element::ptr& el) {
    const litehtml::position placement = el->get_placement();
    if (webIsInline(el)) {
        litehtml::position::vector boxes;
        el->get_inline_boxes(boxes);
        // The null rectangle adds nothing to a union. Starting from a zero rectangle instead would
        // stretch each frame to the page's origin.
        CGRect frame = CGRectNull;
        for (const auto& box : boxes) {
            frame = CGRectUnion(frame, CGRectMake(placement.x + box.x, placement.y + box.y, box.width, box.height));
        }
        // An inline element without boxes still has a place, so it gets an empty frame there
        // rather than a null one.
        return CGRectIsNull(frame) ? CGRectMake(placement.x, placement.y, 0, 0) : frame;
    }
    // The placement is the content box, so padding and border are added on each side. With content
    // at x 20 and width 100, padding 6 and border 1, the frame starts at 13 and is 114 wide.
    return CGRectMake(placement.x - el->padding_left() - el->border_left(),
                      placement.y - el->padding_top() - el->border_top(),
                      placement.width + el->padding_left() + el->padding_right() + el->border_left() + el->border_right(),
                      placement.height + el->padding_top() + el->padding_bottom() + el->border_top() + el->border_bottom());
}

bool webIsTag(const litehtml::element::ptr& el, std::string_view tag) {
    const char* name = el ? el->get_tagName() : nullptr;
    return name && tag == name;
}

// 0 stands for no node, which is free for that use because the tree numbers its nodes from 1. An
// attribute that does not start with a number gives 0 as well.
std::uint32_t webNodeOf(const litehtml::element::ptr& el) {
    const char* node = el ? el->get_attr(kWebNodeAttribute) : nullptr;
    return node ? static_cast<std::uint32_t>(std::strtoul(node, nullptr, 10)) : 0;
}

// The colour behind the whole page: that of the root if it is not fully transparent, else the
// body's, else white. The default style makes html transparent, so a page that colours only its
// body still fills the canvas. Only the colour counts; a background image alone does not.
litehtml::web_color webCanvasColor(const litehtml::element::ptr& root) {
    for (const auto& el : {root, root ? root->select_one("body") : nullptr}) {
        if (!el) continue;
        if (const litehtml::background* bg = el->get_background(true); bg && bg->m_color.alpha > 0) return bg->m_color;
    }
    return litehtml::web_color(255, 255, 255);
}

}  // namespace

// Members are destroyed in reverse order of declaration, so `document` has to stay below
// `container`.
struct WebDocument::Engine {
    Engine(std::string address, WebResources& resources) : container(std::move(address), resources) {}
    WebPageContainer container;  // outlives the document, which gives its fonts back on destruction
    litehtml::document::ptr document;
    // The width of the last layout in whole pixels, kept for relayout().
    int width = 0;
};

// The engine is given address_ and not the parameter, which has been moved from by then, so the
// class must declare address_ before engine_.
WebDocument::WebDocument(std::string_view html, std::string address, WebResources& resources,
                         const WebViewport& viewport)
    : address_(std::move(address)), viewport_(viewport), engine_(std::make_unique<Engine>(address_, resources)) {
    // The length limit comes first, which also bounds what cutWebNesting has to read. It answers a
    // value only when it had to change the markup; otherwise the text is used as it is.
    const std::string_view text = html.substr(0, kWebPageMaximumLength);
    std::optional<std::string> cut = cutWebNesting(text);
    if (cut) engine_->container.noteCut();
    const std::string source = cut ? std::move(*cut) : std::string(text);
    // The container needs the viewport before the document is made, because litehtml asks it for
    // the media features while building the styles.
    engine_->container.setViewport(viewport_);
    engine_->document = litehtml::document::createFromString(source.c_str(), &engine_->container, &webDefaultContext());
    layout(viewport_);
}

WebDocument::~WebDocument() = default;

// The viewport is stored even without a document, since size() then answers from it. With one, the
// order matters: the container learns the new size, media_changed() chooses the media rules by it,
// and only then does render place the elements with the right styles.
void WebDocument::layout(const WebViewport& viewport) {
    viewport_ = viewport;
    engine_->container.setViewport(viewport);
    if (!engine_->document) return;
    engine_->document->media_changed();
    // litehtml lays out in whole pixels: 390.5 becomes 391, and a width of zero or less becomes 1.
    engine_->width = std::max(1, static_cast<int>(std::lround(viewport.width)));
    engine_->document->render(engine_->width);
}

// Places the elements again at the width of the last layout, without choosing the media rules
// anew. A changed viewport needs layout() instead.
void WebDocument::relayout() {
    if (engine_->document) engine_->document->render(engine_->width);
}

CGSize WebDocument::size() const {
    if (!engine_->document) return CGSizeMake(viewport_.width, 0);
    // The page is at least as wide as the viewport: at 390, content 300 wide answers 390 and
    // content 600 wide answers 600. The height is the content's own and may be less than the
    // viewport's.
    return CGSizeMake(std::max<CGFloat>(viewport_.width, engine_->document->width()), engine_->document->height());
}

void WebDocument::draw(cairo_t* cr, CGRect rect) const {
    // The negated comparisons also turn away a NaN size, which `<= 0` would let through.
    if (!cr || !engine_->document || !(rect.size.width > 0) || !(rect.size.height > 0)) return;
    // litehtml draws at whole pixels, so the offset is split. For an origin of 10.25 the document
    // is drawn at -10 and cairo shifts it by the remaining -0.25. That shift would bare a strip at
    // the far edge, which the extra pixel in the area covers: a height of 100 gives 101, reaching
    // down to 100.75.
    const double x = std::floor(rect.origin.x), y = std::floor(rect.origin.y);
    const litehtml::position area(0, 0, static_cast<int>(std::ceil(rect.size.width)) + 1,
                                  static_cast<int>(std::ceil(rect.size.height)) + 1);
    cairo_save(cr);
    cairo_translate(cr, x - rect.origin.x, y - rect.origin.y);
    // The canvas is filled before the page is drawn, so the part of the area beyond the page's
    // content gets the page's colour too.
    const litehtml::web_color canvas = webCanvasColor(engine_->document->root());
    cairo_set_source_rgba(cr, canvas.red / 255.0, canvas.green / 255.0, canvas.blue / 255.0, canvas.alpha / 255.0);
    cairo_rectangle(cr, 0, 0, area.width, area.height);
    cairo_fill(cr);
    engine_->container.beginDrawing(cr, area);
    engine_->document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), -static_cast<int>(x), -static_cast<int>(y), &area);
    engine_->container.endDrawing();
    cairo_restore(cr);
}

std::string WebDocument::title() const { return collapseWebWhiteSpace(engine_->container.caption()); }

std::vector<WebLink> WebDocument::links() const {
    std::vector<WebLink> out;
    if (!engine_->document) return out;
    for (const auto& el : engine_->document->root()->select_all("a")) {
        const char* href = el->get_attr("href");
        // An a element without href is no link and is skipped, while an empty href is kept. Each
        // entry carries the address both as written and as resolved by the container.
        if (!href) continue;
        out.push_back({webTextOf(el), href, engine_->container.resolve(href), webFrameOf(el), webNodeOf(el)});
    }
    return out;
}

std::optional<WebLink> WebDocument::linkAt(CGPoint point) const {
    if (!engine_->document) return std::nullopt;
    const int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
    // The hit is the innermost element, often a text or an image inside the link, so the walk goes
    // up to the nearest a with an href. One without href does not end the walk.
    for (auto el = engine_->document->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* href = webIsTag(el, "a") ? el->get_attr("href") : nullptr;
        if (href) return WebLink{webTextOf(el), href, engine_->container.resolve(href), webFrameOf(el), webNodeOf(el)};
    }
    return std::nullopt;
}

std::vector<std::string> WebDocument::imageSources() const {
    std::vector<std::string> out;
    if (!engine_->document) return out;
    for (const auto& el : engine_->document->root()->select_all("img")) {
        // Sources are given as written, not resolved, and an image used twice is listed twice.
        if (const char* src = el->get_attr("src")) out.emplace_back(src);
    }
    return out;
}

std::uint32_t WebDocument::nodeAt(CGPoint point) const {
    if (!engine_->document) return 0;
    const int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
    // Texts carry no attributes, so a hit on one is answered by its nearest marked ancestor. A
    // page laid out from unmarked markup answers 0 everywhere.
    for (auto el = engine_->document->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        if (const std::uint32_t node = webNodeOf(el)) return node;
    }
    return 0;
}

std::vector<WebText> WebDocument::texts() const {
    std::vector<WebText> out;
    if (!engine_->document) return out;
    // Each visible block yields one entry made of its direct inline children, then its children
    // are visited for their own. `<div>a<b>b</b><p>c</p></div>` gives "ab" with the div's frame
    // and then "c" with the p's. An element that is not visible leaves out everything under it.
    std::function<void(const litehtml::element::ptr&)> visit = [&](const litehtml::element::ptr& el) {
        if (!el->is_visible()) return;
        if (!webIsInline(el)) {
            std::string text;
            for (std::size_t i = 0; i < el->get_children_count(); ++i) {
                auto child = el->get_child(static_cast<int>(i));
                if (!child || !child->is_visible() || !webIsInline(child)) continue;
                litehtml::tstring part;
                child->get_text(part);
                text += part;
            }
            // White space is collapsed after joining, so spaces that meet where two parts touch
            // become one, and a block holding only white space gives no entry.
            text = collapseWebWhiteSpace(text);
            if (!text.empty()) out.push_back({text, webFrameOf(el)});
        }
        for (std::size_t i = 0; i < el->get_children_count(); ++i) visit(el->get_child(static_cast<int>(i)));
    };
    if (auto body = engine_->document->root()->select_one("body")) visit(body);
    return out;
}

std::vector<CGRect> WebDocument::boxes(const std::string& selector) const {
    std::vector<CGRect> out;
    if (!engine_->document) return out;
    // The selector is read by litehtml and not by WebDOM::select, so what the two accept may
    // differ.
    for (const auto& el : engine_->document->root()->select_all(selector)) out.push_back(webFrameOf(el));
    return out;
}

bool WebDocument::waitsForStylesheets() const { return engine_->container.waitsForStylesheets(); }

bool WebDocument::wasCut() const { return engine_->container.wasCut(); }

}  // namespace platform
