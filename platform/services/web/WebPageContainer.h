/*
 * Answers litehtml's calls while it parses, lays out and paints one page: fonts, text, images,
 * stylesheets, backgrounds, borders and clips. litehtml gets a font handle from create_font and
 * passes it back to text_width, draw_text and delete_font; font() turns that handle into the Font
 * holding the Pango objects. set_clip and del_clip carry no drawing context, so clips are kept in
 * clips_ and applyClips is handed the context. Painting belongs between beginDrawing and
 * endDrawing. Address, base, caption, counters and flags describe a single page.
 */
#pragma once
// The document container under WebDocument (its own sources only): what litehtml asks of the
// platform, answered with Pango in the pinned font setup and Cairo. See WebDocument.h.

#include <litehtml/litehtml.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/web/WebDocument.h"

// Same tags and names as Pango's own typedefs, which C++ allows to be repeated, so includers of
// this header need no Pango headers.
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

class WebPageContainer final : public litehtml::document_container {
public:
    // Keeps a reference to resources, which must therefore outlive the container.
    WebPageContainer(std::string address, WebResources& resources);
    // Font and GlyphRun hold raw Pango pointers and have no destructors, so destroying fonts_
    // alone would leave those objects allocated.
    ~WebPageContainer();

    // Only stores the value: a document already laid out keeps its layout until it is rendered
    // again.
    void setViewport(const WebViewport& viewport) { viewport_ = viewport; }
    // The address references resolve against: the page's, or its <base>.
    const std::string& baseAddress() const { return base_; }
    std::string resolve(const char* reference, const char* baseurl = nullptr) const;
    const std::string& caption() const { return caption_; }

    // Drawing: the context and the area drawn (drawing coordinates), set around a draw.
    void beginDrawing(cairo_t* cr, const litehtml::position& area);
    void endDrawing();

    // The bounds' bookkeeping.
    bool admitsStylesheet(std::size_t length);
    bool waitsForStylesheets() const { return waitingStylesheets_; }
    bool wasCut() const { return cut_; }
    void noteCut() { cut_ = true; }

    // litehtml::document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const char* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const char* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char* src, const char* baseurl, bool redraw_on_ready) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
    void set_cursor(const char* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    // Takes no argument, so it can only mean the clip set last; calls to set_clip and del_clip
    // have to nest.
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const char* tag_name, const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    void split_text(const char* text, const std::function<void(const char*)>& on_word,
                    const std::function<void(const char*)>& on_space) override;

private:
    // Copying a run copies the two pointers, not what they point to, so two copies must not both
    // be released.
    struct GlyphRun {
        PangoFont* font = nullptr;
        PangoGlyphString* glyphs = nullptr;
        double x = 0;
    };
    struct ShapedWord {
        int width = 0;
        std::vector<GlyphRun> runs;
    };
    struct Font {
        PangoFontDescription* description = nullptr;
        PangoLayout* layout = nullptr;
        int size = 0;
        bool bold = false;
        bool italic = false;
        // A mask of litehtml's font_decoration bits, so underline and line-through can be set
        // together.
        unsigned decoration = 0;
        litehtml::font_metrics metrics;
        double underlinePosition = 0;   // below the baseline, positive
        double underlineThickness = 1;
        // Keyed by the text alone, which is enough because each Font has its own map: the same
        // text has other glyphs and widths in another font.
        std::unordered_map<std::string, ShapedWord> words;
    };
    struct Clip {
        litehtml::position box;
        litehtml::border_radiuses radius;
        bool validX = true;
        bool validY = true;
    };

    Font* font(litehtml::uint_ptr handle) const;
    const ShapedWord& shaped(Font& font, const char* text);
    static void freeWord(ShapedWord& word);
    void applyClips(cairo_t* cr) const;
    std::shared_ptr<CGImage> imageFor(const std::string& address);

    std::string address_;
    std::string base_;
    WebResources& resources_;
    WebViewport viewport_;
    std::string caption_;
    // Held by pointer, so a Font* stays valid when the vector grows.
    std::vector<std::unique_ptr<Font>> fonts_;
    std::vector<Clip> clips_;
    cairo_t* drawing_ = nullptr;
    litehtml::position area_;
    // A set, so an address asked for twice counts once towards the limit.
    std::set<std::string> images_;  // the addresses asked for, at most kWebPageMaximumImages
    std::size_t stylesheets_ = 0;
    std::size_t styleBytes_ = 0;
    bool waitingStylesheets_ = false;
    bool cut_ = false;
};

}  // namespace platform
