#pragma once
// A page as the web view shows it: parsed, styled, laid out and drawn by litehtml (HTML5
// parsing by gumbo, CSS 2 and much of CSS 3), through a container over this layer's graphics.
//
// Units: one CSS pixel is one point; the page is laid out at the view's width, with the media
// a phone's browser has (type "screen", width and height of the view, device width and height
// of the screen in points, its scale as the resolution). Text is set in the pinned font setup
// of every label (FontSystem.h): every family is Noto Sans CJK SC, weights from 600 up use its
// bold face, italics lean the regular glyphs; Chinese text breaks between any two characters,
// except before closing and after opening punctuation. The default font is 16 px, as in a
// browser; the page's own style sheets come after the default one.
//
// Bounds, for whatever a server sends (texts of more than kWebPageMaximumLength bytes are
// refused by the caller before parsing): nesting is cut at kWebPageMaximumDepth
// (WebNesting.h); at most kWebPageMaximumStylesheets style sheets (style elements, linked and
// imported sheets together) of at most kWebPageMaximumStyleLength bytes in all are read, later
// ones are left out; at most kWebPageMaximumImages images are asked for, later ones draw
// nothing.
//
// Resources: images and linked style sheets come from the host (WebResources), by address.
// An image that is not there yet takes no room and draws nothing; when it arrives the host
// lays the page out again (relayout). A style sheet not there yet is asked for and the host
// builds the document again once it arrives (waitsForStylesheets).
//
// Pages with scripts (WebPageScript.h) are laid out from the markup of their script tree, where
// every element carries its node (kWebNodeAttribute, WebDOM.h): links and hits name the node, so
// that a tap reaches the scripts' handlers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class CGImage;
typedef struct _cairo cairo_t;

namespace platform {

// A page of more bytes is refused, as a reply over its bound (-1103).
inline constexpr std::uint64_t kWebPageMaximumLength = 2ull * 1024 * 1024;
inline constexpr std::size_t kWebPageMaximumStylesheets = 32;
inline constexpr std::size_t kWebPageMaximumStyleLength = 512 * 1024;
inline constexpr std::size_t kWebPageMaximumImages = 100;

// What a document needs from the view that shows it.
class WebResources {
public:
    virtual ~WebResources() = default;
    // The image at an address; nullptr while it loads or when it could not be had. The first
    // question about an address starts its load.
    virtual std::shared_ptr<CGImage> webImage(const std::string& address) = 0;
    // A linked style sheet's text; nullopt while it loads (the first question starts the
    // load), empty when it could not be had.
    virtual std::optional<std::string> webStylesheet(const std::string& address) = 0;
};

// The screen a page is laid out for (points).
struct WebViewport {
    CGFloat width = 375;
    CGFloat height = 667;
    CGSize device{375, 667};
    CGFloat scale = 2;
};

struct WebLink {
    std::string text;     // the link's text, white space collapsed
    std::string href;     // as written
    std::string address;  // resolved against the page's address
    CGRect frame;         // the union of its boxes, in page coordinates
    std::uint32_t node = 0;  // its node in the page's script tree (0: the page has none)
};

// A block of the page with text of its own, as a reader of the screen finds it.
struct WebText {
    std::string text;
    CGRect frame;
};

class WebDocument {
public:
    // `address` is the page's own (references resolve against it, or against its <base>).
    // `resources` must outlive the document. The page is laid out for the viewport at once.
    WebDocument(std::string_view html, std::string address, WebResources& resources, const WebViewport& viewport);
    ~WebDocument();
    WebDocument(const WebDocument&) = delete;
    WebDocument& operator=(const WebDocument&) = delete;

    // Lays the page out for a viewport; relayout() does it again for the same one (images came).
    void layout(const WebViewport& viewport);
    void relayout();
    const WebViewport& viewport() const { return viewport_; }
    // The laid-out page: at least the viewport's width, its content's height.
    CGSize size() const;
    // Draws the part `rect` (page coordinates) of the page with that rect's origin at the
    // context's origin (its user space in points); the root's background fills the whole rect.
    void draw(cairo_t* cr, CGRect rect) const;

    const std::string& address() const { return address_; }
    std::string title() const;
    std::vector<WebLink> links() const;
    // The link whose boxes hold a point (page coordinates), the innermost.
    std::optional<WebLink> linkAt(CGPoint point) const;
    // The src of every img, as written, in page order.
    std::vector<std::string> imageSources() const;
    // The node of the innermost element at a point (page coordinates) that names one; 0 for none.
    std::uint32_t nodeAt(CGPoint point) const;
    std::vector<WebText> texts() const;
    // The border boxes of the elements a CSS selector matches, in page coordinates (inline
    // elements: the union of their boxes).
    std::vector<CGRect> boxes(const std::string& selector) const;

    // A linked style sheet was asked for that has not arrived.
    bool waitsForStylesheets() const;
    // Whether a bound left something out (nesting, style sheets, images).
    bool wasCut() const;

    struct Engine;

private:
    std::string address_;
    WebViewport viewport_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace platform
