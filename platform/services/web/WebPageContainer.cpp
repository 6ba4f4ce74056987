/*
 * Gives litehtml the surroundings it needs to lay out and paint a page: pinned fonts measured and
 * drawn with Pango, boxes painted with cairo, and images and style sheets fetched through
 * resources_. During layout litehtml makes fonts, splits text and asks for widths; during painting
 * it calls the draw methods between beginDrawing and endDrawing, and these reuse the words shaped
 * for measuring. References are resolved against base_, which starts as the page address. Limits
 * on images and style sheets are counted here, and going past one sets cut_ and drops the resource
 * instead of failing the page. Work on Pango objects is done under textLock().
 */
#include "platform/services/web/WebPageContainer.h"

#include <cairo.h>
#include <litehtml/el_style.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/GlyphCoverage.h"
#include "platform/services/web/WebReference.h"

namespace platform {

namespace {

// Italics lean the regular glyphs this far (the pinned family has no italic face).
constexpr double kWebItalicSlant = 0.2;
// Shaped words kept per font before the cache starts again (a page has a few thousand).
constexpr std::size_t kWebShapedWordsPerFont = 20000;

void webSetColor(cairo_t* cr, const litehtml::web_color& color) {
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// Adds one corner to the current path. The unit circle is scaled to the two radii only while the
// arc is added, so a later stroke keeps an even width. A zero radius would make the scale matrix
// singular and put the context in an error state, hence the plain line to the corner.
void webEllipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) {
    if (rx <= 0 || ry <= 0) {
        cairo_line_to(cr, cx, cy);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
}

// A rectangle with elliptical corners, clamped so that opposite corners never overlap.
void webRoundedRect(cairo_t* cr, double x, double y, double w, double h, litehtml::border_radiuses r) {
    // Shrinks two radii that share a side in proportion until they fit it, rounding down. Radii of
    // 80 and 80 on a side of 80 give k = 0.5 and become 40 and 40. The second test keeps a
    // negative length with zero radii from dividing by zero.
    auto fit = [](int& a, int& b, double length) {
        if (a + b > length && a + b > 0) {
            const double k = length / (a + b);
            a = static_cast<int>(a * k);
            b = static_cast<int>(b * k);
        }
    };
    fit(r.top_left_x, r.top_right_x, w);
    fit(r.bottom_left_x, r.bottom_right_x, w);
    fit(r.top_left_y, r.bottom_left_y, h);
    fit(r.top_right_y, r.bottom_right_y, h);
    const double pi = M_PI;
    // A new sub-path drops any current point, so no stray line joins this shape to what was added
    // before.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + r.top_left_x, y);
    cairo_line_to(cr, x + w - r.top_right_x, y);
    webEllipseArc(cr, x + w - r.top_right_x, y + r.top_right_y, r.top_right_x, r.top_right_y, -pi / 2, 0);
    cairo_line_to(cr, x + w, y + h - r.bottom_right_y);
    webEllipseArc(cr, x + w - r.bottom_right_x, y + h - r.bottom_right_y, r.bottom_right_x, r.bottom_right_y, 0, pi / 2);
    cairo_line_to(cr, x + r.bottom_left_x, y + h);
    webEllipseArc(cr, x + r.bottom_left_x, y + h - r.bottom_left_y, r.bottom_left_x, r.bottom_left_y, pi / 2, pi);
    cairo_line_to(cr, x, y + r.top_left_y);
    webEllipseArc(cr, x + r.top_left_x, y + r.top_left_y, r.top_left_x, r.top_left_y, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

bool webHasRadius(const litehtml::border_radiuses& r) {
    return r.top_left_x || r.top_left_y || r.top_right_x || r.top_right_y || r.bottom_left_x || r.bottom_left_y ||
           r.bottom_right_x || r.bottom_right_y;
}

bool webVisible(const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
}

bool webSameBorder(const litehtml::border& a, const litehtml::border& b) {
    return a.width == b.width && a.style == b.style && a.color.red == b.color.red && a.color.green == b.color.green &&
           a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

// Sets the dash pattern from the line width: a dashed border 2 wide gets 6 on and 6 off, a dotted
// one 2 on and 2 off. The last branch clears the pattern, since a dash stays on the context until
// it is replaced, and the remaining styles are stroked as an unbroken line.
void webDash(cairo_t* cr, litehtml::border_style style, double width) {
    if (style == litehtml::border_style_dashed) {
        const double dash[] = {width * 3, width * 3};
        cairo_set_dash(cr, dash, 2, 0);
    } else if (style == litehtml::border_style_dotted) {
        const double dash[] = {width, width};
        cairo_set_dash(cr, dash, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// One UTF-8 code point at `i` (advancing it); 0xFFFD for a broken sequence.
char32_t webNextCodePoint(const char* text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an invalid
    // lead.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // The text must end in NUL: the terminator is no continuation byte, so a sequence cut off
        // at the end stops here before reading past it. Only the lead byte is skipped, and
        // decoding resumes at the very next byte.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return code;
}

// Characters a line may break before and after (Chinese, Japanese and Korean ideographs and
// syllables, full-width forms).
bool webBreaksAround(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that never starts a line (it stays with the character before).
bool webClosingPunctuation(char32_t c) {
    switch (c) {
        case U'，': case U'。': case U'、': case U'；': case U'：': case U'？': case U'！': case U'）': case U'」':
        case U'』': case U'】': case U'》': case U'〉': case U'”': case U'’': case U'…': case U'．': case U'～':
        case U'〕': case U'］': case U'｝': case U'%': case U',': case U'.': case U';': case U':': case U'?':
        case U'!': case U')': case U']': case U'}':
            return true;
        default: return false;
    }
}

// Punctuation that never ends a line (it goes with the character after).
bool webOpeningPunctuation(char32_t c) {
    switch (c) {
        case U'（': case U'「': case U'『': case U'【': case U'《': case U'〈': case U'“': case U'‘': case U'〔':
        case U'［': case U'｛':
            return true;
        default: return false;
    }
}

// A style element that reads its style sheet only while the page's bounds allow.
class WebBoundedStyle : public litehtml::el_style {
public:
    WebBoundedStyle(const std::shared_ptr<litehtml::document>& doc, WebPageContainer& container)
        : el_style(doc), container_(container) {}
    // Adds up the text length as children arrive, so the size is known before the sheet is parsed.
    // The children must therefore be appended before parse_attributes runs.
    bool appendChild(const ptr& el) override {
        if (el) {
            litehtml::tstring text;
            el->get_text(text);
            length_ += text.size();
        }
        return el_style::appendChild(el);
    }
    // The base class reads the sheet here, so skipping the call leaves the element in the tree
    // without its rules taking effect.
    void parse_attributes() override {
        if (container_.admitsStylesheet(length_)) el_style::parse_attributes();
    }

private:
    // Held by reference: the container must outlive the elements it creates.
    WebPageContainer& container_;
    std::size_t length_ = 0;
};

}  // namespace

WebPageContainer::WebPageContainer(std::string address, WebResources& resources)
    : address_(std::move(address)), base_(address_), resources_(resources) {}

// Slots emptied by delete_font are null and are passed over. The Pango objects are raw pointers,
// so they are released by hand, under the same lock that guards their use.
WebPageContainer::~WebPageContainer() {
    std::lock_guard lock(textLock());
    for (auto& f : fonts_) {
        if (!f) continue;
        for (auto& [text, word] : f->words) freeWord(word);
        if (f->layout) g_object_unref(f->layout);
        if (f->description) pango_font_description_free(f->description);
    }
}

// Releases what shaped() took for each run: its own glyph copy and one reference on the font. The
// callers hold textLock() already, so no lock is taken here.
void WebPageContainer::freeWord(ShapedWord& word) {
    for (auto& run : word.runs) {
        if (run.glyphs) pango_glyph_string_free(run.glyphs);
        if (run.font) g_object_unref(run.font);
    }
    word.runs.clear();
}

// Turns a reference from markup or CSS into a full address. A base given by the caller is itself
// resolved against base_ first, so it may be relative. A null reference gives an empty string,
// which imageFor and import_css treat as nothing to load.
std::string WebPageContainer::resolve(const char* reference, const char* baseurl) const {
    if (!reference) return {};
    std::string ref(reference);
    // For text that is all white space find_last_not_of returns npos, and npos + 1 wraps to 0,
    // which leaves an empty string. The min on the next line covers the matching npos from the
    // front.
    ref = ref.substr(0, ref.find_last_not_of(" \t\r\n\f") + 1);
    ref.erase(0, std::min(ref.size(), ref.find_first_not_of(" \t\r\n\f")));
    const std::string base = baseurl && *baseurl ? resolveWebReference(base_, baseurl) : base_;
    return resolveWebReference(base, ref);
}

// Must come before painting: the root background fills area_, and clips left from an earlier pass
// would otherwise cut this one.
void WebPageContainer::beginDrawing(cairo_t* cr, const litehtml::position& area) {
    drawing_ = cr;
    area_ = area;
    clips_.clear();
}

void WebPageContainer::endDrawing() {
    drawing_ = nullptr;
    clips_.clear();
}

// One budget for style elements and imported sheets together. A sheet that lands exactly on the
// byte limit still passes. A refused sheet is not charged, so a smaller one after it may still
// fit.
bool WebPageContainer::admitsStylesheet(std::size_t length) {
    if (stylesheets_ >= kWebPageMaximumStylesheets || styleBytes_ + length > kWebPageMaximumStyleLength) {
        cut_ = true;
        return false;
    }
    ++stylesheets_;
    styleBytes_ += length;
    return true;
}

// ---- Fonts and text ----

WebPageContainer::Font* WebPageContainer::font(litehtml::uint_ptr handle) const {
    if (handle == 0 || handle > fonts_.size()) return nullptr;
    return fonts_[handle - 1].get();
}

// The requested family is ignored, since text is set in the pinned family; only size, weight and
// style choose the look. Weights from 600 up take the bold face, so 500 is still regular.
litehtml::uint_ptr WebPageContainer::create_font(const char*, int size, int weight, litehtml::font_style italic,
                                                 unsigned int decoration, litehtml::font_metrics* fm) {
    auto f = std::make_unique<Font>();
    f->size = std::clamp(size, 1, 1000);
    f->bold = weight >= 600;
    f->italic = italic == litehtml::fontStyleItalic;
    f->decoration = decoration;
    const PinnedFace face = f->bold ? PinnedFace::Bold : PinnedFace::Regular;
    const PinnedFontMetrics m = pinnedFontMetrics(face, f->size);
    // Both parts are rounded up so that glyphs are not cut: an ascender of 14.2 and a descender of
    // -3.6 give 15 and 4, a height of 19.
    f->metrics.ascent = static_cast<int>(std::ceil(m.ascender));
    f->metrics.descent = static_cast<int>(std::ceil(-m.descender));
    f->metrics.height = f->metrics.ascent + f->metrics.descent;
    f->metrics.x_height = static_cast<int>(std::lround(m.xHeight > 0 ? m.xHeight : f->size / 2.0));
    // Asks litehtml to draw the spaces too, so that an underline runs on between words.
    f->metrics.draw_spaces = f->italic || decoration != litehtml::font_decoration_none;
    // The font gives the underline position as negative below the baseline. Here it is a distance
    // downwards, at least one pixel so that the line stays visible at small sizes.
    f->underlinePosition = std::max(1.0, -m.underlinePosition);
    f->underlineThickness = std::max(1.0, m.underlineThickness);
    {
        std::lock_guard lock(textLock());
        f->description = newPinnedFontDescription(face, f->size);
        f->layout = pango_layout_new(pinnedPangoContext());
        pango_layout_set_font_description(f->layout, f->description);
    }
    if (fm) *fm = f->metrics;
    fonts_.push_back(std::move(f));
    return fonts_.size();
}

// The slot is emptied, not erased: erasing it would shift the later fonts and make their handles
// point at the wrong one. A second delete of the same handle does nothing.
void WebPageContainer::delete_font(litehtml::uint_ptr handle) {
    if (handle == 0 || handle > fonts_.size() || !fonts_[handle - 1]) return;
    std::lock_guard lock(textLock());
    Font& f = *fonts_[handle - 1];
    for (auto& [text, word] : f.words) freeWord(word);
    if (f.layout) g_object_unref(f.layout);
    if (f.description) pango_font_description_free(f.description);
    fonts_[handle - 1].reset();
}

// Shapes a word once per font and keeps the glyph runs with their width, so measuring and drawing
// agree. The returned reference lasts until the font is deleted or a later call empties the full
// cache, so use it before shaping another word.
const WebPageContainer::ShapedWord& WebPageContainer::shaped(Font& f, const char* text) {
    std::string key(text ? text : "");
    if (auto it = f.words.find(key); it != f.words.end()) return it->second;
    std::lock_guard lock(textLock());
    // A full cache is emptied as a whole. The words hold raw Pango pointers, so each is freed
    // before the map is cleared.
    if (f.words.size() >= kWebShapedWordsPerFont) {
        for (auto& [t, word] : f.words) freeWord(word);
        f.words.clear();
    }
    ShapedWord word;
    pango_layout_set_text(f.layout, key.data(), static_cast<int>(key.size()));
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(f.layout, 0)) {
        double x = 0;
        for (GSList* r = line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            GlyphRun g;
            // The layout is reused for the next word, which discards its runs. The font reference
            // and the glyph copy keep this run usable after that.
            g.font = PANGO_FONT(g_object_ref(run->item->analysis.font));
            g.glyphs = pango_glyph_string_copy(run->glyphs);
            g.x = x;
            // Pango counts in 1/1024 pixel: a run 15360 units wide moves the next one 15 pixels to
            // the right.
            x += pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
            word.runs.push_back(g);
        }
    }
    PangoRectangle logical{};
    pango_layout_get_extents(f.layout, nullptr, &logical);
    // Rounded to whole pixels, because litehtml lays out in integers: 10752 units are 10.5 pixels
    // and count as 11.
    word.width = static_cast<int>(std::lround(logical.width / double(PANGO_SCALE)));
    return f.words.emplace(std::move(key), std::move(word)).first->second;
}

int WebPageContainer::text_width(const char* text, litehtml::uint_ptr handle) {
    Font* f = font(handle);
    return f && text ? shaped(*f, text).width : 0;
}

void WebPageContainer::draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr handle,
                                 litehtml::web_color color, const litehtml::position& pos) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    Font* f = font(handle);
    if (!cr || !f || !text) return;
    // shaped() takes textLock() itself, so it is called before the lock is taken below.
    const ShapedWord& word = shaped(*f, text);
    // Text sits on the baseline, measured up from the bottom of its box: a box from 100 to 119
    // with a descent of 4 puts it at 115.
    const double baseline = pos.bottom() - f->metrics.descent;
    cairo_save(cr);
    // The clip boxes are in page coordinates, so they are applied before the origin moves to the
    // word.
    applyClips(cr);
    webSetColor(cr, color);
    cairo_translate(cr, pos.x, baseline);
    if (f->italic) {
        cairo_matrix_t slant;
        // Shifts x by -0.2 times y. Since y grows downwards, a point 10 above the baseline moves 2
        // to the right and the baseline itself stays put, which is why the translation comes
        // first.
        cairo_matrix_init(&slant, 1, 0, -kWebItalicSlant, 1, 0, 0);
        cairo_transform(cr, &slant);
    }
    {
        std::lock_guard lock(textLock());
        for (const auto& run : word.runs) {
            cairo_move_to(cr, run.x, 0);
            pango_cairo_show_glyph_string(cr, run.font, run.glyphs);
            noteUncoveredGlyphs(run.glyphs);
        }
    }
    cairo_identity_matrix(cr);
    cairo_restore(cr);
    if (f->decoration == litehtml::font_decoration_none) return;
    // The lines are drawn with a fresh state so that the slant does not lean them. The restore
    // above also dropped the clips and the color, so both are set again.
    cairo_save(cr);
    applyClips(cr);
    webSetColor(cr, color);
    // Centers a bar of the underline's thickness on y, across the full box width, so that the bars
    // of neighboring words meet.
    auto line = [&](double y) {
        cairo_rectangle(cr, pos.x, y - f->underlineThickness / 2, pos.width, f->underlineThickness);
        cairo_fill(cr);
    };
    if (f->decoration & litehtml::font_decoration_underline) line(baseline + f->underlinePosition);
    if (f->decoration & litehtml::font_decoration_linethrough) line(baseline - f->metrics.x_height / 2.0);
    if (f->decoration & litehtml::font_decoration_overline) line(pos.y + f->underlineThickness / 2);
    cairo_restore(cr);
}

// CSS has 96 pixels and 72 points to the inch: 12pt is 16px, and 10pt is 13.33, rounded to 13.
int WebPageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int WebPageContainer::get_default_font_size() const { return 16; }

const char* WebPageContainer::get_default_font_name() const { return kPinnedFontFamily; }

// Cuts text into the pieces a line may break between. Latin text is cut at white space, while
// ideographs stand alone with the punctuation that belongs to them: "你好，world" gives "你", "好，" and
// "world", and "（你" stays whole. Each white space character is reported on its own. Bytes are
// copied as they came, so a broken sequence reaches the word unchanged.
void WebPageContainer::split_text(const char* text, const std::function<void(const char*)>& on_word,
                                  const std::function<void(const char*)>& on_space) {
    if (!text) return;
    std::string word;
    bool pendingBreak = false;  // a break is allowed before the next character
    auto flush = [&] {
        if (!word.empty()) on_word(word.c_str());
        word.clear();
    };
    for (std::size_t i = 0; text[i];) {
        const std::size_t start = i;
        const char32_t c = webNextCodePoint(text, i);
        const std::string_view bytes(text + start, i - start);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            flush();
            on_space(std::string(bytes).c_str());
            pendingBreak = false;
            continue;
        }
        if (webClosingPunctuation(c)) {
            word.append(bytes);
            // After full-width punctuation the next character may start a new piece. ASCII marks
            // allow no break, so "3,000" stays one word.
            pendingBreak = webBreaksAround(c) || c >= 0x3000;
            continue;
        }
        if (pendingBreak || webBreaksAround(c) || webOpeningPunctuation(c)) {
            // The word before ends here unless it is only opening punctuation.
            bool onlyOpening = !word.empty();
            for (std::size_t k = 0; k < word.size() && onlyOpening;) {
                onlyOpening = webOpeningPunctuation(webNextCodePoint(word.c_str(), k));
            }
            if (!onlyOpening) flush();
        }
        word.append(bytes);
        pendingBreak = webBreaksAround(c);
    }
    flush();
}

void WebPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    switch (tt) {
        case litehtml::text_transform_uppercase: text = NSString::uppercaseString(text); break;
        case litehtml::text_transform_lowercase: text = NSString::lowercaseString(text); break;
        case litehtml::text_transform_capitalize: text = NSString::capitalizedString(text); break;
        case litehtml::text_transform_none: break;
    }
}

// ---- Drawing ----

void WebPageContainer::applyClips(cairo_t* cr) const {
    for (const Clip& clip : clips_) {
        double x = clip.box.x, y = clip.box.y, w = clip.box.width, h = clip.box.height;
        // An axis that does not clip gets a span from -1e6 to 1e6, far beyond the page.
        if (!clip.validX) x = -1e6, w = 2e6;
        if (!clip.validY) y = -1e6, h = 2e6;
        webRoundedRect(cr, x, y, w, h, clip.radius);
        cairo_clip(cr);
    }
}

// Counts distinct addresses against the image limit, so an image used many times costs one place.
// Only the address is remembered; the image itself is asked of resources_ on each call. Past the
// limit, images already counted still load and new ones give null.
std::shared_ptr<CGImage> WebPageContainer::imageFor(const std::string& address) {
    if (address.empty()) return nullptr;
    if (!images_.count(address)) {
        if (images_.size() >= kWebPageMaximumImages) {
            cut_ = true;
            return nullptr;
        }
        images_.insert(address);
    }
    return resources_.webImage(address);
}

void WebPageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    // The root's background covers the whole drawn area instead of its own box, and so has no
    // rounded corners.
    const litehtml::position box = bg.is_root ? area_ : bg.clip_box;
    cairo_save(cr);
    applyClips(cr);
    webRoundedRect(cr, box.x, box.y, box.width, box.height, bg.is_root ? litehtml::border_radiuses() : bg.border_radius);
    cairo_clip(cr);
    if (bg.color.alpha > 0) {
        webSetColor(cr, bg.color);
        cairo_paint(cr);
    }
    std::shared_ptr<CGImage> image = bg.image.empty() ? nullptr : imageFor(resolve(bg.image.c_str(), bg.baseurl.c_str()));
    if (image && image->width() > 0 && image->height() > 0) {
        // A size of zero means the image's own size.
        const double w = bg.image_size.width > 0 ? bg.image_size.width : image->width();
        const double h = bg.image_size.height > 0 ? bg.image_size.height : image->height();
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->cairoSurface());
        cairo_matrix_t m;
        // A pattern matrix maps page to image coordinates, the reverse of a drawing transform. For
        // an image 200 wide shown 50 wide at x = 10 the scale is 4: page x 10 gives 0 and 60 gives
        // 200.
        cairo_matrix_init_scale(&m, image->width() / w, image->height() / h);
        cairo_matrix_translate(&m, -bg.position_x, -bg.position_y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        // Starts from a single tile; each repeat mode widens the filled area to the box along its
        // axes. The tiles stay aligned to the background position, because the matrix is not
        // changed.
        double x = bg.position_x, y = bg.position_y, rw = w, rh = h;
        switch (bg.repeat) {
            case litehtml::background_repeat_repeat:
                x = box.x, y = box.y, rw = box.width, rh = box.height;
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                break;
            case litehtml::background_repeat_repeat_x:
                x = box.x, rw = box.width;
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                break;
            case litehtml::background_repeat_repeat_y:
                y = box.y, rh = box.height;
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                break;
            // Padding repeats the edge pixels, so a scaled image does not fade out at its border;
            // the filled rectangle ends at the tile, so the padding itself is not seen.
            case litehtml::background_repeat_no_repeat: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD); break;
        }
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, x, y, rw, rh);
        cairo_fill(cr);
        // The context holds its own reference to its source, so the one from creation can be
        // dropped here.
        cairo_pattern_destroy(pattern);
    }
    cairo_restore(cr);
}

void WebPageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p,
                                    bool) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    const double x = p.x, y = p.y, w = p.width, h = p.height;
    if (webVisible(b.top) && webSameBorder(b.top, b.right) && webSameBorder(b.top, b.bottom) &&
        webSameBorder(b.top, b.left)) {
        // One border all round: a stroke along its middle follows the corners.
        const double half = b.top.width / 2.0;
        litehtml::border_radiuses r = b.radius;
        litehtml::margins inset;
        inset.left = inset.right = inset.top = inset.bottom = static_cast<int>(std::floor(half));
        r -= inset;
        webRoundedRect(cr, x + half, y + half, w - 2 * half, h - 2 * half, r);
        webSetColor(cr, b.top.color);
        cairo_set_line_width(cr, b.top.width);
        webDash(cr, b.top.style, b.top.width);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    // Sides that differ are drawn as straight pieces, and this clip rounds their outer corners.
    if (webHasRadius(b.radius)) {
        webRoundedRect(cr, x, y, w, h, b.radius);
        cairo_clip(cr);
    }
    const double l = b.left.width, t = b.top.width, r = b.right.width, bo = b.bottom.width;
    // Draws one side as a four-cornered shape with slanted ends, so that neighboring colors meet
    // on the diagonal. On a box 100 wide with left 2, right 6 and top 4, the top side runs (0,0),
    // (100,0), (94,4), (2,4). Dashed and dotted sides are stroked along the middle line given by
    // the last four values.
    auto side = [&](const litehtml::border& border, double x0, double y0, double x1, double y1, double x2, double y2,
                    double x3, double y3, double lx0, double ly0, double lx1, double ly1) {
        if (!webVisible(border)) return;
        webSetColor(cr, border.color);
        if (border.style == litehtml::border_style_dashed || border.style == litehtml::border_style_dotted) {
            cairo_set_line_width(cr, border.width);
            webDash(cr, border.style, border.width);
            cairo_move_to(cr, lx0, ly0);
            cairo_line_to(cr, lx1, ly1);
            cairo_stroke(cr);
            return;
        }
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        cairo_line_to(cr, x3, y3);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    side(b.top, x, y, x + w, y, x + w - r, y + t, x + l, y + t, x, y + t / 2, x + w, y + t / 2);
    side(b.right, x + w, y, x + w, y + h, x + w - r, y + h - bo, x + w - r, y + t, x + w - r / 2, y, x + w - r / 2, y + h);
    side(b.bottom, x, y + h, x + w, y + h, x + w - r, y + h - bo, x + l, y + h - bo, x, y + h - bo / 2, x + w, y + h - bo / 2);
    side(b.left, x, y, x, y + h, x + l, y + h - bo, x + l, y + t, x + l / 2, y, x + l / 2, y + h);
    cairo_restore(cr);
}

// Draws the marker's image stretched to the marker box, or the shape of its type when the image
// cannot be had.
void WebPageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!cr) return;
    const litehtml::position& p = marker.pos;
    if (!marker.image.empty()) {
        if (auto image = imageFor(resolve(marker.image.c_str(), marker.baseurl)); image && image->width() > 0) {
            cairo_save(cr);
            applyClips(cr);
            cairo_translate(cr, p.x, p.y);
            cairo_scale(cr, p.width / double(image->width()), p.height / double(image->height()));
            cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            return;
        }
    }
    cairo_save(cr);
    applyClips(cr);
    webSetColor(cr, marker.color);
    const double size = std::min(p.width, p.height);
    const double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0;
    switch (marker.marker_type) {
        case litehtml::list_style_type_none: break;
        case litehtml::list_style_type_circle:
            cairo_set_line_width(cr, 1);
            // Half a pixel less than the box allows, so the one-pixel stroke stays inside: a size
            // of 6 gives a radius of 2.5 and an outer edge at 3. Tiny markers keep a radius of
            // 0.5.
            cairo_arc(cr, cx, cy, std::max(0.5, size / 2.0 - 0.5), 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, cx - size / 2.0, cy - size / 2.0, size, size);
            cairo_fill(cr);
            break;
        default:
            cairo_arc(cr, cx, cy, size / 2.0, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
    }
    cairo_restore(cr);
}

