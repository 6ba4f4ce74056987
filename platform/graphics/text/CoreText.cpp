/*
 * Implements the Core Text C API on top of UIFont, NSParagraphStyle and the platform text layout
 * engine. Text goes in as an attributed string, textLayout breaks it into lines, and the line, run
 * and frame objects made here are views that hold that layout plus an index and an offset. Layouts
 * are built from a substring, so their ranges start at 0, and the stored offset turns them back
 * into indices of the caller's string. Vertical positions are flipped on the way out, because the
 * layout measures down from the top while Core Text measures up from the bottom. Null objects
 * yield null, zero or empty results instead of failing.
 */
#include "platform/graphics/text/CoreText.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::TextLayoutOptions;
using platform::TextLayoutRef;

namespace {

// Clamps a Core Text range to a sequence of the given length. A length of 0 or less means "to the
// end", so with length 10 the range {3, 0} becomes {3, 7}, and {12, 4} becomes {10, 0}. The result
// is therefore empty only when the location reaches the end, and callers can index with it without
// further bounds checks.
NSRange nsRange(CFRange r, NSUInteger length) {
    if (r.location < 0) r.location = 0;
    const NSUInteger location = std::min<NSUInteger>(static_cast<NSUInteger>(r.location), length);
    const NSUInteger rest = length - location;
    const NSUInteger len = r.length <= 0 ? rest : std::min<NSUInteger>(static_cast<NSUInteger>(r.length), rest);
    return NSMakeRange(location, len);
}

// Shifts a range that is local to a layout into the caller's string: {3, 4} with offset 20 becomes
// {23, 4}.
CFRange cfRange(NSRange r, NSUInteger offset) {
    return CFRangeMake(static_cast<CFIndex>(r.location + offset), static_cast<CFIndex>(r.length));
}


// Layouts of Core Text are laid out like NSString drawing: a paragraph whose mode truncates is
// one line.
TextLayoutOptions frameOptions(CGFloat width, CGFloat height) {
    // The line functions pass 0 for a dimension they do not limit, which is why
    // CTFramesetterCreateFrame keeps real zero sizes from getting here.
    TextLayoutOptions o;
    o.width = width;
    o.height = height;
    o.singleLineTruncatingParagraphs = true;
    return o;
}

// Gate for the line functions: null for a null line and also for an index past the layout's last
// line, as when a layout has no lines at all. The pointer is borrowed from the layout, so it must
// not outlive the line that holds it.
const platform::TextLine* lineOf(const CTLineRef& line) {
    if (!line || line->lineIndex() >= line->layout()->lines().size()) return nullptr;
    return &line->line();
}

// Draws a line of a layout with the start of its glyphs at (x, y) of a y-up user space.
void drawLineUpright(cairo_t* cr, const TextLayoutRef& layout, std::size_t line, CGFloat x, CGFloat y) {
    // The layout draws y-down, so the axis is flipped around the line's origin. Translation has to
    // come before the scale, or y would be negated as well. Save and restore keep the flip from
    // piling up when CTFrameDraw calls this for line after line.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, -1);
    layout->drawLine(cr, line, CGPointZero);
    cairo_restore(cr);
}

}  // namespace

// ---- Fonts -------------------------------------------------------------------------------

CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size, const CGAffineTransform*) {
    // The transform parameter is unnamed here and in the next two creators: the font depends on
    // name or descriptor, size and traits alone.
    return UIFont::fontWithName(name, size);
}

CTFontRef CTFontCreateWithFontDescriptor(const CTFontDescriptorRef& descriptor, CGFloat size,
                                         const CGAffineTransform*) {
    return UIFont::fontWithDescriptor(descriptor, size);
}

// Bits set in mask are taken from value and the others stay as the font has them. With traits 01,
// value 10 and mask 11 the result is 10; with mask 10 it is 11. A size of 0 or less keeps the
// font's current size.
CTFontRef CTFontCreateCopyWithSymbolicTraits(const CTFontRef& font, CGFloat size, const CGAffineTransform*,
                                             CTFontSymbolicTraits value, CTFontSymbolicTraits mask) {
    if (!font) return nullptr;
    const CTFontSymbolicTraits traits = (font->symbolicTraits() & ~mask) | (value & mask);
    auto descriptor = font->fontDescriptor()->fontDescriptorWithSymbolicTraits(traits);
    return UIFont::fontWithDescriptor(descriptor, size > 0 ? size : font->pointSize());
}

