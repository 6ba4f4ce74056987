/*
 * Turns an attributed string and options into placed lines, then measures, hit-tests and draws
 * them with Pango and Cairo. On a cache miss LayoutBuilder makes one Pango layout per paragraph,
 * collects the lines, drops those past the limits, may ellipsize the last, and places the rest.
 * The result keeps public TextLine records beside LineBuild records under the same indexes.
 * Callers count UTF-16 units of the whole text while Pango counts UTF-8 bytes of a paragraph, so
 * lookups go through Paragraph's maps. Pango objects and the cache are used under textLock(),
 * which nested calls take again, so it must be recursive.
 */
#include "platform/graphics/text/TextLayout.h"

#include <pango/pangocairo.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/CoreText.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/GlyphCoverage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"

namespace platform {

// The layout's own records are named (not in an anonymous namespace): TextLayout::Impl holds them.
namespace text_layout_records {

// One paragraph with its text in UTF-8 and the maps between the two ways of counting. The layout
// pointer is a plain one: copying a Paragraph takes no reference, so whoever keeps a copy must add
// one, as Impl::sharedCopy does.
struct Paragraph {
    NSUInteger start = 0;        // first character
    NSUInteger length = 0;       // without the break
    NSUInteger breakLength = 0;  // 0, 1 or 2 ("\r\n")
    std::string utf8;
    // For "a" followed by an emoji outside the basic plane (3 units, 5 bytes) this is {0, 1, 1,
    // 5}, byteToUnit is {0, 1, 1, 1, 1, 3} and clusterStart is {0, 1, 1, 3}. The last entry of
    // each map stands for the end, so an end position can be looked up like any other.
    std::vector<std::size_t> unitToByte;  // length + 1 entries
    std::vector<NSUInteger> byteToUnit;   // utf8.size() + 1 entries, relative units
    std::vector<NSUInteger> clusterStart; // length + 1 entries: where each unit's grapheme starts
    NSParagraphStyleRef style;
    NSLineBreakMode mode = NSLineBreakByWordWrapping;
    PangoLayout* layout = nullptr;
    std::size_t laidBytes = 0;            // how much of utf8 the layout holds (all but for a cut paragraph)
};

// A line while it is built and afterwards inside Impl. It holds one counted reference to its
// PangoLayoutLine, which has to be released by hand when the record is dropped; the owner pointer
// is not counted here, as paragraphs and tails keep those layouts alive.
struct LineBuild {
    std::size_t paragraph = 0;
    PangoLayout* owner = nullptr;  // the paragraph's layout, or a truncated tail (owned here)
    PangoLayoutLine* line = nullptr;
    std::size_t byteBase = 0;      // the owner's first byte within the paragraph
    bool firstOfParagraph = false;
    bool lastOfParagraph = false;
    CGFloat pangoX = 0;            // the line's x within its owner (indent)
    CGFloat lineX = 0;             // the line's logical x within the line itself
    CGFloat width = 0;             // what is printed (no hanging spaces)
    CGFloat fullWidth = 0;         // with them: where the caret after the last character goes
    CGFloat ascent = 0;
    CGFloat descent = 0;
    CGFloat drawX = 0;             // where the line's origin is drawn, in layout coordinates
};

}  // namespace text_layout_records

namespace {
using text_layout_records::LineBuild;
using text_layout_records::Paragraph;

constexpr double kScale = PANGO_SCALE;
constexpr CGFloat kHugeSize = 1e7;

// The characters of a line that no font covers (drawn as boxes).
void collectBoxes(PangoLayoutLine* line, std::u32string& out) {
    if (!line) return;
    for (GSList* r = line->runs; r; r = r->next) {
        if (const auto* run = static_cast<const PangoGlyphItem*>(r->data)) collectUncoveredGlyphs(run->glyphs, out);
    }
}

void noteBoxes(PangoLayoutLine* line) {
    // The runs are walked only while uncovered characters are being recorded, so ordinary drawing
    // skips this work.
    if (!line || !recordingUncoveredCharacters()) return;
    for (GSList* r = line->runs; r; r = r->next) {
        if (const auto* run = static_cast<const PangoGlyphItem*>(r->data)) noteUncoveredGlyphs(run->glyphs);
    }
}

// Pango measures in whole units of 1/PANGO_SCALE, 1024 to the point: 1.5 points become 1536.
// Rounding to the nearest unit keeps small errors in the points from always pulling a width down.
int toPango(CGFloat points) { return static_cast<int>(std::lround(points * kScale)); }
CGFloat fromPango(double units) { return units / kScale; }

// Zero, negative, infinite and NaN sizes count as no limit, and so does 1e7 or more; callers can
// pass such a value to say that a side is open.
bool bounded(CGFloat v) { return std::isfinite(v) && v > 0 && v < kHugeSize; }

bool isParagraphBreak(char16_t c) {
    // The Unicode line separator U+2028 ends a paragraph here too, so paragraph spacing applies
    // after it as after a newline.
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// ---- Reading attributes -------------------------------------------------------------------

std::optional<RGBA> colorValue(const Value& v) {
    // A colour may come as a UIColor or a CGColor; a value of another type gives nullopt and is
    // treated like a missing attribute.
    if (auto color = v.object<UIColor>()) return rgbaOfColor(color->CGColor());
    if (auto color = v.object<CGColor>()) return rgbaOfColor(color);
    return std::nullopt;
}

UIFontRef fontValue(const ValueDictionary& attributes) {
    if (auto font = attributes[NSFontAttributeName].object<UIFont>()) return font;
    return nullptr;
}

const UIFontRef& defaultFont() {
    static const UIFontRef font = UIFont::systemFontOfSize(12);
    return font;
}

UIFontRef fontOf(const ValueDictionary& attributes) {
    UIFontRef font = fontValue(attributes);
    return font ? font : defaultFont();
}

NSParagraphStyleRef styleOf(const ValueDictionary& attributes) {
    if (auto style = attributes[NSParagraphStyleAttributeName].object<NSParagraphStyle>()) return style;
    static const NSParagraphStyleRef plain = NSParagraphStyle::defaultParagraphStyle();
    return plain;
}

std::optional<RGBA> foregroundOf(const ValueDictionary& attributes) {
    // The UIKit key wins when both it and the Core Text key hold a colour.
    if (auto c = colorValue(attributes[NSForegroundColorAttributeName])) return c;
    return colorValue(attributes[kCTForegroundColorAttributeName]);
}

// Maps 0...1 to Pango's 16-bit channels. Values outside are clamped first, since 1.2 would
// otherwise overflow the type; 0.5 becomes 32768.
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// The range is in bytes of the layout's text, with the end left out. The list takes over the
// attribute, so callers must not free it.
void insertAttr(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

void insertColor(PangoAttrList* list, const RGBA& c, std::size_t start, std::size_t end) {
    insertAttr(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), start, end);
    // Pango reads alpha 0 as "unset": the faintest value stands for transparent.
    insertAttr(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))), start, end);
}

PangoUnderline underlineOf(NSInteger style) {
    // Just the low byte chooses the line: none, double, or single for any other value. Pattern
    // bits above it do not change the result.
    switch (style & 0xFF) {
        case 0: return PANGO_UNDERLINE_NONE;
        case NSUnderlineStyleDouble: return PANGO_UNDERLINE_DOUBLE;
        default: return PANGO_UNDERLINE_SINGLE;
    }
}

// A non-zero finite number (bad values change nothing).
bool usableNumber(const Value& v) {
    // Zero is refused because it would change nothing, and values of a million or more because
    // they could overflow when toPango() turns them into an int.
    return v.isNumber() && std::isfinite(v.doubleValue()) && v.doubleValue() != 0 && std::abs(v.doubleValue()) < 1e6;
}