// Only records the clip; the draw methods apply the whole stack each time, so del_clip can undo
// the latest one without touching the cairo context.
void WebPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool validX,
                                bool validY) {
    clips_.push_back({pos, radius, validX, validY});
}

void WebPageContainer::del_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

// ---- Resources ----

void WebPageContainer::load_image(const char* src, const char* baseurl, bool) {
    // The image is not used yet: the call counts the address and asks resources_ for it ahead of
    // layout.
    imageFor(resolve(src, baseurl));
}

void WebPageContainer::get_image_size(const char* src, const char* baseurl, litehtml::size& sz) {
    // An image that is not there reports 0 by 0.
    sz.width = sz.height = 0;
    if (auto image = imageFor(resolve(src, baseurl))) {
        sz.width = image->width();
        sz.height = image->height();
    }
}

// Hands litehtml the text of an imported sheet. The text is cleared first, so each early return
// below leaves an empty sheet.
void WebPageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    text.clear();
    const std::string address = resolve(url.c_str(), baseurl.c_str());
    if (address.empty()) return;
    // Checked before asking resources_, so no sheet is requested once the count is used up.
    if (stylesheets_ >= kWebPageMaximumStylesheets) {
        cut_ = true;
        return;
    }
    std::optional<std::string> sheet = resources_.webStylesheet(address);
    if (!sheet) {
        // A sheet that is not there takes a place in the count too, which bounds how many a page
        // can ask for. A sheet that is there takes its place in admitsStylesheet instead.
        ++stylesheets_;
        waitingStylesheets_ = true;
        return;
    }
    if (!admitsStylesheet(sheet->size())) return;
    text = std::move(*sheet);
    // References inside the sheet are relative to the sheet's own address, not to the page's.
    baseurl = address;
}