CTFontSymbolicTraits CTFontGetSymbolicTraits(const CTFontRef& font) { return font ? font->symbolicTraits() : 0; }
CGFloat CTFontGetSize(const CTFontRef& font) { return font ? font->pointSize() : 0; }
CGFloat CTFontGetAscent(const CTFontRef& font) { return font ? font->ascender() : 0; }
// UIFont reports the descender as a negative distance below the baseline, while Core Text expects
// a positive one, so -4 is returned as 4.
CGFloat CTFontGetDescent(const CTFontRef& font) { return font ? -font->descender() : 0; }
CGFloat CTFontGetLeading(const CTFontRef& font) { return font ? font->leading() : 0; }
CGFloat CTFontGetCapHeight(const CTFontRef& font) { return font ? font->capHeight() : 0; }
CGFloat CTFontGetXHeight(const CTFontRef& font) { return font ? font->xHeight() : 0; }
CGFloat CTFontGetUnderlinePosition(const CTFontRef& font) { return font ? font->metrics().underlinePosition : 0; }
CGFloat CTFontGetUnderlineThickness(const CTFontRef& font) { return font ? font->metrics().underlineThickness : 0; }
std::string CTFontCopyPostScriptName(const CTFontRef& font) { return font ? font->fontName() : std::string(); }
std::string CTFontCopyFamilyName(const CTFontRef& font) { return font ? font->familyName() : std::string(); }
// Gives the same string as CTFontCopyPostScriptName, since both read fontName().
std::string CTFontCopyFullName(const CTFontRef& font) { return font ? font->fontName() : std::string(); }

// A family name takes precedence over a font name when both are present, and an empty string
// counts as absent. With neither the result is null, so callers have to check it even when a size
// or traits were given.
CTFontDescriptorRef CTFontDescriptorCreateWithAttributes(const ValueDictionary& attributes) {
    const CGFloat size = attributes[kCTFontSizeAttribute].doubleValue();
    CTFontSymbolicTraits traits = 0;
    // Symbolic traits sit one level down, in a dictionary of their own; without that dictionary
    // they stay 0.
    if (const ValueDictionary* t = attributes[kCTFontTraitsAttribute].dictionary()) {
        traits = static_cast<CTFontSymbolicTraits>((*t)[kCTFontSymbolicTrait].integerValue());
    }
    if (auto family = attributes[kCTFontFamilyNameAttribute].stringValue(); family && !family->empty()) {
        return UIFontDescriptor::fontDescriptorWithFamily(*family, traits, size);
    }
    if (auto name = attributes[kCTFontNameAttribute].stringValue(); name && !name->empty()) {
        auto descriptor = UIFontDescriptor::fontDescriptorWithName(*name, size);
        // Requested traits are added to those the named face already has, so a face with 01 and a
        // request for 10 gives 11. The family branch passes the request on as it is, having no
        // face to start from.
        return traits ? descriptor->fontDescriptorWithSymbolicTraits(descriptor->symbolicTraits() | traits)
                      : descriptor;
    }
    return nullptr;
}

CTFontDescriptorRef CTFontDescriptorCreateWithNameAndSize(const std::string& name, CGFloat size) {
    return UIFontDescriptor::fontDescriptorWithName(name, size);
}

// ---- Paragraph styles --------------------------------------------------------------------

CTTextAlignment CTTextAlignmentFromNSTextAlignment(NSTextAlignment alignment) {
    // Mapped case by case so that the numbering of the two enums need not agree. Anything unlisted
    // becomes natural alignment, in both directions.
    switch (alignment) {
        case NSTextAlignmentLeft: return kCTTextAlignmentLeft;
        case NSTextAlignmentCenter: return kCTTextAlignmentCenter;
        case NSTextAlignmentRight: return kCTTextAlignmentRight;
        case NSTextAlignmentJustified: return kCTTextAlignmentJustified;
        default: return kCTTextAlignmentNatural;
    }
}

