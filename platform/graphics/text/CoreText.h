#pragma once
// Core Text's functions over the shared text layout (TextLayout.h): fonts, paragraph styles,
// run delegates, framesetters, frames, lines and runs.
//
// Conventions:
// - Fonts are UIFonts (CTFontRef = UIFontRef); the font key is the view layer's.
// - Ranges are UTF-16 units of the string the framesetter or line was made from; a length of
//   0 in a requested range means "to the end".
// - A frame lays its text out in the bounding box of its path with the same rules as
//   everything else (lines that fit the box's height; the rest is left out). Line origins are
//   in y-up coordinates relative to the box's bottom-left corner: x where the line's glyphs
//   start, y the baseline's height above the bottom.
// - Drawing (CTFrameDraw, CTLineDraw) expects the y-up space Core Text callers set up: glyphs
//   are drawn upright with y growing upwards. CTLineDraw draws at the context's text position.
// - A line made from a string (CTLineCreateWithAttributedString) is the first line of that
//   string laid out without a width.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"

using CFIndex = long;
struct CFRange {
    CFIndex location = 0;
    CFIndex length = 0;
    friend bool operator==(const CFRange&, const CFRange&) = default;
};
constexpr CFRange CFRangeMake(CFIndex location, CFIndex length) { return {location, length}; }

// Attribute keys (the font, paragraph-style, underline and kerning keys are the view layer's).
inline constexpr const char* kCTFontAttributeName = NSFontAttributeName;
inline constexpr const char* kCTParagraphStyleAttributeName = NSParagraphStyleAttributeName;
inline constexpr const char* kCTUnderlineStyleAttributeName = NSUnderlineStyleAttributeName;
inline constexpr const char* kCTKernAttributeName = NSKernAttributeName;
inline constexpr const char* kCTForegroundColorAttributeName = "CTForegroundColor";  // CGColor
inline constexpr const char* kCTUnderlineColorAttributeName = "CTUnderlineColor";    // CGColor
inline constexpr const char* kCTRunDelegateAttributeName = "CTRunDelegate";

// Plain numbers, so they go into attribute values as they are.
using CTUnderlineStyle = std::int32_t;
inline constexpr CTUnderlineStyle kCTUnderlineStyleNone = 0x00;
inline constexpr CTUnderlineStyle kCTUnderlineStyleSingle = 0x01;
inline constexpr CTUnderlineStyle kCTUnderlineStyleThick = 0x02;
inline constexpr CTUnderlineStyle kCTUnderlineStyleDouble = 0x09;

// ---- Fonts -------------------------------------------------------------------------------

using CTFontRef = UIFontRef;
using CTFontDescriptorRef = UIFontDescriptorRef;
using CTFontSymbolicTraits = std::uint32_t;
inline constexpr CTFontSymbolicTraits kCTFontItalicTrait = 1u << 0;
inline constexpr CTFontSymbolicTraits kCTFontBoldTrait = 1u << 1;

// Descriptor attribute keys.
inline constexpr const char* kCTFontNameAttribute = "NSFontNameAttribute";
inline constexpr const char* kCTFontFamilyNameAttribute = "NSFontFamilyAttribute";
inline constexpr const char* kCTFontSizeAttribute = "NSFontSizeAttribute";
inline constexpr const char* kCTFontTraitsAttribute = "NSCTFontTraitsAttribute";  // dictionary
inline constexpr const char* kCTFontSymbolicTrait = "NSCTFontSymbolicTrait";      // number

// Size 0 is 12 points; the matrix is ignored.
CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size, const CGAffineTransform* matrix = nullptr);
CTFontRef CTFontCreateWithFontDescriptor(const CTFontDescriptorRef& descriptor, CGFloat size,
                                         const CGAffineTransform* matrix = nullptr);
// The font with the traits under mask replaced by those of value; size 0 keeps the size.
// nullptr for a null font.
CTFontRef CTFontCreateCopyWithSymbolicTraits(const CTFontRef& font, CGFloat size, const CGAffineTransform* matrix,
                                             CTFontSymbolicTraits value, CTFontSymbolicTraits mask);