void WebPageContainer::set_caption(const char* caption) { caption_ = caption ? caption : ""; }

void WebPageContainer::set_base_url(const char* base) {
    // Resolved against the page address and not the current base, so a second call replaces the
    // first instead of building on it.
    if (base && *base) base_ = resolveWebReference(address_, base);
}

void WebPageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void WebPageContainer::on_anchor_click(const char*, const litehtml::element::ptr&) {}

void WebPageContainer::set_cursor(const char*) {}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, static_cast<int>(std::lround(viewport_.width)),
                                static_cast<int>(std::lround(viewport_.height)));
}

// Replaces only the style element, to keep its sheet within the limits; null tells litehtml to
// create its own element for the tag.
std::shared_ptr<litehtml::element> WebPageContainer::create_element(const char* tag, const litehtml::string_map&,
                                                                    const std::shared_ptr<litehtml::document>& doc) {
    if (tag && std::string_view(tag) == "style") return std::make_shared<WebBoundedStyle>(doc, *this);
    return nullptr;
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = static_cast<int>(std::lround(viewport_.width));
    media.height = static_cast<int>(std::lround(viewport_.height));
    media.device_width = static_cast<int>(std::lround(viewport_.device.width));
    media.device_height = static_cast<int>(std::lround(viewport_.device.height));
    // Eight bits per color channel; the zeros below say that the screen has no color table and is
    // not monochrome.
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    // In dots per inch, with 96 at scale 1: a scale of 3 gives 288.
    media.resolution = static_cast<int>(std::lround(96 * viewport_.scale));
}

// The same answer for each page; its markup is not consulted.
void WebPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "CN";
}

}  // namespace platform