NSTextAlignment NSTextAlignmentFromCTTextAlignment(CTTextAlignment alignment) {
    // applySetting casts a raw byte to this enum, so values outside the named cases do arrive here
    // and end as natural.
    switch (alignment) {
        case kCTTextAlignmentLeft: return NSTextAlignmentLeft;
        case kCTTextAlignmentCenter: return NSTextAlignmentCenter;
        case kCTTextAlignmentRight: return NSTextAlignmentRight;
        case kCTTextAlignmentJustified: return NSTextAlignmentJustified;
        default: return NSTextAlignmentNatural;
    }
}

// Derives the effective spacing from the three stored values, and must run after a change to one
// of them. The minimum is applied last and so wins over a smaller maximum: adjustment 10, maximum
// 6 and minimum 8 give 6, then 8.
void CTParagraphStyle::updateLineSpacing() {
    CGFloat spacing = lineSpacingAdjustment_;
    // A maximum of 0 means no cap, not a cap of zero.
    if (maximumLineSpacing_ > 0) spacing = std::min(spacing, maximumLineSpacing_);
    spacing = std::max(spacing, minimumLineSpacing_);
    setLineSpacing(spacing);
}

// Applies one setting from an untyped pointer and size. A null value, or a size that does not
// match the type the specifier expects, leaves the style as it was, with no error reported.
void CTParagraphStyle::applySetting(const CTParagraphStyleSetting& setting) {
    if (!setting.value) return;
    auto byte = [&]() -> std::optional<std::uint8_t> {
        if (setting.valueSize != sizeof(std::uint8_t)) return std::nullopt;
        return *static_cast<const std::uint8_t*>(setting.value);
    };
    auto number = [&]() -> std::optional<CGFloat> {
        if (setting.valueSize != sizeof(CGFloat)) return std::nullopt;
        CGFloat v = 0;
        // Copied bytewise because a void pointer promises no alignment for CGFloat.
        std::memcpy(&v, setting.value, sizeof v);
        // NaN and infinities are treated like a missing value, which keeps them out of the line
        // metrics.
        return std::isfinite(v) ? std::optional<CGFloat>(v) : std::nullopt;
    };
    switch (setting.specifier) {
        case kCTParagraphStyleSpecifierAlignment:
            if (auto v = byte()) setAlignment(NSTextAlignmentFromCTTextAlignment(static_cast<CTTextAlignment>(*v)));
            break;
        case kCTParagraphStyleSpecifierLineBreakMode:
            // Modes 0 to 5 are accepted as they are; a larger byte falls back to word wrapping, so
            // no value outside the enum is stored.
            if (auto v = byte()) setLineBreakMode(*v <= 5 ? static_cast<NSLineBreakMode>(*v) : NSLineBreakByWordWrapping);
            break;
        case kCTParagraphStyleSpecifierFirstLineHeadIndent:
            if (auto v = number()) setFirstLineHeadIndent(*v);
            break;
        case kCTParagraphStyleSpecifierHeadIndent:
            if (auto v = number()) setHeadIndent(*v);
            break;
        case kCTParagraphStyleSpecifierTailIndent:
            if (auto v = number()) setTailIndent(*v);
            break;
        case kCTParagraphStyleSpecifierLineHeightMultiple:
            if (auto v = number()) setLineHeightMultiple(*v);
            break;
        case kCTParagraphStyleSpecifierMaximumLineHeight:
            if (auto v = number()) setMaximumLineHeight(*v);
            break;
        case kCTParagraphStyleSpecifierMinimumLineHeight:
            if (auto v = number()) setMinimumLineHeight(*v);
            break;
        case kCTParagraphStyleSpecifierParagraphSpacing:
            if (auto v = number()) setParagraphSpacing(*v);
            break;
        case kCTParagraphStyleSpecifierParagraphSpacingBefore:
            if (auto v = number()) setParagraphSpacingBefore(*v);
            break;
        case kCTParagraphStyleSpecifierLineSpacing:
        case kCTParagraphStyleSpecifierLineSpacingAdjustment:
            // The raw value is stored and not set directly, because a maximum or minimum may
            // follow in the same settings array. If the number was refused, the recalculation just
            // repeats the earlier result.
            if (auto v = number()) lineSpacingAdjustment_ = *v;
            updateLineSpacing();
            break;
        case kCTParagraphStyleSpecifierMaximumLineSpacing:
            // Negative limits become 0, which for the maximum means uncapped.
            if (auto v = number()) maximumLineSpacing_ = std::max<CGFloat>(0, *v);
            updateLineSpacing();
            break;
        case kCTParagraphStyleSpecifierMinimumLineSpacing:
            if (auto v = number()) minimumLineSpacing_ = std::max<CGFloat>(0, *v);
            updateLineSpacing();
            break;
    }
}