CTFontSymbolicTraits CTFontGetSymbolicTraits(const CTFontRef& font);
CGFloat CTFontGetSize(const CTFontRef& font);
CGFloat CTFontGetAscent(const CTFontRef& font);
CGFloat CTFontGetDescent(const CTFontRef& font);  // positive
CGFloat CTFontGetLeading(const CTFontRef& font);
CGFloat CTFontGetCapHeight(const CTFontRef& font);
CGFloat CTFontGetXHeight(const CTFontRef& font);
CGFloat CTFontGetUnderlinePosition(const CTFontRef& font);
CGFloat CTFontGetUnderlineThickness(const CTFontRef& font);
std::string CTFontCopyPostScriptName(const CTFontRef& font);
std::string CTFontCopyFamilyName(const CTFontRef& font);
std::string CTFontCopyFullName(const CTFontRef& font);

// From the name, family, size and traits keys; nullptr when neither name nor family is given.
CTFontDescriptorRef CTFontDescriptorCreateWithAttributes(const ValueDictionary& attributes);
CTFontDescriptorRef CTFontDescriptorCreateWithNameAndSize(const std::string& name, CGFloat size);

// ---- Paragraph styles --------------------------------------------------------------------

enum CTTextAlignment : std::uint8_t {
    kCTTextAlignmentLeft = 0,
    kCTTextAlignmentRight = 1,
    kCTTextAlignmentCenter = 2,
    kCTTextAlignmentJustified = 3,
    kCTTextAlignmentNatural = 4,
};

enum CTLineBreakMode : std::uint8_t {
    kCTLineBreakByWordWrapping = 0,
    kCTLineBreakByCharWrapping = 1,
    kCTLineBreakByClipping = 2,
    kCTLineBreakByTruncatingHead = 3,
    kCTLineBreakByTruncatingTail = 4,
    kCTLineBreakByTruncatingMiddle = 5,
};

enum CTParagraphStyleSpecifier : std::uint32_t {
    kCTParagraphStyleSpecifierAlignment = 0,              // CTTextAlignment
    kCTParagraphStyleSpecifierFirstLineHeadIndent = 1,    // CGFloat
    kCTParagraphStyleSpecifierHeadIndent = 2,             // CGFloat
    kCTParagraphStyleSpecifierTailIndent = 3,             // CGFloat
    kCTParagraphStyleSpecifierLineBreakMode = 6,          // CTLineBreakMode
    kCTParagraphStyleSpecifierLineHeightMultiple = 7,     // CGFloat
    kCTParagraphStyleSpecifierMaximumLineHeight = 8,      // CGFloat
    kCTParagraphStyleSpecifierMinimumLineHeight = 9,      // CGFloat
    kCTParagraphStyleSpecifierLineSpacing = 10,           // CGFloat (old name of the adjustment)
    kCTParagraphStyleSpecifierParagraphSpacing = 11,      // CGFloat
    kCTParagraphStyleSpecifierParagraphSpacingBefore = 12,// CGFloat
    kCTParagraphStyleSpecifierMaximumLineSpacing = 14,    // CGFloat
    kCTParagraphStyleSpecifierMinimumLineSpacing = 15,    // CGFloat
    kCTParagraphStyleSpecifierLineSpacingAdjustment = 16, // CGFloat
};

struct CTParagraphStyleSetting {
    CTParagraphStyleSpecifier specifier;
    std::size_t valueSize;
    const void* value;
};

// A paragraph style made from Core Text settings. It is an NSParagraphStyle (alignment turned
// into the view layer's numbering; the space between lines is the line-spacing adjustment
// held between the minimum and maximum line spacing) that also keeps the settings as given.
class CTParagraphStyle : public NSMutableParagraphStyle {
public:
    CGFloat maximumLineSpacing() const { return maximumLineSpacing_; }
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    CGFloat lineSpacingAdjustment() const { return lineSpacingAdjustment_; }
    void applySetting(const CTParagraphStyleSetting& setting);

private:
    void updateLineSpacing();
    CGFloat maximumLineSpacing_ = 0;  // 0: none
    CGFloat minimumLineSpacing_ = 0;
    CGFloat lineSpacingAdjustment_ = 0;
};
using CTParagraphStyleRef = std::shared_ptr<NSParagraphStyle>;

