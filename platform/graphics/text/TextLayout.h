#pragma once
// The one layout engine under every measurement and every drawing of text: NSString and
// NSAttributedString measuring and drawing, the framesetter, the layout manager and the
// labels of the view layer all ask textLayout() for the same cached layout, so what is
// measured is exactly what is drawn.
//
// Model (sizes in points, y down from the top of the layout):
// - The text is cut into paragraphs at "\n", "\r", "\r\n", U+0085, U+2028 and U+2029; each
//   paragraph is one PangoLayout in the pinned font setup (FontSystem.h), with the attributes
//   of its characters and the paragraph style found at its first character.
// - Lines: word wrapping breaks at line-break opportunities (Chinese characters may break
//   anywhere) and falls back to grapheme boundaries inside a word longer than the line; char
//   wrapping breaks at any grapheme boundary. A line's natural height is its tallest ascent
//   plus its deepest descent (one font: exactly UIFont::lineHeight), then the paragraph
//   style's rules apply (NSParagraphStyle.h). Lines are stacked with lineSpacing between them.
//   A text ending in a paragraph break ends with an empty line; an empty text has no lines.
// - Limits: at most maximumNumberOfLines lines (0: any) and, when a height is given, only the
//   lines that end within it (always at least one). When lines are left out, the last shown
//   line is truncated per its line-break mode: head, middle or tail truncation show "…" for
//   the text cut (the rest of that paragraph), clipping and wrapping modes just stop.
//   truncatesLastVisibleLine makes every mode truncate the tail there.
// - NSString drawing (singleLineTruncatingParagraphs): a paragraph whose mode clips or
//   truncates is laid out as one line, truncated to the width.
// - Alignment is relative to the width when one is given, else to the widest line. Natural is
//   left. Justified spreads all lines but a paragraph's last when a width is given.
// - Indices are UTF-16 units of the whole text; a position inside a surrogate pair or a
//   composed sequence (ZWJ emoji, keycap, letter and marks) belongs to the sequence's start.
//   Glyph index = character index.
//
// Attributes read (NSAttributedString.h keys; Core Text keys are accepted too): font (default
// the 12-point system font), foreground colour (default black), background colour, kerning,
// underline and strikethrough (and their colours), baseline offset, shadow (offset and
// colour, drawn without blur, from the first shadowed run for the whole text), and run
// delegates (inline boxes of a given width, ascent and descent).

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/NSParagraphStyle.h"

class NSAttributedString;
typedef struct _cairo cairo_t;

namespace platform {

inline constexpr CGFloat kUnboundedTextSize = std::numeric_limits<CGFloat>::infinity();

struct TextLayoutOptions {
    // Width available to lines and the height that limits them; not positive, not finite, or
    // at least 1e7 means unbounded.
    CGFloat width = kUnboundedTextSize;
    CGFloat height = kUnboundedTextSize;
    NSUInteger maximumNumberOfLines = 0;
    // Overrides every paragraph's line-break mode (labels and text containers).
    std::optional<NSLineBreakMode> lineBreakMode;
    bool singleLineTruncatingParagraphs = false;
    bool truncatesLastVisibleLine = false;
    // Empty space at both ends of every line (text containers).
    CGFloat lineFragmentPadding = 0;
    // Asked at each word break opportunity (the index of the character after the break);
    // false forbids breaking there. Layouts with a veto are not cached.
    std::function<bool(NSUInteger index)> shouldBreakBefore;
};

struct TextLine {
    NSRange range;        // characters, with the paragraph break after the last line of a paragraph
    CGRect fragment;      // the line's whole band: x 0, the layout's width, its height
    CGRect used;          // the glyphs: x where they start, their typographic width
    CGFloat baseline = 0; // y of the baseline
    CGFloat ascent = 0;   // natural ascent and descent (positive) around the baseline
    CGFloat descent = 0;
    bool truncated = false;
};

// A piece of a line with one set of attributes.
struct TextRun {
    NSRange range;
    CGFloat x = 0;      // from the layout's left edge
    CGFloat width = 0;
    CGFloat ascent = 0;
    CGFloat descent = 0;
};

class TextLayout {
public:
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const std::vector<TextLine>& lines() const { return lines_; }
    // The union of the lines' used rects (x from the leftmost glyph, y 0 to the last line's
    // bottom); zero for no lines.
    CGRect usedRect() const { return usedRect_; }
    CGSize size() const { return usedRect_.size; }
    // The layout's width: the given width, else the widest line.
    CGFloat width() const { return width_; }
    // The characters shown (up to the end of the last shown line).
    NSRange visibleRange() const;
    NSUInteger length() const { return length_; }
    // The text laid out (a copy taken when the layout was made).
    const NSAttributedString& attributedString() const;