// Settings apply in array order, so a repeated specifier takes its last valid value. The order of
// the spacing specifiers among themselves does not matter, since each one recalculates from all
// three stored values. A null array gives a style with default values, whatever the count says.
CTParagraphStyleRef CTParagraphStyleCreate(const CTParagraphStyleSetting* settings, std::size_t count) {
    auto style = alloc<CTParagraphStyle>();
    for (std::size_t i = 0; settings && i < count; ++i) style->applySetting(settings[i]);
    return style;
}

// Reads one value back into the caller's buffer. It returns false and leaves the buffer untouched
// when the buffer is null, its size is not exactly that of the value, or the specifier is unknown.
// A null style answers with the default paragraph style.
bool CTParagraphStyleGetValueForSpecifier(const CTParagraphStyleRef& style, CTParagraphStyleSpecifier specifier,
                                          std::size_t valueBufferSize, void* valueBuffer) {
    const NSParagraphStyle& s = style ? *style : *NSParagraphStyle::defaultParagraphStyle();
    // The spacing limits exist only on CTParagraphStyle. A plain NSParagraphStyle can be passed
    // too, and then this is null and the limits read as 0.
    const auto* ct = dynamic_cast<const CTParagraphStyle*>(&s);
    auto putByte = [&](std::uint8_t v) {
        if (valueBufferSize != sizeof v || !valueBuffer) return false;
        std::memcpy(valueBuffer, &v, sizeof v);
        return true;
    };
    auto putNumber = [&](CGFloat v) {
        if (valueBufferSize != sizeof v || !valueBuffer) return false;
        std::memcpy(valueBuffer, &v, sizeof v);
        return true;
    };
    switch (specifier) {
        case kCTParagraphStyleSpecifierAlignment: return putByte(CTTextAlignmentFromNSTextAlignment(s.alignment()));
        case kCTParagraphStyleSpecifierLineBreakMode: return putByte(static_cast<std::uint8_t>(s.lineBreakMode()));
        case kCTParagraphStyleSpecifierFirstLineHeadIndent: return putNumber(s.firstLineHeadIndent());
        case kCTParagraphStyleSpecifierHeadIndent: return putNumber(s.headIndent());
        case kCTParagraphStyleSpecifierTailIndent: return putNumber(s.tailIndent());
        case kCTParagraphStyleSpecifierLineHeightMultiple: return putNumber(s.lineHeightMultiple());
        case kCTParagraphStyleSpecifierMaximumLineHeight: return putNumber(s.maximumLineHeight());
        case kCTParagraphStyleSpecifierMinimumLineHeight: return putNumber(s.minimumLineHeight());
        case kCTParagraphStyleSpecifierParagraphSpacing: return putNumber(s.paragraphSpacing());
        case kCTParagraphStyleSpecifierParagraphSpacingBefore: return putNumber(s.paragraphSpacingBefore());
        case kCTParagraphStyleSpecifierLineSpacing:
        case kCTParagraphStyleSpecifierLineSpacingAdjustment:
            // Returns the adjustment as it was set, not the clamped result: with adjustment 10 and
            // maximum 6, layout uses 6 but this reads 10.
            return putNumber(ct ? ct->lineSpacingAdjustment() : s.lineSpacing());
        case kCTParagraphStyleSpecifierMaximumLineSpacing: return putNumber(ct ? ct->maximumLineSpacing() : 0);
        case kCTParagraphStyleSpecifierMinimumLineSpacing: return putNumber(ct ? ct->minimumLineSpacing() : 0);
    }
    return false;
}