// Settings with a value of the wrong size or a null value are skipped.
CTParagraphStyleRef CTParagraphStyleCreate(const CTParagraphStyleSetting* settings, std::size_t count);
// Copies the value for a specifier (the style's value, or the default) into the buffer; false
// when the buffer size does not fit the specifier's type.
bool CTParagraphStyleGetValueForSpecifier(const CTParagraphStyleRef& style, CTParagraphStyleSpecifier specifier,
                                          std::size_t valueBufferSize, void* valueBuffer);

CTTextAlignment CTTextAlignmentFromNSTextAlignment(NSTextAlignment alignment);
NSTextAlignment NSTextAlignmentFromCTTextAlignment(CTTextAlignment alignment);

// ---- Run delegates (inline boxes) --------------------------------------------------------

using CTRunDelegateDeallocateCallback = void (*)(void* refCon);
using CTRunDelegateGetAscentCallback = CGFloat (*)(void* refCon);
using CTRunDelegateGetDescentCallback = CGFloat (*)(void* refCon);
using CTRunDelegateGetWidthCallback = CGFloat (*)(void* refCon);
inline constexpr CFIndex kCTRunDelegateVersion1 = 1;
inline constexpr CFIndex kCTRunDelegateCurrentVersion = kCTRunDelegateVersion1;

struct CTRunDelegateCallbacks {
    CFIndex version = kCTRunDelegateCurrentVersion;
    CTRunDelegateDeallocateCallback dealloc = nullptr;
    CTRunDelegateGetAscentCallback getAscent = nullptr;
    CTRunDelegateGetDescentCallback getDescent = nullptr;
    CTRunDelegateGetWidthCallback getWidth = nullptr;
};

// A box of the callbacks' width, ascent and descent (missing or non-finite answers are 0)
// in place of the characters it is set on.
class CTRunDelegate : public NSObject {
public:
    CTRunDelegate(const CTRunDelegateCallbacks& callbacks, void* refCon);
    ~CTRunDelegate() override;
    CGFloat ascent() const;
    CGFloat descent() const;
    CGFloat width() const;
    void* refCon() const { return refCon_; }

private:
    CTRunDelegateCallbacks callbacks_;
    void* refCon_;
};
using CTRunDelegateRef = std::shared_ptr<CTRunDelegate>;

// nullptr for null callbacks or an unknown version.
CTRunDelegateRef CTRunDelegateCreate(const CTRunDelegateCallbacks* callbacks, void* refCon);
void* CTRunDelegateGetRefCon(const CTRunDelegateRef& delegate);

// ---- Framesetters, frames, lines, runs ---------------------------------------------------

class CTRun;
class CTLine;
class CTFrame;
class CTFramesetter;
using CTRunRef = std::shared_ptr<CTRun>;
using CTLineRef = std::shared_ptr<CTLine>;
using CTFrameRef = std::shared_ptr<CTFrame>;
using CTFramesetterRef = std::shared_ptr<CTFramesetter>;

class CTRun : public NSObject {
public:
    CTRun(platform::TextLayoutRef layout, std::size_t line, platform::TextRun run, ValueDictionary attributes,
          NSUInteger offset, CGFloat lineX);
    CFRange stringRange() const;
    const ValueDictionary& attributes() const { return attributes_; }
    CFIndex glyphCount() const { return static_cast<CFIndex>(run_.range.length); }
    // One position per glyph (character), relative to the line's origin.
    const std::vector<CGPoint>& positions() const;
    const platform::TextRun& run() const { return run_; }

private:
    platform::TextLayoutRef layout_;
    std::size_t line_;
    platform::TextRun run_;
    ValueDictionary attributes_;
    NSUInteger offset_;
    CGFloat lineX_;
    mutable std::vector<CGPoint> positions_;
    mutable bool positionsMade_ = false;
};

class CTLine : public NSObject {
public:
    CTLine(platform::TextLayoutRef layout, std::size_t line, NSUInteger offset);
    const platform::TextLayoutRef& layout() const { return layout_; }
    std::size_t lineIndex() const { return line_; }
    const platform::TextLine& line() const { return layout_->lines()[line_]; }
    // Added to the layout's indices to give indices of the string the line was made from.
    NSUInteger offset() const { return offset_; }

private:
    platform::TextLayoutRef layout_;
    std::size_t line_;
    NSUInteger offset_;
};