// Translates the attributes of one run into Pango attributes over the bytes start to end. The font
// and the foreground colour are set for every run, with the defaults standing in for missing ones;
// the others are added only when their value can be used.
void addRunAttributes(PangoAttrList* list, const ValueDictionary& a, std::size_t start, std::size_t end) {
    const UIFontRef font = fontOf(a);
    PangoFontDescription* desc = newPinnedFontDescription(font->face(), font->pointSize());
    insertAttr(list, pango_attr_font_desc_new(desc), start, end);
    // The attribute has made its own copy of the description, so this one is released here.
    pango_font_description_free(desc);

    // Backgrounds are painted by the layout itself (drawBackgrounds), over whole line heights.
    insertColor(list, foregroundOf(a).value_or(RGBA{0, 0, 0, 1}), start, end);

    if (const Value& kern = a[NSKernAttributeName]; usableNumber(kern)) {
        insertAttr(list, pango_attr_letter_spacing_new(toPango(kern.doubleValue())), start, end);
    }
    if (const Value& u = a[NSUnderlineStyleAttributeName]; u.isNumber() && (u.integerValue() & 0xFF)) {
        insertAttr(list, pango_attr_underline_new(underlineOf(u.integerValue())), start, end);
        // The line's own colour is optional: UIKit's key is asked first, then Core Text's. With
        // neither, no colour attribute is added and Pango draws the line in the text's colour.
        std::optional<RGBA> c = colorValue(a[NSUnderlineColorAttributeName]);
        if (!c) c = colorValue(a[kCTUnderlineColorAttributeName]);
        if (c) insertAttr(list, pango_attr_underline_color_new(channel(c->r), channel(c->g), channel(c->b)), start, end);
    }
    if (const Value& s = a[NSStrikethroughStyleAttributeName]; s.isNumber() && (s.integerValue() & 0xFF)) {
        insertAttr(list, pango_attr_strikethrough_new(TRUE), start, end);
        if (auto c = colorValue(a[NSStrikethroughColorAttributeName])) {
            insertAttr(list, pango_attr_strikethrough_color_new(channel(c->r), channel(c->g), channel(c->b)), start,
                       end);
        }
    }
    if (const Value& b = a[NSBaselineOffsetAttributeName]; usableNumber(b)) {
        insertAttr(list, pango_attr_rise_new(toPango(b.doubleValue())), start, end);
    }
    if (auto delegate = a[kCTRunDelegateAttributeName].object<CTRunDelegate>()) {
        const CGFloat ascent = delegate->ascent();
        const CGFloat descent = delegate->descent();
        // The delegate reserves a box in place of a glyph. Pango's y runs down from the baseline,
        // so ascent 10, descent 2 and width 20 give a box from y = -10, 12 high and 20 wide,
        // before scaling to Pango units.
        PangoRectangle box{0, -toPango(ascent), toPango(delegate->width()), toPango(ascent + descent)};
        insertAttr(list, pango_attr_shape_new(&box, &box), start, end);
    }
}