// ---- Run delegates -----------------------------------------------------------------------

CTRunDelegate::CTRunDelegate(const CTRunDelegateCallbacks& callbacks, void* refCon)
    : callbacks_(callbacks), refCon_(refCon) {}

// Hands refCon back to its owner when the delegate dies. When CTRunDelegateCreate returns null
// there is no delegate, so this callback does not run and refCon stays with the caller.
CTRunDelegate::~CTRunDelegate() {
    if (callbacks_.dealloc) callbacks_.dealloc(refCon_);
}

// The callback is asked on each call and nothing is cached, so its answer may change over time. A
// missing callback gives 0, and a negative answer is raised to 0. Descent and width follow the
// same rule.
CGFloat CTRunDelegate::ascent() const {
    return callbacks_.getAscent ? std::max<CGFloat>(0, CGFloatFiniteOrZero(callbacks_.getAscent(refCon_))) : 0;
}
CGFloat CTRunDelegate::descent() const {
    return callbacks_.getDescent ? std::max<CGFloat>(0, CGFloatFiniteOrZero(callbacks_.getDescent(refCon_))) : 0;
}
CGFloat CTRunDelegate::width() const {
    return callbacks_.getWidth ? std::max<CGFloat>(0, CGFloatFiniteOrZero(callbacks_.getWidth(refCon_))) : 0;
}

CTRunDelegateRef CTRunDelegateCreate(const CTRunDelegateCallbacks* callbacks, void* refCon) {
    // Only this one version of the callback struct is accepted; another version, or a null
    // pointer, creates nothing.
    if (!callbacks || callbacks->version != kCTRunDelegateVersion1) return nullptr;
    return alloc<CTRunDelegate>(*callbacks, refCon);
}

void* CTRunDelegateGetRefCon(const CTRunDelegateRef& delegate) { return delegate ? delegate->refCon() : nullptr; }

// ---- Runs --------------------------------------------------------------------------------

CTRun::CTRun(TextLayoutRef layout, std::size_t line, platform::TextRun run, ValueDictionary attributes,
             NSUInteger offset, CGFloat lineX)
    : layout_(std::move(layout)),
      line_(line),
      run_(run),
      attributes_(std::move(attributes)),
      offset_(offset),
      lineX_(lineX) {}

CFRange CTRun::stringRange() const { return cfRange(run_.range, offset_); }

// The first call fills a cache that later calls return. The layout's x values have the line's
// start subtracted, so positions are relative to the line and not to the run: a second run does
// not begin at 0. A separate flag marks the cache as made, so a run without positions is not
// measured again.
const std::vector<CGPoint>& CTRun::positions() const {
    if (!positionsMade_) {
        for (CGFloat x : layout_->positionsForRange(line_, run_.range)) positions_.push_back({x - lineX_, 0});
        positionsMade_ = true;
    }
    return positions_;
}

CFRange CTRunGetStringRange(const CTRunRef& run) { return run ? run->stringRange() : CFRange{}; }
CFIndex CTRunGetGlyphCount(const CTRunRef& run) { return run ? run->glyphCount() : 0; }
ValueDictionary CTRunGetAttributes(const CTRunRef& run) { return run ? run->attributes() : ValueDictionary(); }

// Returns the width of part of a run. Ascent and descent are those of the whole run whatever the
// range, and the out parameters are written even for a null run.
double CTRunGetTypographicBounds(const CTRunRef& run, CFRange range, CGFloat* ascent, CGFloat* descent,
                                 CGFloat* leading) {
    if (ascent) *ascent = run ? run->run().ascent : 0;
    if (descent) *descent = run ? run->run().descent : 0;
    if (leading) *leading = 0;
    if (!run) return 0;
    const std::vector<CGPoint>& xs = run->positions();
    const NSRange r = nsRange(range, xs.size());
    if (r.length == 0) return 0;
    const CGFloat start = xs[r.location].x;
    // A glyph's width ends where the next one starts, and the last has no next, so the run's own
    // width closes it. With positions 10, 18, 25 and width 22, range {0, 2} gives 25 - 10 = 15,
    // and {1, 0} gives 10 + 22 - 18 = 14.
    const CGFloat end = NSMaxRange(r) < xs.size() ? xs[NSMaxRange(r)].x : xs.front().x + run->run().width;
    return end - start;
}