    // The line holding an index (the last line for the end of the text); nullopt for none.
    std::optional<std::size_t> lineIndexForCharacter(NSUInteger index) const;
    // The line at a y (clamped to the first and last lines); nullopt for no lines.
    std::optional<std::size_t> lineIndexAtY(CGFloat y) const;

    // The character under a point (in the nearest line, clamped to its characters), and how far
    // through that character the point lies (0...1). NSNotFound without lines.
    NSUInteger characterIndexAtPoint(CGPoint point, CGFloat* fraction = nullptr) const;
    // The caret position nearest a point: a character boundary within the nearest line.
    NSUInteger caretIndexAtPoint(CGPoint point) const;
    // The caret position nearest an x on one line.
    NSUInteger caretIndexInLine(std::size_t line, CGFloat x) const;
    // The x (from the layout's left) of the caret before a character on its line.
    CGFloat offsetForCharacter(std::size_t line, NSUInteger index) const;
    // The caret at an index: x on its line, the line's band.
    CGRect caretRect(NSUInteger index) const;
    // One rect per line for the characters of a range (full line height), left to right.
    std::vector<CGRect> rectsForRange(NSRange range) const;
    // Their union; CGRectZero for an empty result.
    CGRect boundingRectForRange(NSRange range) const;
    // The pieces of a line with one set of attributes each.
    std::vector<TextRun> runsOfLine(std::size_t line) const;
    // The x of each character of a range on a line (glyph positions).
    std::vector<CGFloat> positionsForRange(std::size_t line, NSRange range) const;

    // The characters of the shown lines that no font covers, once each, in order: each is
    // drawn as a box with its code point (GlyphCoverage.h).
    std::u32string uncoveredCharacters() const;

    // Draws the layout (backgrounds, then glyphs) with its top-left at origin in the Cairo
    // context's user space (y down).
    void draw(cairo_t* cr, CGPoint origin) const;
    // Fills the background colours of the characters of a range, line by line.
    void drawBackgrounds(cairo_t* cr, CGPoint origin, NSRange range) const;
    // Draws the glyphs (with underlines and strikethroughs) of lines [first, last) only.
    void drawLines(cairo_t* cr, CGPoint origin, std::size_t first, std::size_t last) const;
    // Draws one line with its baseline origin at (x, y) of the line's own left edge.
    void drawLine(cairo_t* cr, std::size_t line, CGPoint baselineOrigin) const;

    struct Impl;
    TextLayout(std::unique_ptr<Impl> impl, std::vector<TextLine> lines, CGRect usedRect, CGFloat width,
               NSUInteger length);

private:
    std::unique_ptr<Impl> impl_;
    std::vector<TextLine> lines_;
    CGRect usedRect_;
    CGFloat width_ = 0;
    NSUInteger length_ = 0;
};

using TextLayoutRef = std::shared_ptr<const TextLayout>;

// The layout of a text under options, from the cache when the same text, attributes and
// options were laid out before. Never nullptr.
TextLayoutRef textLayout(const NSAttributedString& text, const TextLayoutOptions& options);
// Forgets every cached layout.
void clearTextLayoutCache();
// Lookups answered from the cache and layouts made, since the start (for benchmarks).
struct TextLayoutCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};
TextLayoutCacheStats textLayoutCacheStats();

}  // namespace platform