PangoEllipsizeMode ellipsizeFor(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakByTruncatingHead: return PANGO_ELLIPSIZE_START;
        case NSLineBreakByTruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        case NSLineBreakByTruncatingTail: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

// ---- Paragraphs ---------------------------------------------------------------------------


// The UTF-8 form of a paragraph and the maps between its bytes and its UTF-16 units. An
// unpaired surrogate becomes U+FFFD (three bytes for one unit), as everywhere else.
void encodeParagraph(const std::u16string& text, Paragraph& p) {
    p.utf8.clear();
    p.unitToByte.assign(p.length + 1, 0);
    p.byteToUnit.clear();
    // At most three bytes a unit: growing step by step copied a long paragraph's maps many times.
    p.utf8.reserve(p.length * 3);
    p.byteToUnit.reserve(p.length * 3 + 1);
    for (NSUInteger u = 0; u < p.length;) {
        const char16_t c = text[p.start + u];
        char32_t cp = c;
        NSUInteger units = 1;
        // The low half is looked for only inside the paragraph, so a lone high surrogate just
        // before a break is handled as unpaired and does not read the break.
        if (c >= 0xD800 && c <= 0xDBFF && u + 1 < p.length) {
            const char16_t low = text[p.start + u + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                units = 2;
            }
        }
        if (units == 1 && c >= 0xD800 && c <= 0xDFFF) cp = 0xFFFD;
        const std::size_t byte = p.utf8.size();
        appendCodePoint(p.utf8, cp);
        // Both halves of a pair map to the byte where the character starts, and the resize below
        // gives all its bytes the unit where it starts. A position inside a character therefore
        // falls back to its beginning in both directions.
        for (NSUInteger k = 0; k < units; ++k) p.unitToByte[u + k] = byte;
        p.byteToUnit.resize(p.utf8.size(), u);
        u += units;
    }
    // The closing entries map the end of the paragraph to the end of its bytes and back; code that
    // looks up the end of a range depends on them.
    p.unitToByte[p.length] = p.utf8.size();
    p.byteToUnit.push_back(p.length);
}

// Grapheme starts from Pango's cursor positions: a surrogate pair, a keycap, a ZWJ sequence
// or a letter with its marks is one cluster.
void findClusters(Paragraph& p, const PangoLogAttr* log, int count) {
    // Carries the last cursor position forward over the units of the characters that follow it.
    // The log has one entry per character and one more for the end, hence count - 1 in the loop,
    // and clusterStart must be filled before byteInLine, unitOfByte or clusterEnd can be used.
    p.clusterStart.assign(p.length + 1, 0);
    const char* text = p.utf8.c_str();
    const char* at = text;
    NSUInteger current = 0;
    for (int c = 0; c < count - 1 && static_cast<std::size_t>(at - text) < p.utf8.size(); ++c) {
        const char* next = g_utf8_next_char(at);
        const NSUInteger u0 = p.byteToUnit[static_cast<std::size_t>(at - text)];
        const NSUInteger u1 = p.byteToUnit[std::min(static_cast<std::size_t>(next - text), p.utf8.size())];
        if (log[c].is_cursor_position) current = u0;
        for (NSUInteger u = u0; u < u1; ++u) p.clusterStart[u] = current;
        at = next;
    }
    p.clusterStart[p.length] = p.length;
}

// The direction of the first strongly directional character, as Pango picks a paragraph's.
PangoDirection firstStrongDirection(const char* text, std::size_t bytes) {
    // Digits, spaces and punctuation are passed over, so a text made of these alone is neutral.
    // The callers compare the answer for a shortened start with that for the full text before they
    // lay out the start.
    for (const char* at = text; at < text + bytes; at = g_utf8_next_char(at)) {
        const UCharDirection type = u_charDirection(static_cast<UChar32>(g_utf8_get_char(at)));
        if (type == U_LEFT_TO_RIGHT) return PANGO_DIRECTION_LTR;
        if (type == U_RIGHT_TO_LEFT || type == U_RIGHT_TO_LEFT_ARABIC) return PANGO_DIRECTION_RTL;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

PangoDirection firstStrongDirection(const std::string& utf8, std::size_t bytes) { return firstStrongDirection(utf8.c_str(), bytes); }

std::vector<Paragraph> splitParagraphs(const std::u16string& text) {
    std::vector<Paragraph> out;
    NSUInteger start = 0;
    // The loop runs one step past the last unit to emit the final paragraph. A text that ends in a
    // break thus gets an empty paragraph after it: "a\n" gives lengths 1 and 0, and that second
    // one later becomes the line where the caret can stand.
    for (NSUInteger i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isParagraphBreak(text[i])) continue;
        Paragraph p;
        p.start = start;
        p.length = i - start;
        if (i < text.size()) p.breakLength = (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        out.push_back(std::move(p));
        if (i == text.size()) break;
        // Steps over the second half of "\r\n". In "a\r\nb" the break is found at 1, i moves to 2
        // and the next paragraph starts at 3.
        i += out.back().breakLength - 1;
        start = i + 1;
    }
    return out;
}

// Attributes of the part of a paragraph from a byte on, shifted to start at 0.
PangoAttrList* paragraphAttributes(const NSAttributedString& text, const Paragraph& p, std::size_t fromByte) {
    PangoAttrList* list = pango_attr_list_new();
    // Lines never end in an added hyphen.
    insertAttr(list, pango_attr_insert_hyphens_new(FALSE), 0, PANGO_ATTR_INDEX_TO_TEXT_END);
    const NSUInteger fromUnit = p.byteToUnit[fromByte];
    text.enumerateAttributesInRange(
        NSMakeRange(p.start + fromUnit, p.length - fromUnit), {},
        [&](const ValueDictionary& attributes, NSRange range, bool&) {
            // The runs come in positions of the whole text: the paragraph's start is taken off,
            // the unit turned into a byte, and fromByte taken off. A run at byte 24 of the
            // paragraph starts at 6 when the layout holds the text from byte 18 on.
            const std::size_t start = p.unitToByte[range.location - p.start] - fromByte;
            const std::size_t end = p.unitToByte[NSMaxRange(range) - p.start] - fromByte;
            addRunAttributes(list, attributes, start, end);
        });
    return list;
}

// The attributes that decide an empty paragraph's height: its break's, else the previous
// character's.
ValueDictionary attributesForParagraph(const NSAttributedString& text, const Paragraph& p) {
    // For an empty paragraph this index is its own break character, and for others the first
    // character. prepareParagraph takes the paragraph's style from the same answer, so a style set
    // only on later characters of a paragraph has no effect on it.
    if (p.start < text.length()) return text.attributesAtIndex(p.start);
    if (p.start > 0) return text.attributesAtIndex(p.start - 1);
    return {};
}


}  // namespace

// ---- The layout ---------------------------------------------------------------------------

struct TextLayout::Impl {
    std::shared_ptr<NSAttributedString> text;
    std::vector<Paragraph> paragraphs;
    std::vector<LineBuild> lines;
    std::vector<PangoLayout*> tails;
    std::optional<RGBA> shadowColor;
    CGSize shadowOffset;

    ~Impl() {
        // A layout can die on whatever thread drops the last reference, so the Pango objects are
        // released under the lock. The cache also destroys layouts while textLayout() holds it,
        // which is why this thread must be able to take it a second time.
        std::lock_guard lock(textLock());
        for (LineBuild& l : lines) pango_layout_line_unref(l.line);
        for (PangoLayout* t : tails) g_object_unref(t);
        for (Paragraph& p : paragraphs) {
            if (p.layout) g_object_unref(p.layout);
        }
    }

    // Another owner of the same lines: each Pango object is referenced again, as the destructor
    // lets each go.
    std::unique_ptr<Impl> sharedCopy() const {
        // The vectors copy plain pointers, so the loops below must add a reference for every
        // paragraph layout, line and tail. Without them the two destructors would release the same
        // reference twice. The text itself is shared through its shared_ptr.
        auto copy = std::make_unique<Impl>();
        copy->text = text;
        copy->paragraphs = paragraphs;
        for (Paragraph& p : copy->paragraphs) {
            if (p.layout) g_object_ref(p.layout);
        }
        copy->lines = lines;
        for (LineBuild& l : copy->lines) pango_layout_line_ref(l.line);
        copy->tails = tails;
        for (PangoLayout* t : copy->tails) g_object_ref(t);
        copy->shadowColor = shadowColor;
        copy->shadowOffset = shadowOffset;
        return copy;
    }

    const Paragraph& paragraphOf(std::size_t line) const { return paragraphs[lines[line].paragraph]; }

    // A character of the whole text as a byte of a line's owner (clamped to the owner's text);
    // a unit inside a grapheme counts as the grapheme's start.
    int byteInLine(std::size_t line, NSUInteger index) const {
        const LineBuild& l = lines[line];
        const Paragraph& p = paragraphs[l.paragraph];
        // An index before the paragraph counts as its start and one after it, or inside its break,
        // as its end, so the lookup cannot leave the table.
        const NSUInteger rel = p.clusterStart[index < p.start ? 0 : std::min<NSUInteger>(index - p.start, p.length)];
        // Tails hold the paragraph from byteBase on. With byteBase 18, a character at byte 24 is
        // byte 6 of the tail, and one before byte 18 counts as 0; taking the maximum first keeps
        // the unsigned subtraction from wrapping round.
        const std::size_t byte = std::max(p.unitToByte[rel], l.byteBase) - l.byteBase;
        const std::size_t lo = static_cast<std::size_t>(l.line->start_index);
        const std::size_t hi = lo + static_cast<std::size_t>(l.line->length);
        return static_cast<int>(std::clamp(byte, lo, hi));
    }

    NSUInteger unitOfByte(std::size_t line, int byte) const {
        const LineBuild& l = lines[line];
        const Paragraph& p = paragraphs[l.paragraph];
        // The way back from byteInLine: the tail's base is added and the byte is limited to the
        // paragraph's text. The result is moved to the start of its grapheme, so callers do not
        // get an index between a letter and its marks.
        const std::size_t b = std::min(static_cast<std::size_t>(std::max(byte, 0)) + l.byteBase, p.utf8.size());
        return p.start + p.clusterStart[p.byteToUnit[b]];
    }

    // The end of the grapheme holding a character of a line's paragraph.
    NSUInteger clusterEnd(std::size_t line, NSUInteger index) const {
        const Paragraph& p = paragraphOf(line);
        // An index before the paragraph becomes 0 instead of wrapping round, as NSUInteger is
        // unsigned. From there one step is taken and then more until a unit that starts its own
        // grapheme, or the paragraph's end.
        NSUInteger rel = std::min<NSUInteger>(index - std::min(index, p.start), p.length);
        if (rel < p.length) ++rel;
        while (rel < p.length && p.clusterStart[rel] != rel) ++rel;
        return p.start + rel;
    }

    CGFloat xOfByte(std::size_t line, int byte) const {
        // Gives a position in layout coordinates. drawX already holds the alignment and indents,
        // so callers add nothing but the drawing origin.
        const LineBuild& l = lines[line];
        // After the last character: the line's end.
        if (byte >= l.line->start_index + l.line->length) return l.drawX + l.lineX + l.fullWidth;
        int x = 0;
        pango_layout_line_index_to_x(l.line, byte, FALSE, &x);
        return l.drawX + fromPango(x);
    }
};

namespace {

CGFloat styledLineHeight(const LineBuild& l, const NSParagraphStyle& s) {
    // The multiple is applied first, then the minimum, then the maximum, so the maximum wins over
    // both. A natural height of 18 with multiple 1.5 is 27, and a maximum of 24 brings it to 24.
    // Zero leaves a step out.
    CGFloat h = l.ascent + l.descent;
    if (s.lineHeightMultiple() > 0) h *= s.lineHeightMultiple();
    if (s.minimumLineHeight() > 0) h = std::max(h, s.minimumLineHeight());
    if (s.maximumLineHeight() > 0) h = std::min(h, s.maximumLineHeight());
    return h;
}

// Reads a line's extents: x and width within its owner, natural ascent and descent.
void readLineExtents(LineBuild& l, PangoLayoutIter* iter) {
    // Without an iterator only lineX and the widths are set. truncate() relies on this: the
    // ellipsized line keeps the ascent, descent and pangoX of the wrapped line it replaces.
    PangoRectangle own;
    pango_layout_line_get_extents(l.line, nullptr, &own);
    l.lineX = fromPango(own.x);
    l.width = fromPango(own.width);
    l.fullWidth = l.width;
    if (!iter) return;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    l.pangoX = fromPango(logical.x);
    l.width = fromPango(logical.width);
    l.fullWidth = l.width;
    // The iterator gives y within the paragraph's layout. With logical.y 20, height 18 and
    // baseline 34, the ascent is 14 and the descent 4; both are kept so that the styled height can
    // be larger than their sum.
    l.ascent = fromPango(baseline - logical.y);
    l.descent = fromPango(logical.y + logical.height - baseline);
}

// Spaces at the end of a wrapped line hang past its end: they take no width, as a line's
// used width shows only what is printed.
void trimTrailingSpaces(LineBuild& l, const Paragraph& p) {
    // Finds the last byte that is neither a space nor a tab and takes its right side as the width.
    // fullWidth stays as it was, because the caret may still stand after the hanging spaces.
    const std::size_t start = static_cast<std::size_t>(l.line->start_index);
    std::size_t end = std::min(p.utf8.size(), start + static_cast<std::size_t>(l.line->length));
    const std::size_t full = end;
    while (end > start && (p.utf8[end - 1] == ' ' || p.utf8[end - 1] == '\t')) --end;
    if (end == full) return;
    int x = 0;
    pango_layout_line_index_to_x(l.line, static_cast<int>(end), FALSE, &x);
    // A line of nothing but spaces ends up with width 0; the maximum keeps it from going below
    // that.
    l.width = std::max<CGFloat>(0, fromPango(x) - l.lineX);
}

// Makes a layout in steps: paragraphs, their lines, the lines shown, the truncated last line,
// then the lines' places.
class LayoutBuilder {
public:
    // The options are held by reference and must outlive the builder. Unusable padding counts as
    // 0, and width_ is 0 when the width is open, so bounded_ has to be asked before width_ is
    // used.
    LayoutBuilder(const NSAttributedString& source, const TextLayoutOptions& o)
        : impl_(std::make_unique<TextLayout::Impl>()),
          o_(o),
          context_(pinnedPangoContext()),
          bounded_(bounded(o.width)),
          padding_(std::isfinite(o.lineFragmentPadding) && o.lineFragmentPadding > 0 ? o.lineFragmentPadding : 0),
          width_(bounded_ ? o.width : 0) {
        impl_->text = std::make_shared<NSAttributedString>(source);
    }

    // Where a layout's lines stay the same at another width: every paragraph set from the left
    // edge with no indents, nothing cut, every line (with its hanging spaces) fitting. A
    // narrower width that still holds the widest line breaks nowhere new (the next character
    // did not fit the wider width either) and moves nothing.
    struct NarrowerWidths {
        bool any = false;
        CGFloat least = 0;  // the widest line with its padding
        CGFloat most = 0;   // the width laid out at
        CGFloat height = 0;
        std::size_t lines = 0;
    };
    // Meaningful after build(); until then, and when the layout does not qualify, any is false.
    NarrowerWidths narrowerWidths() const { return narrower_; }

    // Runs the steps in order and hands over impl_, so a builder can be used once. An empty text
    // returns at once with no paragraphs or lines and leaves the caller's usedRect and layoutWidth
    // untouched.
    std::unique_ptr<TextLayout::Impl> build(std::vector<TextLine>& lines, CGRect& usedRect, CGFloat& layoutWidth) {
        const NSAttributedString& text = *impl_->text;
        if (text.length() == 0) return std::move(impl_);
        findShadow();
        impl_->paragraphs = splitParagraphs(text.utf16String());
        for (Paragraph& p : impl_->paragraphs) prepareParagraph(p);
        std::vector<LineBuild> all = collectLines();
        const std::size_t shown = shownLineCount(all);
        // collectLines took a reference to each line. Those that are not kept must give it back
        // here, as Impl's destructor sees just the lines stored below.
        for (std::size_t i = shown; i < all.size(); ++i) pango_layout_line_unref(all[i].line);
        const bool cut = shown < all.size();
        all.resize(shown);
        // At least one line is shown, so back() exists. A text that fits is not truncated here,
        // and only such a text can offer its lines to narrower widths, since a cut one depends on
        // the width it was cut at.
        if (cut) truncate(all.back());
        place(all, lines, usedRect, layoutWidth);
        if (!cut) findNarrowerWidths(all, usedRect);
        impl_->lines = std::move(all);
        return std::move(impl_);
    }

private:
    const Paragraph& paragraphOf(const LineBuild& l) const { return impl_->paragraphs[l.paragraph]; }

    // The first shadowed run shadows the whole text.
    void findShadow() {
        // Stops at the first run with a shadow, so later ones with other colours or offsets are
        // not looked at. The colour and offset are then used by drawLines for the lines as a
        // whole.
        for (const auto& run : impl_->text->runs()) {
            if (auto shadow = run.attributes[NSShadowAttributeName].object<NSShadow>()) {
                impl_->shadowColor = rgbaOfColor(shadow->shadowColor()->CGColor());
                impl_->shadowOffset = shadow->shadowOffset();
                return;
            }
        }
    }

    void prepareParagraph(Paragraph& p) {
        const NSAttributedString& text = *impl_->text;
        // This must come first: the attributes set below are in bytes and are translated with the
        // maps filled here.
        encodeParagraph(text.utf16String(), p);
        const ValueDictionary first = attributesForParagraph(text, p);
        p.style = styleOf(first);
        // A mode in the options overrides the paragraph's own; with none, paragraphs of one text
        // can break in different ways.
        p.mode = o_.lineBreakMode.value_or(p.style->lineBreakMode());

        PangoLayout* layout = pango_layout_new(context_);
        p.layout = layout;
        const UIFontRef font = fontOf(first);
        PangoFontDescription* desc = newPinnedFontDescription(font->face(), font->pointSize());
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        p.laidBytes = p.utf8.size();
        // Setting the text is cheap, as Pango breaks lines only when asked about them. wrapLines
        // or layOverflowingStart can still put a shorter start in its place before that happens.
        pango_layout_set_text(layout, p.utf8.c_str(), static_cast<int>(p.laidBytes));
        PangoAttrList* attrs = paragraphAttributes(text, p, 0);
        pango_layout_set_attributes(layout, attrs);

        const NSParagraphStyle& s = *p.style;
        const bool singleLine = o_.singleLineTruncatingParagraphs && p.mode >= NSLineBreakByClipping;
        if (bounded_) {
            const CGFloat minIndent = std::min(s.firstLineHeadIndent(), s.headIndent());
            // The layout's width runs from the smaller of the two indents to the right edge. With
            // width 200, no padding, first-line indent 20 and head indent 0 it is 200; with both
            // at 20 it is 180, and place() adds the 20 back on the left.
            const CGFloat available = std::max<CGFloat>(0, rightEdge(s, width_) - padding_ - minIndent);
            if (singleLine) {
                // A clipping paragraph gets no width, so it stays one long line and place() limits
                // the width that is reported for it.
                if (p.mode != NSLineBreakByClipping) {
                    const int room = toPango(available - (s.firstLineHeadIndent() - minIndent));
                    if (p.mode == NSLineBreakByTruncatingTail) p.laidBytes = layOverflowingStart(layout, p.utf8, 0, attrs, room);
                    pango_layout_set_width(layout, room);
                    pango_layout_set_ellipsize(layout, ellipsizeFor(p.mode));
                }
            } else {
                pango_layout_set_width(layout, toPango(available));
                // Word wrapping breaks between words but falls back to characters when a single
                // word is wider than the line; without the fallback such a word would run past the
                // edge.
                pango_layout_set_wrap(layout, p.mode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
                // A positive indent moves the first line in, a negative one the lines after it.
                // First 20 and head 0 give 20, first 0 and head 20 give -20; the offset of a line
                // comes back as pangoX.
                pango_layout_set_indent(layout, toPango(s.firstLineHeadIndent() - s.headIndent()));
                if (s.alignment() == NSTextAlignmentJustified) pango_layout_set_justify(layout, TRUE);
                wrapLines(p, attrs);
            }
        }
        pango_attr_list_unref(attrs);
        int count = 0;
        // When the layout holds the whole text its own log attributes are reused, which saves
        // analysing the text a second time.
        if (p.laidBytes == p.utf8.size()) {
            const PangoLogAttr* log = pango_layout_get_log_attrs_readonly(layout, &count);
            findClusters(p, log, count);
        } else {
            // The layout holds only the start: the graphemes of the whole paragraph come from its text.
            count = 1 + static_cast<int>(std::count_if(p.utf8.begin(), p.utf8.end(), [](char b) {
                        return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
                    }));
            std::vector<PangoLogAttr> log(static_cast<std::size_t>(count));
            pango_get_log_attrs(p.utf8.c_str(), static_cast<int>(p.utf8.size()), -1,
                                pango_context_get_language(context_), log.data(), count);
            findClusters(p, log.data(), count);
        }
    }

    // Pango wraps a long unbreakable run in time quadratic in its length (each line measures
    // the whole rest again). When a line limit or a height leaves only some lines, only a start
    // of the paragraph is wrapped: one that grows until it holds two lines past the last that
    // can be shown, as the breaks of the lines before do not depend on the text after those.
    void wrapLines(Paragraph& p, PangoAttrList* attrs) {
        // A start is tried when the line limit or a bounded height may leave lines out; otherwise
        // bytes is the whole size and the loop ends in its first round. The first try is 1024
        // bytes, or 256 for each allowed line if that is more: a limit of 10 gives 2560.
        const std::size_t limit = o_.maximumNumberOfLines;
        const bool cuttable = (limit > 0 && limit < p.utf8.size()) || bounded(o_.height);
        std::size_t bytes = cuttable ? std::max<std::size_t>(1024, 256 * std::min<std::size_t>(limit, 1024)) : p.utf8.size();
        const PangoDirection direction = firstStrongDirection(p.utf8, p.utf8.size());
        while (true) {
            if (bytes >= p.utf8.size()) {
                setLaidText(p, p.utf8.size(), attrs);
                return;
            }
            std::size_t cut = bytes;
            while (cut > 0 && (static_cast<unsigned char>(p.utf8[cut]) & 0xC0) == 0x80) --cut;
            // A start without the paragraph's first strong character would take another direction.
            if (firstStrongDirection(p.utf8, cut) != direction) {
                // With the direction in doubt no shorter start is tried: the size is set to the
                // whole text and the next round lays that out.
                bytes = p.utf8.size();
                continue;
            }
            setLaidText(p, cut, attrs);
            const std::size_t lines = static_cast<std::size_t>(pango_layout_get_line_count(p.layout));
            const std::size_t shown = lastShowable(p);
            // lastShowable() gives an index, so two further lines mean a difference above 2. With
            // a limit of 2 the index is 1, and at least 4 lines must have come out. The second
            // extra line keeps the artificial end of the text away from the last line that counts.
            if (lines > shown && lines - shown > 2) return;
            // Growing four times at once keeps the rounds few: a paragraph of 20000 bytes is tried
            // at 1024, 4096 and 16384 and then whole.
            bytes *= 4;
        }
    }

    // Pango ellipsizes a line in time that grows with the square of its length (it measures
    // what is left again for every grapheme it takes away). What a line cut at its end shows
    // depends only on the start that fits: the layout (unwrapped, not yet ellipsized) gets a
    // start of utf8[from...] that grows until it is wider than the room, or the whole rest.
    // Returns where the text laid ends.
    static std::size_t layOverflowingStart(PangoLayout* layout, const std::string& utf8, std::size_t from,
                                           PangoAttrList* attrs, int room) {
        // Past the room by more than any one grapheme, so the cut itself is never shown.
        const int enough = room + toPango(64);
        const PangoDirection direction = firstStrongDirection(utf8.c_str() + from, utf8.size() - from);
        // Tries starts of 1024, 4096, 16384 bytes and so on, moved back to the beginning of a
        // character so that Pango gets valid UTF-8. If the rest is short, or no start is wide
        // enough, the code after the loop lays out all of it.
        for (std::size_t bytes = 1024; from + bytes < utf8.size(); bytes *= 4) {
            std::size_t cut = from + bytes;
            while (cut > from && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
            // A start without the text's first strong character would take another direction.
            if (firstStrongDirection(utf8.c_str() + from, cut - from) != direction) break;
            pango_layout_set_text(layout, utf8.c_str() + from, static_cast<int>(cut - from));
            pango_layout_set_attributes(layout, attrs);
            PangoRectangle logical{};
            pango_layout_get_extents(layout, nullptr, &logical);
            // The layout has no width yet, so this is the natural width of the start on one line.
            // Being wider than the room it makes Pango put in the ellipsis, although the text
            // after the cut is missing from the layout.
            if (logical.width > enough) return cut;
        }
        pango_layout_set_text(layout, utf8.c_str() + from, static_cast<int>(utf8.size() - from));
        pango_layout_set_attributes(layout, attrs);
        return utf8.size();
    }

    // The last line of a paragraph that could be shown, even were it the first paragraph:
    // lines past the limit, and from the first whose bottom is below the height, are not.
    std::size_t lastShowable(const Paragraph& p) const {
        // A limit of 3 makes index 2 the last; without a limit the largest value stands for none.
        // lastShowable may return an index beyond the lines laid out, which tells wrapLines to try
        // a longer start.
        std::size_t last = o_.maximumNumberOfLines > 0 ? o_.maximumNumberOfLines - 1 : std::numeric_limits<std::size_t>::max();
        if (!bounded(o_.height)) return last;
        PangoLayoutIter* iter = pango_layout_get_iter(p.layout);
        CGFloat y = 0;
        std::size_t i = 0;
        do {
            LineBuild l;
            l.line = pango_layout_iter_get_line_readonly(iter);
            readLineExtents(l, iter);
            y += styledLineHeight(l, *p.style);
            // With height 40 and lines of 18 the bottoms are 18, 36 and 54, so the third line
            // stops the loop and index 2 is returned. The small tolerance keeps a height equal to
            // the sum of its lines from losing one to rounding.
            if (y > o_.height + 1e-9) break;
            y += p.style->lineSpacing();
            ++i;
        } while (i < last && pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return std::min(last, i);
    }

    void setLaidText(Paragraph& p, std::size_t bytes, PangoAttrList* attrs) {
        // Setting the text again would throw away what Pango has already worked out, so it is
        // skipped when the length is unchanged. The vetoes are applied in either case, since on
        // the first call the plain attributes may have no vetoes yet.
        if (bytes != p.laidBytes) {
            p.laidBytes = bytes;
            pango_layout_set_text(p.layout, p.utf8.c_str(), static_cast<int>(bytes));
            // New text keeps the attributes, and the vetoes are those of the old text.
            pango_layout_set_attributes(p.layout, attrs);
        }
        if (o_.shouldBreakBefore) applyBreakVetoes(p, attrs);
    }

    // Forbids the breaks the veto refuses: no break between the characters around each.
    void applyBreakVetoes(const Paragraph& p, PangoAttrList* attrs) {
        int count = 0;
        const PangoLogAttr* log = pango_layout_get_log_attrs_readonly(p.layout, &count);
        // A fresh list: Pango ignores a list equal to the one it has.
        PangoAttrList* withVetoes = pango_attr_list_copy(attrs);
        // Remembers whether a break was refused. With none refused the layout keeps its attributes
        // and need not be broken again.
        bool vetoed = false;
        // The characters' bytes walked once: finding each from the start would be quadratic.
        const char* chars = p.utf8.c_str();
        const char* end = chars + p.laidBytes;
        const char* previous = chars;
        const char* at = previous < end ? g_utf8_next_char(previous) : end;
        // Starts at the second character, as there is no break to refuse before the first, and
        // leaves out the log's entry for the end. is_line_break at c means that a line may end
        // between the characters c - 1 and c.
        for (int c = 1; c < count - 1 && at < end; ++c) {
            const char* next = g_utf8_next_char(at);
            if (log[c].is_line_break && !o_.shouldBreakBefore(p.start + p.byteToUnit[std::size_t(at - chars)])) {
                // The range covers the character before the break and the one after it, since
                // Pango has to see both as unbreakable to keep them together.
                insertAttr(withVetoes, pango_attr_allow_breaks_new(FALSE), std::size_t(previous - chars),
                           std::size_t(std::min(next, end) - chars));
                vetoed = true;
            }
            previous = at;
            at = next;
        }
        // Setting attributes makes the layout discard its log, so this waits until the loop has
        // finished reading it. The layout keeps its own reference to the list, and the one held
        // here is released after.
        if (vetoed) pango_layout_set_attributes(p.layout, withVetoes);
        pango_attr_list_unref(withVetoes);
    }

    // Where lines of a paragraph end on the right.
    CGFloat rightEdge(const NSParagraphStyle& s, CGFloat layoutWidth) const {
        // A positive tail indent is measured from the left, zero or a negative one from the right.
        // With width 200 and padding 5, a tail indent of 150 ends lines at 155 and one of -10 at
        // 185.
        return s.tailIndent() > 0 ? padding_ + s.tailIndent() : layoutWidth - padding_ + s.tailIndent();
    }

    std::vector<LineBuild> collectLines() const {
        std::vector<LineBuild> all;
        for (std::size_t pi = 0; pi < impl_->paragraphs.size(); ++pi) {
            PangoLayout* layout = impl_->paragraphs[pi].layout;
            const std::size_t firstOfParagraph = all.size();
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            do {
                LineBuild l;
                l.paragraph = pi;
                l.owner = layout;
                // The iterator only lends the line. The extra reference keeps it usable after the
                // iterator is freed, and Impl's destructor, build() or truncate() lets it go.
                l.line = pango_layout_line_ref(pango_layout_iter_get_line_readonly(iter));
                readLineExtents(l, iter);
                all.push_back(l);
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
            all[firstOfParagraph].firstOfParagraph = true;
            all.back().lastOfParagraph = true;
            // The last line of a paragraph is left out: spaces typed at its end were not swallowed
            // by a wrap and count in its width.
            for (std::size_t i = firstOfParagraph; i + 1 < all.size(); ++i) trimTrailingSpaces(all[i], impl_->paragraphs[pi]);
        }
        return all;
    }

    // How many lines the line limit and the height leave (at least one).
    std::size_t shownLineCount(const std::vector<LineBuild>& all) const {
        std::size_t shown = all.size();
        if (o_.maximumNumberOfLines > 0) shown = std::min<std::size_t>(shown, o_.maximumNumberOfLines);
        if (!bounded(o_.height)) return shown;
        CGFloat y = 0;
        std::size_t fit = 0;
        for (std::size_t i = 0; i < shown; ++i) {
            const NSParagraphStyle& s = *paragraphOf(all[i]).style;
            // Spacing before a paragraph is not applied at the top of the text. place() adds up
            // the heights in the same way, and the two have to agree or lines would be kept that
            // end below the height.
            if (i > 0 && all[i].firstOfParagraph) y += s.paragraphSpacingBefore();
            y += styledLineHeight(all[i], s);
            // The first line stays even if it is taller than the height, so a text that is not
            // empty shows something. With height 30 and lines of 18, the second would end at 36
            // and is dropped.
            if (y > o_.height + 1e-9 && i > 0) break;
            fit = i + 1;
            // Spacing is added after the test, so a line that fits is not lost because of the gap
            // below it.
            y += s.lineSpacing();
            if (all[i].lastOfParagraph) y += s.paragraphSpacing();
        }
        return std::max<std::size_t>(1, fit);
    }

    // The last shown line of a cut text: the rest of its paragraph on one ellipsized line.
    void truncate(LineBuild& last) {
        Paragraph& p = impl_->paragraphs[last.paragraph];
        NSLineBreakMode mode = p.mode;
        // The comparison counts on the wrapping and clipping modes coming before the truncating
        // ones in the enum. Such a mode becomes tail truncation if the option asks for an
        // ellipsis; otherwise the method returns and the line stays as it was wrapped.
        if (o_.truncatesLastVisibleLine && mode < NSLineBreakByTruncatingHead) mode = NSLineBreakByTruncatingTail;
        if (mode < NSLineBreakByTruncatingHead) return;
        // Read before the old line is released below. It marks where the tail's text starts within
        // the paragraph and becomes the line's byteBase.
        const std::size_t fromByte = static_cast<std::size_t>(last.line->start_index);
        PangoLayout* tail = pango_layout_new(context_);
        // From here on impl_ owns the tail and its destructor releases it; the line keeps a plain
        // pointer to it as owner.
        impl_->tails.push_back(tail);
        pango_layout_set_font_description(tail, pango_layout_get_font_description(p.layout));
        PangoAttrList* attrs = paragraphAttributes(*impl_->text, p, fromByte);
        const int available = pango_layout_get_width(p.layout);
        // Pango's width is negative when none was set, and then the tail gets no width either.
        // Otherwise the room is what is left beside the line's indent: 200 points with pangoX 20
        // leave 180.
        const int room = std::max(0, available - toPango(last.pangoX));
        if (available >= 0 && mode == NSLineBreakByTruncatingTail) {
            layOverflowingStart(tail, p.utf8, fromByte, attrs, room);
        } else {
            pango_layout_set_text(tail, p.utf8.c_str() + fromByte, static_cast<int>(p.utf8.size() - fromByte));
            pango_layout_set_attributes(tail, attrs);
        }
        pango_attr_list_unref(attrs);
        if (available >= 0) pango_layout_set_width(tail, room);
        pango_layout_set_ellipsize(tail, ellipsizeFor(mode));
        pango_layout_line_unref(last.line);
        last.owner = tail;
        last.byteBase = fromByte;
        // The tail is a single ellipsized line, so index 0 is the one wanted. It needs its own
        // reference, in place of the one just given back for the wrapped line.
        last.line = pango_layout_line_ref(pango_layout_get_line_readonly(tail, 0));
        readLineExtents(last, nullptr);
        // The tail stands for everything up to the paragraph's end, so place() lets its range run
        // over the rest of the text and the break.
        last.lastOfParagraph = true;
    }

    // Stacks the lines and aligns them.
    void place(std::vector<LineBuild>& all, std::vector<TextLine>& out, CGRect& usedRect, CGFloat& layoutWidth) const {
        auto leftOf = [&](const LineBuild& l) {
            const NSParagraphStyle& s = *paragraphOf(l).style;
            return padding_ + std::min(s.firstLineHeadIndent(), s.headIndent()) + l.pangoX;
        };
        // With an open width the layout becomes as wide as its widest line with padding on both
        // sides. This has to be known before the lines are placed, since centred and right-aligned
        // lines are moved against it.
        CGFloat widest = 0;
        for (const LineBuild& l : all) widest = std::max(widest, leftOf(l) + l.width + padding_);
        layoutWidth = bounded_ ? width_ : widest;

        CGFloat y = 0;
        CGFloat minX = std::numeric_limits<CGFloat>::infinity();
        CGFloat maxX = 0;
        out.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            LineBuild& l = all[i];
            const Paragraph& p = paragraphOf(l);
            const NSParagraphStyle& s = *p.style;
            const CGFloat left = leftOf(l);
            const CGFloat right = rightEdge(s, layoutWidth);
            // What is left beside the line, and 0 for a line that is too wide, which therefore
            // starts at the left edge under any alignment. A line of 60 in 100 points is moved by
            // 20 when centred and by 40 when aligned right.
            const CGFloat room = std::max<CGFloat>(0, right - left - l.width);
            const CGFloat shift = s.alignment() == NSTextAlignmentCenter  ? room / 2
                                  : s.alignment() == NSTextAlignmentRight ? room
                                                                          : 0;
            // lineX is taken off because drawing starts at the line's origin while left + shift is
            // where its logical box should begin.
            l.drawX = left + shift - l.lineX;
            // A clipped line shows only what fits.
            const CGFloat visibleWidth = bounded_ ? std::min(l.width, std::max<CGFloat>(0, right - left)) : l.width;

            if (i > 0 && l.firstOfParagraph) y += s.paragraphSpacingBefore();
            const CGFloat height = styledLineHeight(l, s);
            // truncate() gives a line another owner than its paragraph's layout, and this is how
            // such a line is recognised.
            const bool truncated = l.owner != p.layout;
            const std::size_t startByte = l.byteBase + static_cast<std::size_t>(l.line->start_index);
            const std::size_t endByte = std::min(p.utf8.size(), startByte + static_cast<std::size_t>(l.line->length));
            // A truncated line stands for the rest of its paragraph; a paragraph's last line holds its break.
            NSUInteger end = truncated ? p.length : p.byteToUnit[endByte];
            // Also right for a paragraph of which just a start was laid out on a single line: its
            // range covers the whole paragraph, not the bytes Pango was given. With the break
            // included, the ranges of successive lines join without gaps.
            if (l.lastOfParagraph) end = p.length + p.breakLength;
            TextLine line;
            line.range = NSMakeRange(p.start + p.byteToUnit[startByte], end - p.byteToUnit[startByte]);
            line.fragment = CGRectMake(0, y, layoutWidth, height);
            line.used = CGRectMake(left + shift, y, visibleWidth, height);
            line.ascent = l.ascent;
            line.descent = l.descent;
            // Extra height from the paragraph style goes above the glyphs.
            line.baseline = y + height - l.descent;
            line.truncated = truncated;
            out.push_back(line);
            minX = std::min(minX, line.used.origin.x);
            maxX = std::max(maxX, line.used.origin.x + line.used.size.width);
            y += height;
            // Gaps go between lines and not below the last. Two lines of 18 with line spacing 4
            // make 18 + 4 + 18 = 40, which becomes the height of usedRect.
            if (i + 1 < all.size()) y += s.lineSpacing() + (l.lastOfParagraph ? s.paragraphSpacing() : 0);
        }
        if (!out.empty()) usedRect = CGRectMake(minX, 0, std::max<CGFloat>(0, maxX - minX), y);
    }

    void findNarrowerWidths(const std::vector<LineBuild>& all, const CGRect& usedRect) {
        // Needs a real width to compare with, and leaves out single-line truncating paragraphs,
        // whose content follows the width.
        if (!bounded_ || o_.singleLineTruncatingParagraphs || all.empty()) return;
        for (const Paragraph& p : impl_->paragraphs) {
            const NSParagraphStyle& s = *p.style;
            const bool left = s.alignment() == NSTextAlignmentLeft || s.alignment() == NSTextAlignmentNatural;
            if (!left || s.firstLineHeadIndent() != 0 || s.headIndent() != 0 || s.tailIndent() != 0) return;
        }
        CGFloat least = 0;
        // The hanging spaces are counted too, although they do not show: at a width that cut into
        // them the same lines could not be promised.
        for (const LineBuild& l : all) least = std::max(least, padding_ + l.pangoX + std::max(l.width, l.fullWidth) + padding_);
        if (least > width_) return;
        // For a 150-point line laid out at 200 without padding this gives 150 to 200: a later
        // request for 180 can share the lines, one for 140 cannot.
        narrower_ = {true, least, width_, usedRect.size.height, all.size()};
    }

    std::unique_ptr<TextLayout::Impl> impl_;
    NarrowerWidths narrower_;
    const TextLayoutOptions& o_;
    PangoContext* context_;
    // Members are initialised in the order they are declared, and width_ reads bounded_, so
    // bounded_ has to stay above it.
    const bool bounded_;
    const CGFloat padding_;
    const CGFloat width_;
};

}  // namespace

TextLayout::TextLayout(std::unique_ptr<Impl> impl, std::vector<TextLine> lines, CGRect usedRect, CGFloat width,
                       NSUInteger length)
    : impl_(std::move(impl)), lines_(std::move(lines)), usedRect_(usedRect), width_(width), length_(length) {}
TextLayout::~TextLayout() = default;

const NSAttributedString& TextLayout::attributedString() const { return *impl_->text; }

NSRange TextLayout::visibleRange() const {
    if (lines_.empty()) return NSMakeRange(0, 0);
    return NSMakeRange(0, NSMaxRange(lines_.back().range));
}

std::optional<std::size_t> TextLayout::lineIndexForCharacter(NSUInteger index) const {
    if (lines_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // The first line whose end lies beyond the index. With ranges 0-6 and 6-12, index 6
        // belongs to the second line. The end of the text, and characters left out of the layout,
        // fall through to the last line.
        if (index < NSMaxRange(lines_[i].range)) return i;
    }
    return lines_.size() - 1;
}

std::optional<std::size_t> TextLayout::lineIndexAtY(CGFloat y) const {
    if (lines_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const CGRect& f = lines_[i].fragment;
        // The gap after a line (line spacing) belongs to it.
        const CGFloat bottom = i + 1 < lines_.size() ? lines_[i + 1].fragment.origin.y : f.origin.y + f.size.height;
        if (y < bottom) return i;
    }
    return lines_.size() - 1;
}

NSUInteger TextLayout::characterIndexAtPoint(CGPoint point, CGFloat* fraction) const {
    if (fraction) *fraction = 0;
    const auto li = lineIndexAtY(point.y);
    if (!li) return NSNotFound;
    std::lock_guard lock(textLock());
    const LineBuild& l = impl_->lines[*li];
    // An empty line has no byte to hit, and its start is the answer. The fraction stays 0.
    if (l.line->length == 0) return lines_[*li].range.location;
    int byte = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(l.line, toPango(point.x - l.drawX), &byte, &trailing);
    // Takes the character under the point whichever half was hit; the trailing value is used by
    // caretIndexInLine instead.
    const NSUInteger index = impl_->unitOfByte(*li, byte);
    if (fraction) {
        // The fraction is how far the point lies between the two edges of the grapheme: at x = 40
        // in one from 30 to 45 it is 10 / 15, about 0.67. A grapheme without width gives 0 instead
        // of a division by zero.
        const CGFloat a = impl_->xOfByte(*li, impl_->byteInLine(*li, index));
        const CGFloat b = impl_->xOfByte(*li, impl_->byteInLine(*li, impl_->clusterEnd(*li, index)));
        *fraction = b > a ? std::clamp((point.x - a) / (b - a), 0.0, 1.0) : 0;
    }
    return index;
}

NSUInteger TextLayout::caretIndexInLine(std::size_t line, CGFloat x) const {
    if (line >= lines_.size()) return NSNotFound;
    std::lock_guard lock(textLock());
    const LineBuild& l = impl_->lines[line];
    const NSRange range = lines_[line].range;
    if (l.line->length == 0) return range.location;
    int byte = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(l.line, toPango(x - l.drawX), &byte, &trailing);
    // A hit on the far half puts the caret after the grapheme. trailing counts characters, not
    // bytes, so the pointer is advanced through the UTF-8 text of the line's owner, which for a
    // tail is not the paragraph's text from its start.
    if (trailing > 0) {
        const char* text = pango_layout_get_text(l.owner);
        byte = static_cast<int>(g_utf8_offset_to_pointer(text + byte, trailing) - text);
    }
    NSUInteger index = impl_->unitOfByte(line, byte);
    // The caret stays before the line's paragraph break.
    const Paragraph& p = impl_->paragraphOf(line);
    index = std::min<NSUInteger>(index, std::min<NSUInteger>(NSMaxRange(range), p.start + p.length));
    return std::max(index, range.location);
}

NSUInteger TextLayout::caretIndexAtPoint(CGPoint point) const {
    const auto li = lineIndexAtY(point.y);
    if (!li) return 0;
    return caretIndexInLine(*li, point.x);
}

CGFloat TextLayout::offsetForCharacter(std::size_t line, NSUInteger index) const {
    if (line >= lines_.size()) return 0;
    std::lock_guard lock(textLock());
    return impl_->xOfByte(line, impl_->byteInLine(line, index));
}

CGRect TextLayout::caretRect(NSUInteger index) const {
    const auto li = lineIndexForCharacter(index);
    if (!li) return CGRectZero;
    const CGRect& f = lines_[*li].fragment;
    // The width is 0, so the caller chooses how thick the caret is. The height is that of the
    // whole line, not of the font at the index.
    return CGRectMake(offsetForCharacter(*li, index), f.origin.y, 0, f.size.height);
}

std::vector<CGRect> TextLayout::rectsForRange(NSRange range) const {
    std::vector<CGRect> rects;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const NSRange r = NSIntersectionRange(range, lines_[i].range);
        if (r.length == 0) continue;
        // A range that covers just a paragraph break has the same offset at both ends and gives a
        // rect of width 0. Heights are those of the lines, so gaps from line spacing stay
        // uncovered.
        const CGFloat x0 = offsetForCharacter(i, r.location);
        const CGFloat x1 = offsetForCharacter(i, NSMaxRange(r));
        const CGRect& f = lines_[i].fragment;
        rects.push_back(CGRectMake(std::min(x0, x1), f.origin.y, std::abs(x1 - x0), f.size.height));
    }
    return rects;
}

CGRect TextLayout::boundingRectForRange(NSRange range) const {
    // The null rect is neutral in a union; starting from CGRectZero would pull the point (0, 0)
    // into the result. If no line meets the range, the null rect is not passed on to the caller.
    CGRect out = CGRectNull;
    for (const CGRect& r : rectsForRange(range)) out = CGRectUnion(out, r);
    return CGRectIsNull(out) ? CGRectZero : out;
}

std::vector<TextRun> TextLayout::runsOfLine(std::size_t line) const {
    std::vector<TextRun> runs;
    if (line >= lines_.size()) return runs;
    const Paragraph& p = impl_->paragraphOf(line);
    // The paragraph break is cut off, so an empty line gives no runs.
    const NSRange content = NSIntersectionRange(lines_[line].range, NSMakeRange(p.start, p.length));
    impl_->text->enumerateAttributesInRange(content, {}, [&](const ValueDictionary& attributes, NSRange r, bool&) {
        TextRun run;
        run.range = r;
        run.x = offsetForCharacter(line, r.location);
        run.width = offsetForCharacter(line, NSMaxRange(r)) - run.x;
        if (auto delegate = attributes[kCTRunDelegateAttributeName].object<CTRunDelegate>()) {
            run.ascent = delegate->ascent();
            run.descent = delegate->descent();
        } else {
            const UIFontRef font = fontOf(attributes);
            run.ascent = font->ascender();
            // UIFont's descender is negative below the baseline, while a run's descent counts
            // downwards as positive.
            run.descent = -font->descender();
        }
        runs.push_back(run);
    });
    return runs;
}

std::vector<CGFloat> TextLayout::positionsForRange(std::size_t line, NSRange range) const {
    std::vector<CGFloat> xs;
    for (NSUInteger i = range.location; i < NSMaxRange(range); ++i) xs.push_back(offsetForCharacter(line, i));
    return xs;
}

void TextLayout::drawLine(cairo_t* cr, std::size_t line, CGPoint baselineOrigin) const {
    if (line >= lines_.size() || !cr) return;
    std::lock_guard lock(textLock());
    cairo_save(cr);
    // The caller's point is where the line's logical box begins on the baseline; alignment and
    // indents are not added, and neither backgrounds nor the shadow are drawn.
    cairo_move_to(cr, baselineOrigin.x - impl_->lines[line].lineX, baselineOrigin.y);
    pango_cairo_show_layout_line(cr, impl_->lines[line].line);
    noteBoxes(impl_->lines[line].line);
    cairo_restore(cr);
}

void TextLayout::drawBackgrounds(cairo_t* cr, CGPoint origin, NSRange range) const {
    if (!cr) return;
    std::lock_guard lock(textLock());
    cairo_save(cr);
    // Paints with whole line rects, one fill per coloured run. rectsForRange takes the lock again
    // through offsetForCharacter while it is held here.
    impl_->text->enumerateAttribute(NSBackgroundColorAttributeName, range, {}, [&](const Value& v, NSRange r, bool&) {
        const auto color = colorValue(v);
        if (!color) return;
        cairo_set_source_rgba(cr, color->r, color->g, color->b, color->a);
        for (const CGRect& rect : rectsForRange(r)) {
            cairo_rectangle(cr, origin.x + rect.origin.x, origin.y + rect.origin.y, rect.size.width, rect.size.height);
        }
        cairo_fill(cr);
    });
    cairo_restore(cr);
}

void TextLayout::drawLines(cairo_t* cr, CGPoint origin, std::size_t first, std::size_t last) const {
    if (!cr) return;
    std::lock_guard lock(textLock());
    // last is one past the final line and may be larger than the line count. A first at or beyond
    // it draws nothing.
    last = std::min(last, lines_.size());
    auto paint = [&] {
        for (std::size_t i = first; i < last; ++i) {
            const LineBuild& l = impl_->lines[i];
            cairo_move_to(cr, origin.x + l.drawX, origin.y + lines_[i].baseline);
            pango_cairo_show_layout_line(cr, l.line);
        }
    };
    for (std::size_t i = first; i < last; ++i) noteBoxes(impl_->lines[i].line);
    cairo_save(cr);
    if (impl_->shadowColor) {
        // The lines are painted once into a group. Its opacity serves as the mask for the shadow,
        // moved by the offset and filled with the shadow's colour, and then the group itself is
        // painted on top. Shadows of later lines thus cannot fall over the glyphs of earlier ones.
        cairo_push_group(cr);
        paint();
        cairo_pattern_t* drawn = cairo_pop_group(cr);
        const RGBA& c = *impl_->shadowColor;
        // The inner save keeps the offset to the shadow; without the restore the text would be
        // moved along with it.
        cairo_save(cr);
        cairo_translate(cr, impl_->shadowOffset.width, impl_->shadowOffset.height);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_mask(cr, drawn);
        cairo_restore(cr);
        cairo_set_source(cr, drawn);
        cairo_paint(cr);
        // cairo_pop_group hands over the pattern, so it has to be released here.
        cairo_pattern_destroy(drawn);
    } else {
        paint();
    }
    cairo_restore(cr);
}

std::u32string TextLayout::uncoveredCharacters() const {
    std::lock_guard lock(textLock());
    std::u32string out;
    for (const LineBuild& l : impl_->lines) collectBoxes(l.line, out);
    return out;
}

void TextLayout::draw(cairo_t* cr, CGPoint origin) const {
    // Backgrounds go first so that they lie behind the glyphs, and they stop where the visible
    // range ends.
    drawBackgrounds(cr, origin, visibleRange());
    drawLines(cr, origin, 0, lines_.size());
}

// ---- The cache ----------------------------------------------------------------------------

namespace {

void appendNumber(std::string& key, double v) {
    char buf[32];
    // Seventeen significant digits tell any two different doubles apart, so sizes that differ in
    // the last bit get different keys. The longest such number with its comma takes 25 characters
    // and fits the buffer.
    const int n = std::snprintf(buf, sizeof buf, "%.17g,", v);
    key.append(buf, static_cast<std::size_t>(n));
}

void appendColor(std::string& key, const Value& v) {
    if (auto c = colorValue(v)) {
        for (double x : {c->r, c->g, c->b, c->a}) appendNumber(key, x);
    }
}

// Everything about a text that can change its layout or its drawing but the size it is laid out
// in (sizeKey): the width, the height and the line limit.
std::string shapeKey(const NSAttributedString& text, const TextLayoutOptions& o) {
    std::string key;
    appendNumber(key, o.lineFragmentPadding);
    // Stands for no override; it differs from the modes, which are not negative, so a text with
    // its own modes is kept apart from one with an override.
    appendNumber(key, o.lineBreakMode ? static_cast<int>(*o.lineBreakMode) : -1);
    key += o.singleLineTruncatingParagraphs ? 'S' : 's';
    key += o.truncatesLastVisibleLine ? 'T' : 't';
    // When the generation changes, keys no longer match those made before, and layouts with the
    // earlier font setup are not found again.
    appendNumber(key, static_cast<double>(fontSetupGeneration()));
    for (const auto& run : text.runs()) {
        key += '|';
        // The run's length is part of the key because the same characters with the same attributes
        // can be divided between them at another place.
        appendNumber(key, static_cast<double>(run.length));
        const ValueDictionary& a = run.attributes;
        const UIFontRef font = fontOf(a);
        key += font->face() == PinnedFace::Bold ? 'B' : 'R';
        appendNumber(key, font->pointSize());
        appendColor(key, a[NSForegroundColorAttributeName]);
        // A missing colour adds nothing to the key, so this letter keeps a foreground colour under
        // one key apart from the same colour under the next.
        key += 'c';
        appendColor(key, a[kCTForegroundColorAttributeName]);
        key += 'b';
        appendColor(key, a[NSBackgroundColorAttributeName]);
        for (const char* name : {NSKernAttributeName, NSUnderlineStyleAttributeName, NSStrikethroughStyleAttributeName,
                                 NSBaselineOffsetAttributeName}) {
            const Value& v = a[name];
            if (v.isNumber()) appendNumber(key, v.doubleValue());
            key += ';';
        }
        appendColor(key, a[NSUnderlineColorAttributeName]);
        appendColor(key, a[kCTUnderlineColorAttributeName]);
        appendColor(key, a[NSStrikethroughColorAttributeName]);
        if (auto style = a[NSParagraphStyleAttributeName].object<NSParagraphStyle>()) key += style->description();
        if (auto shadow = a[NSShadowAttributeName].object<NSShadow>()) {
            key += 'h';
            appendNumber(key, shadow->shadowOffset().width);
            appendNumber(key, shadow->shadowOffset().height);
            appendColor(key, Value(shadow->shadowColor()));
        }
        if (auto delegate = a[kCTRunDelegateAttributeName].object<CTRunDelegate>()) {
            key += 'd';
            for (double v : {delegate->ascent(), delegate->descent(), delegate->width()}) appendNumber(key, v);
        }
    }
    key += '#';
    const std::u16string& units = text.utf16String();
    // The length is given because the raw UTF-16 units contain zero bytes, at which a plain C
    // string would end.
    key.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
    return key;
}

std::string sizeKey(const TextLayoutOptions& o) {
    std::string key;
    for (double v : {o.width, o.height}) appendNumber(key, v);
    appendNumber(key, static_cast<double>(o.maximumNumberOfLines));
    return key;
}

using NarrowerWidths = LayoutBuilder::NarrowerWidths;

// Another layout object over the same lines, at a narrower width they keep (NarrowerWidths).
TextLayoutRef atNarrowerWidth(const TextLayout::Impl& from, const TextLayout& source, CGFloat width) {
    auto impl = from.sharedCopy();
    std::vector<TextLine> lines = source.lines();
    // The lines' places and the used rect stay, as narrowerWidths() offers just left-aligned text
    // without indents. What changes is the fragments' width and the layout's own.
    for (TextLine& l : lines) l.fragment.size.width = width;
    return std::make_shared<TextLayout>(std::move(impl), std::move(lines), source.usedRect(), width, source.length());
}

class LayoutCache {
public:
    static constexpr std::size_t kCapacity = 512;

    // A layout made for these options, or one whose lines stay the same at their width.
    TextLayoutRef find(const std::string& shape, const std::string& size, const TextLayoutOptions& o) {
        if (auto it = index_.find(size + shape); it != index_.end()) {
            ++stats_.hits;
            // Moves the entry to the front, as the back is what gets evicted. Splicing keeps list
            // iterators valid, so the two maps need no update.
            order_.splice(order_.begin(), order_, it->second);
            return it->second->layout;
        }
        // The second chance: a layout of the same text made at a larger width. An open width is
        // left out, because 0 would otherwise be compared as a very narrow one.
        if (auto it = narrowable_.find(shape); it != narrowable_.end() && bounded(o.width)) {
            const Entry& e = *it->second;
            const bool fits = e.narrower.least <= o.width && o.width <= e.narrower.most &&
                              (!bounded(o.height) || e.narrower.height <= o.height) &&
                              (o.maximumNumberOfLines == 0 || e.narrower.lines <= o.maximumNumberOfLines);
            if (fits) {
                ++stats_.hits;
                TextLayoutRef layout = atNarrowerWidth(*e.impl, *e.layout, o.width);
                // Stored under its exact size, so the same request is found directly next time. It
                // offers no narrower widths itself, and narrowable_ goes on pointing to the wider
                // layout.
                insert(shape, size, layout, nullptr, {});
                return layout;
            }
        }
        ++stats_.misses;
        return nullptr;
    }

    void insert(const std::string& shape, const std::string& size, TextLayoutRef layout, const TextLayout::Impl* impl,
                const NarrowerWidths& narrower) {
        order_.push_front(Entry{size + shape, shape, std::move(layout), impl, narrower});
        index_[order_.front().key] = order_.begin();
        // A newer layout replaces the one remembered for the shape, even if its range of widths is
        // smaller.
        if (narrower.any) narrowable_[shape] = order_.begin();
        while (order_.size() > kCapacity) {
            const Entry& last = order_.back();
            // The shape may already point to a newer entry, which must stay; it is removed only
            // when it points to the one being evicted. This has to happen before pop_back(), which
            // would leave a dangling iterator in the map.
            if (auto it = narrowable_.find(last.shape); it != narrowable_.end() && it->second == std::prev(order_.end())) {
                narrowable_.erase(it);
            }
            index_.erase(last.key);
            order_.pop_back();
        }
    }

    // The counts of hits and misses are kept. Layouts still held by callers live on.
    void clear() {
        index_.clear();
        narrowable_.clear();
        order_.clear();
    }

    TextLayoutCacheStats stats() const { return stats_; }

private:
    struct Entry {
        std::string key;
        std::string shape;
        TextLayoutRef layout;
        // A plain pointer, valid as long as the entry because the layout beside it owns the
        // object. It is null for layouts made by atNarrowerWidth.
        const TextLayout::Impl* impl;  // the layout's own, for narrower layouts over its lines
        NarrowerWidths narrower;
    };
    std::list<Entry> order_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    // The latest layout of each text and attributes that narrower widths can share.
    std::unordered_map<std::string, std::list<Entry>::iterator> narrowable_;
    TextLayoutCacheStats stats_;
};

LayoutCache& cache() {
    // Not destroyed at exit, so cached layouts do not release Pango objects while other statics
    // are being torn down.
    static auto* c = new LayoutCache();
    return *c;
}

}  // namespace

TextLayoutRef textLayout(const NSAttributedString& text, const TextLayoutOptions& options) {
    std::lock_guard lock(textLock());
    std::string shape;
    std::string size;
    // The veto is a function and cannot be written into a key, so a layout made with one is
    // neither looked up nor stored.
    if (!options.shouldBreakBefore) {
        shape = shapeKey(text, options);
        size = sizeKey(options);
        if (TextLayoutRef hit = cache().find(shape, size, options)) return hit;
    }
    std::vector<TextLine> lines;
    CGRect used = CGRectZero;
    CGFloat width = 0;
    LayoutBuilder builder(text, options);
    auto impl = builder.build(lines, used, width);
    // Taken before impl is moved into the layout. The object stays at the same address, so the
    // pointer remains good for the cache entry.
    const TextLayout::Impl* own = impl.get();
    auto layout = std::make_shared<TextLayout>(std::move(impl), std::move(lines), used, width, text.length());
    if (!options.shouldBreakBefore) cache().insert(shape, size, layout, own, builder.narrowerWidths());
    return layout;
}

void clearTextLayoutCache() {
    std::lock_guard lock(textLock());
    cache().clear();
}

TextLayoutCacheStats textLayoutCacheStats() {
    std::lock_guard lock(textLock());
    return cache().stats();
}

}  // namespace platform