// The buffer needs room for the range after clamping. A length of 0 copies everything from the
// location to the end, not nothing.
void CTRunGetPositions(const CTRunRef& run, CFRange range, CGPoint buffer[]) {
    if (!run || !buffer) return;
    const std::vector<CGPoint>& xs = run->positions();
    const NSRange r = nsRange(range, xs.size());
    std::copy(xs.begin() + static_cast<std::ptrdiff_t>(r.location),
              xs.begin() + static_cast<std::ptrdiff_t>(NSMaxRange(r)), buffer);
}

// Points into the run's cached positions, so it is valid only while the run lives. An empty run
// gives null.
const CGPoint* CTRunGetPositionsPtr(const CTRunRef& run) {
    return run && !run->positions().empty() ? run->positions().data() : nullptr;
}

// ---- Lines -------------------------------------------------------------------------------

CTLine::CTLine(TextLayoutRef layout, std::size_t line, NSUInteger offset)
    : layout_(std::move(layout)), line_(line), offset_(offset) {}

CTLineRef CTLineCreateWithAttributedString(const NSAttributedStringRef& text) {
    if (!text) return nullptr;
    return alloc<CTLine>(platform::textLayout(*text, frameOptions(0, 0)), 0, 0);
}

// Returns the same line object when it already fits, so the result may be shared with the input.
// Otherwise the line's own text is laid out again at the given width with a truncating mode. The
// token argument is not used.
CTLineRef CTLineCreateTruncatedLine(const CTLineRef& line, double width, CTLineTruncationType type,
                                    const CTLineRef&) {
    const platform::TextLine* l = lineOf(line);
    if (!l) return nullptr;
    if (l->used.size.width <= width) return line;
    auto text = line->layout()->attributedString().attributedSubstringFromRange(l->range);
    TextLayoutOptions o = frameOptions(width, 0);
    o.lineBreakMode = type == kCTLineTruncationStart    ? NSLineBreakByTruncatingHead
                      : type == kCTLineTruncationMiddle ? NSLineBreakByTruncatingMiddle
                                                        : NSLineBreakByTruncatingTail;
    // Offsets add up: a line with offset 20 and range {5, 30} gives a new line with offset 25, so
    // indices still refer to the original string even after repeated truncation.
    return alloc<CTLine>(platform::textLayout(*text, o), 0, line->offset() + l->range.location);
}

// Leading is always reported as 0, and a line without layout data writes zeros to the out
// parameters as well.
double CTLineGetTypographicBounds(const CTLineRef& line, CGFloat* ascent, CGFloat* descent, CGFloat* leading) {
    const platform::TextLine* l = lineOf(line);
    if (ascent) *ascent = l ? l->ascent : 0;
    if (descent) *descent = l ? l->descent : 0;
    if (leading) *leading = 0;
    return l ? l->used.size.width : 0;
}

CFRange CTLineGetStringRange(const CTLineRef& line) {
    const platform::TextLine* l = lineOf(line);
    return l ? cfRange(l->range, line->offset()) : CFRange{};
}

// Counts the units of the line's string range, so it matches the length given by
// CTLineGetStringRange.
CFIndex CTLineGetGlyphCount(const CTLineRef& line) {
    const platform::TextLine* l = lineOf(line);
    return l ? static_cast<CFIndex>(l->range.length) : 0;
}

// The given x is relative to the line's start, while the layout wants its own coordinates, so the
// line's origin is added: origin 12 and x 30 look up 42. A local index of 7 with offset 20 comes
// back as 27. The y value plays no part.
CFIndex CTLineGetStringIndexForPosition(const CTLineRef& line, CGPoint position) {
    const platform::TextLine* l = lineOf(line);
    if (!l) return kCFNotFound;
    const NSUInteger index = line->layout()->caretIndexInLine(line->lineIndex(), l->used.origin.x + position.x);
    return static_cast<CFIndex>(index + line->offset());
}