class CTFrame : public NSObject {
public:
    CTFrame(platform::TextLayoutRef layout, CGPathRef path, CGRect box, NSUInteger offset);
    const platform::TextLayoutRef& layout() const { return layout_; }
    const CGPathRef& path() const { return path_; }
    const CGRect& box() const { return box_; }
    NSUInteger offset() const { return offset_; }
    const std::vector<CTLineRef>& lines() const;

private:
    platform::TextLayoutRef layout_;
    CGPathRef path_;
    CGRect box_;
    NSUInteger offset_;
    mutable std::vector<CTLineRef> lines_;
    mutable bool linesMade_ = false;
};

class CTFramesetter : public NSObject {
public:
    explicit CTFramesetter(NSAttributedStringRef text) : text_(std::move(text)) {}
    const NSAttributedStringRef& attributedString() const { return text_; }

private:
    NSAttributedStringRef text_;
};

// nullptr for a null string.
CTFramesetterRef CTFramesetterCreateWithAttributedString(const NSAttributedStringRef& text);
NSAttributedStringRef CTFramesetterGetAttributedString(const CTFramesetterRef& framesetter);
// The size the range needs within the constraints (width of the widest line, height of the
// lines that fit); fitRange receives the characters that fit.
CGSize CTFramesetterSuggestFrameSizeWithConstraints(const CTFramesetterRef& framesetter, CFRange stringRange,
                                                    const ValueDictionary* frameAttributes, CGSize constraints,
                                                    CFRange* fitRange);
// nullptr for a null framesetter or path.
CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange, const CGPathRef& path,
                                    const ValueDictionary* frameAttributes);

std::vector<CTLineRef> CTFrameGetLines(const CTFrameRef& frame);
// Origins of lines range.location ... (all lines for length 0) into origins.
void CTFrameGetLineOrigins(const CTFrameRef& frame, CFRange range, CGPoint origins[]);
CFRange CTFrameGetStringRange(const CTFrameRef& frame);
CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame);
CGPathRef CTFrameGetPath(const CTFrameRef& frame);
void CTFrameDraw(const CTFrameRef& frame, const CGContextRef& context);

// nullptr for a null string.
CTLineRef CTLineCreateWithAttributedString(const NSAttributedStringRef& text);
enum CTLineTruncationType : std::uint32_t {
    kCTLineTruncationStart = 0,
    kCTLineTruncationEnd = 1,
    kCTLineTruncationMiddle = 2,
};
// The line's text on one line of at most width points, cut with "…" (the token is ignored:
// the ellipsis is always used); the line itself when it fits.
CTLineRef CTLineCreateTruncatedLine(const CTLineRef& line, double width, CTLineTruncationType type,
                                    const CTLineRef& truncationToken);
// Width; ascent and descent (positive) and leading of the line.
double CTLineGetTypographicBounds(const CTLineRef& line, CGFloat* ascent, CGFloat* descent, CGFloat* leading);
CFRange CTLineGetStringRange(const CTLineRef& line);
CFIndex CTLineGetGlyphCount(const CTLineRef& line);
// The caret index nearest a position relative to the line's origin; kCFNotFound for no line.
CFIndex CTLineGetStringIndexForPosition(const CTLineRef& line, CGPoint position);
// The x of the caret before a character, relative to the line's origin.
CGFloat CTLineGetOffsetForStringIndex(const CTLineRef& line, CFIndex charIndex, CGFloat* secondaryOffset);
std::vector<CTRunRef> CTLineGetGlyphRuns(const CTLineRef& line);
double CTLineGetTrailingWhitespaceWidth(const CTLineRef& line);
void CTLineDraw(const CTLineRef& line, const CGContextRef& context);

inline constexpr CFIndex kCFNotFound = -1;

CFRange CTRunGetStringRange(const CTRunRef& run);
CFIndex CTRunGetGlyphCount(const CTRunRef& run);
ValueDictionary CTRunGetAttributes(const CTRunRef& run);
// Width of the glyphs of range (all for length 0); ascent, descent (positive) and leading of the run.
double CTRunGetTypographicBounds(const CTRunRef& run, CFRange range, CGFloat* ascent, CGFloat* descent,
                                 CGFloat* leading);
// Positions of the glyphs of range (all for length 0) relative to the line's origin.
void CTRunGetPositions(const CTRunRef& run, CFRange range, CGPoint buffer[]);
const CGPoint* CTRunGetPositionsPtr(const CTRunRef& run);