// Inverse of CTLineGetStringIndexForPosition: takes an index of the caller's string and returns x
// from the line's start. The secondary offset is always the same as the primary one.
CGFloat CTLineGetOffsetForStringIndex(const CTLineRef& line, CFIndex charIndex, CGFloat* secondaryOffset) {
    const platform::TextLine* l = lineOf(line);
    CGFloat x = 0;
    if (l) {
        // An index before the laid-out text is raised to 0, since a negative value cast to
        // unsigned would become huge: index 18 with offset 20 gives -2, then 0.
        const CFIndex local = std::max<CFIndex>(0, charIndex - static_cast<CFIndex>(line->offset()));
        x = line->layout()->offsetForCharacter(line->lineIndex(), static_cast<NSUInteger>(local)) - l->used.origin.x;
    }
    if (secondaryOffset) *secondaryOffset = x;
    return x;
}

// Builds new run objects on every call, all sharing the line's layout. Attributes are read at the
// first character of each run, and the line's origin is passed along so that CTRun can report
// positions relative to the line.
std::vector<CTRunRef> CTLineGetGlyphRuns(const CTLineRef& line) {
    std::vector<CTRunRef> runs;
    const platform::TextLine* l = lineOf(line);
    if (!l) return runs;
    const TextLayoutRef& layout = line->layout();
    for (const platform::TextRun& run : layout->runsOfLine(line->lineIndex())) {
        runs.push_back(alloc<CTRun>(layout, line->lineIndex(), run,
                                    layout->attributedString().attributesAtIndex(run.range.location), line->offset(),
                                    l->used.origin.x));
    }
    return runs;
}

double CTLineGetTrailingWhitespaceWidth(const CTLineRef& line) {
    const platform::TextLine* l = lineOf(line);
    if (!l) return 0;
    const std::u16string& units = line->layout()->attributedString().utf16String();
    NSUInteger end = NSMaxRange(l->range);
    NSUInteger start = end;
    // The bound is tested before the unit is read, so the walk stops at the line's start, and a
    // line made only of whitespace counts in full. Spaces, tabs, line feeds and carriage returns
    // count; other Unicode spaces end the walk.
    while (start > l->range.location && (units[start - 1] == u' ' || units[start - 1] == u'\t' ||
                                         units[start - 1] == u'\n' || units[start - 1] == u'\r')) {
        --start;
    }
    const auto& layout = line->layout();
    // Both offsets include the line's origin, so it cancels out in the difference.
    return layout->offsetForCharacter(line->lineIndex(), end) - layout->offsetForCharacter(line->lineIndex(), start);
}

// The context's text position becomes the start of the baseline, so callers set it before drawing
// each line.
void CTLineDraw(const CTLineRef& line, const CGContextRef& context) {
    if (!lineOf(line) || !context) return;
    const CGPoint at = CGContextGetTextPosition(context);
    platform::drawWithCairo(context, platform::PaintSource::Own, [&](cairo_t* cr) {
        drawLineUpright(cr, line->layout(), line->lineIndex(), at.x, at.y);
    });
}

// ---- Frames ------------------------------------------------------------------------------

CTFrame::CTFrame(TextLayoutRef layout, CGPathRef path, CGRect box, NSUInteger offset)
    : layout_(std::move(layout)), path_(std::move(path)), box_(box), offset_(offset) {}

// Lines are made on first use and then kept, so repeated calls return the same objects. They
// receive the frame's offset, which makes their string indices agree with the frame's.
const std::vector<CTLineRef>& CTFrame::lines() const {
    if (!linesMade_) {
        for (std::size_t i = 0; i < layout_->lines().size(); ++i) lines_.push_back(alloc<CTLine>(layout_, i, offset_));
        linesMade_ = true;
    }
    return lines_;
}

CTFramesetterRef CTFramesetterCreateWithAttributedString(const NSAttributedStringRef& text) {
    return text ? alloc<CTFramesetter>(text) : nullptr;
}

NSAttributedStringRef CTFramesetterGetAttributedString(const CTFramesetterRef& framesetter) {
    return framesetter ? framesetter->attributedString() : nullptr;
}

// Measures the text without making a frame. The fit range is cleared first, so it has a defined
// value even when there is no framesetter.
CGSize CTFramesetterSuggestFrameSizeWithConstraints(const CTFramesetterRef& framesetter, CFRange stringRange,
                                                    const ValueDictionary*, CGSize constraints, CFRange* fitRange) {
    if (fitRange) *fitRange = CFRange{};
    if (!framesetter) return CGSizeZero;
    const NSAttributedString& text = *framesetter->attributedString();
    const NSRange range = nsRange(stringRange, text.length());
    auto part = text.attributedSubstringFromRange(range);
    auto layout = platform::textLayout(*part, frameOptions(constraints.width, constraints.height));
    // The visible range is local to the substring: for string range {10, 50} with {0, 30} visible,
    // the caller gets {10, 30}.
    if (fitRange) *fitRange = cfRange(layout->visibleRange(), range.location);
    return layout->size();
}

// Only the bounding box of the path shapes the text; a curved path is filled as its enclosing
// rectangle.
CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange, const CGPathRef& path,
                                    const ValueDictionary*) {
    if (!framesetter || !path) return nullptr;
    const NSAttributedString& text = *framesetter->attributedString();
    const NSRange range = nsRange(stringRange, text.length());
    auto part = text.attributedSubstringFromRange(range);
    CGRect box = CGPathGetBoundingBox(path);
    // An empty path has the null rectangle as its bounds, whose infinite origin would otherwise
    // end up in the drawing coordinates.
    if (CGRectIsNull(box)) box = CGRectZero;
    // A box without height shows the first line, as a box without width lays out one word a line.
    auto layout = platform::textLayout(*part, frameOptions(std::max<CGFloat>(box.size.width, 1e-3),
                                                           std::max<CGFloat>(box.size.height, 1e-3)));
    // The frame stores the real box, not the enlarged layout size, because origins and drawing are
    // measured from its height.
    return alloc<CTFrame>(layout, path, box, range.location);
}

std::vector<CTLineRef> CTFrameGetLines(const CTFrameRef& frame) {
    return frame ? frame->lines() : std::vector<CTLineRef>();
}

// Origins are relative to the box's lower left corner, not to user space. The array needs room for
// the clamped range, and its first entry belongs to the first requested line.
void CTFrameGetLineOrigins(const CTFrameRef& frame, CFRange range, CGPoint origins[]) {
    if (!frame || !origins) return;
    const auto& lines = frame->layout()->lines();
    const NSRange r = nsRange(range, lines.size());
    for (NSUInteger i = r.location; i < NSMaxRange(r); ++i) {
        // The baseline is measured down from the top, so it is subtracted from the height: height
        // 200 and baseline 16 give y 184.
        origins[i - r.location] = CGPointMake(lines[i].used.origin.x, frame->box().size.height - lines[i].baseline);
    }
}

// Covers all text given to the frame, including what did not fit; CTFrameGetVisibleStringRange
// covers the part that did.
CFRange CTFrameGetStringRange(const CTFrameRef& frame) {
    return frame ? cfRange(NSMakeRange(0, frame->layout()->length()), frame->offset()) : CFRange{};
}

CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame) {
    return frame ? cfRange(frame->layout()->visibleRange(), frame->offset()) : CFRange{};
}

CGPathRef CTFrameGetPath(const CTFrameRef& frame) { return frame ? frame->path() : nullptr; }

// Draws in user space, so the box's origin is added to the positions that CTFrameGetLineOrigins
// reports: with the box at y 50, height 200 and baseline 16, the line sits at 234. The context's
// text position is not consulted, unlike in CTLineDraw.
void CTFrameDraw(const CTFrameRef& frame, const CGContextRef& context) {
    if (!frame || !context) return;
    const auto& layout = frame->layout();
    const CGRect box = frame->box();
    platform::drawWithCairo(context, platform::PaintSource::Own, [&](cairo_t* cr) {
        const auto& lines = layout->lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            drawLineUpright(cr, layout, i, box.origin.x + lines[i].used.origin.x,
                            box.origin.y + box.size.height - lines[i].baseline);
        }
    });
}
