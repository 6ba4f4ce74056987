#pragma once
// Attributed strings: a text with runs of attributes over UTF-16 ranges.
//
// Attributes are a ValueDictionary (key -> Value). The text system reads the keys below;
// any other key (an app's own) rides along untouched. Runs are kept merged: two neighbouring
// runs never have equal attributes, so an effective range is always the longest one.
// Indices and ranges past the end are clamped (an index at or past the end reads no
// attributes), never fatal.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"

class UIColor;
class CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

// View-layer keys (values: UIFont, UIColor, NSParagraphStyle, numbers, NSShadow).
inline constexpr const char* NSFontAttributeName = "NSFont";
inline constexpr const char* NSForegroundColorAttributeName = "NSColor";
inline constexpr const char* NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr const char* NSParagraphStyleAttributeName = "NSParagraphStyle";
inline constexpr const char* NSKernAttributeName = "NSKern";                   // points after each character
inline constexpr const char* NSUnderlineStyleAttributeName = "NSUnderline";    // NSUnderlineStyle number
inline constexpr const char* NSUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr const char* NSStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr const char* NSStrikethroughColorAttributeName = "NSStrikethroughColor";
inline constexpr const char* NSLinkAttributeName = "NSLink";                   // text or object, kept as data
inline constexpr const char* NSBaselineOffsetAttributeName = "NSBaselineOffset";  // points, up
inline constexpr const char* NSShadowAttributeName = "NSShadow";
inline constexpr const char* NSObliquenessAttributeName = "NSObliqueness";

// The underline and strikethrough styles: the low 8 bits are the line style. Plain numbers,
// so they go into attribute values as they are.
using NSUnderlineStyle = NSInteger;
inline constexpr NSUnderlineStyle NSUnderlineStyleNone = 0x00;
inline constexpr NSUnderlineStyle NSUnderlineStyleSingle = 0x01;
inline constexpr NSUnderlineStyle NSUnderlineStyleThick = 0x02;
inline constexpr NSUnderlineStyle NSUnderlineStyleDouble = 0x09;

enum NSAttributedStringEnumerationOptions : NSUInteger {
    NSAttributedStringEnumerationReverse = 1u << 1,
    NSAttributedStringEnumerationLongestEffectiveRangeNotRequired = 1u << 20,
};

enum NSStringDrawingOptions : NSUInteger {
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,
    NSStringDrawingUsesFontLeading = 1u << 1,
    NSStringDrawingUsesDeviceMetrics = 1u << 3,
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,
};
constexpr NSStringDrawingOptions operator|(NSStringDrawingOptions a, NSStringDrawingOptions b) {
    return static_cast<NSStringDrawingOptions>(static_cast<NSUInteger>(a) | static_cast<NSUInteger>(b));
}

// What drawing with a context reports back.
class NSStringDrawingContext : public NSObject {
public:
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat v) { minimumScaleFactor_ = v; }
    CGFloat actualScaleFactor() const { return actualScaleFactor_; }
    // The bounds of the last measured or drawn text.
    CGRect totalBounds() const { return totalBounds_; }
    void setResult(CGFloat scale, const CGRect& bounds) {
        actualScaleFactor_ = scale;
        totalBounds_ = bounds;
    }

private:
    CGFloat minimumScaleFactor_ = 0;
    CGFloat actualScaleFactor_ = 1;
    CGRect totalBounds_;
};
using NSStringDrawingContextRef = std::shared_ptr<NSStringDrawingContext>;

class NSShadow : public NSObject {
public:
    CGSize shadowOffset() const { return offset_; }
    void setShadowOffset(CGSize v) { offset_ = v; }
    CGFloat shadowBlurRadius() const { return blur_; }
    void setShadowBlurRadius(CGFloat v) { blur_ = v > 0 ? v : 0; }
    // Black at a third alpha unless set.
    std::shared_ptr<UIColor> shadowColor() const;
    void setShadowColor(std::shared_ptr<UIColor> v) { color_ = std::move(v); }

    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;

private:
    CGSize offset_;
    CGFloat blur_ = 0;
    std::shared_ptr<UIColor> color_;
};
using NSShadowRef = std::shared_ptr<NSShadow>;

class NSAttributedString;
class NSMutableAttributedString;
using NSAttributedStringRef = std::shared_ptr<NSAttributedString>;
using NSMutableAttributedStringRef = std::shared_ptr<NSMutableAttributedString>;

class NSAttributedString : public NSObject {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string_view text, const ValueDictionary& attributes = {});
    NSAttributedString(const NSAttributedString& other);

    static NSAttributedStringRef attributedStringWithString(std::string_view text,
                                                            const ValueDictionary& attributes = {});

    // Length in UTF-16 units.
    NSUInteger length() const { return text_.size(); }
    // The text as UTF-8.
    const std::string& string() const;
    const std::u16string& utf16String() const { return text_; }

    // The attributes at an index and, optionally, the longest range around it that has them.
    // Past the end: no attributes, range {index, 0} (clamped to the length).
    ValueDictionary attributesAtIndex(NSUInteger index, NSRange* effectiveRange = nullptr) const;
    // The same limited to a range.
    ValueDictionary attributesAtIndex(NSUInteger index, NSRange* longestEffectiveRange, NSRange rangeLimit) const;
    // One attribute (nil when absent) and the longest range over which it has that value.
    Value attributeAtIndex(const std::string& name, NSUInteger index, NSRange* effectiveRange = nullptr) const;

    using AttributesBlock = std::function<void(const ValueDictionary& attributes, NSRange range, bool& stop)>;
    using AttributeBlock = std::function<void(const Value& value, NSRange range, bool& stop)>;
    // Runs inside the range, in order (or reversed); neighbouring runs with equal values of the
    // attribute are reported once.
    void enumerateAttributesInRange(NSRange range, NSAttributedStringEnumerationOptions options,
                                    const AttributesBlock& block) const;
    void enumerateAttribute(const std::string& name, NSRange range, NSAttributedStringEnumerationOptions options,
                            const AttributeBlock& block) const;

    NSAttributedStringRef attributedSubstringFromRange(NSRange range) const;
    NSAttributedStringRef copy() const;
    NSMutableAttributedStringRef mutableCopy() const;

    bool isEqualToAttributedString(const NSAttributedString& other) const;
    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    // Measuring and drawing with the text's own attributes (see NSString+Drawing.h for the
    // options). size() is the size of the text on one line per paragraph.
    CGRect boundingRectWithSize(CGSize size, NSStringDrawingOptions options,
                                const NSStringDrawingContextRef& context = nullptr) const;
    CGSize size() const;
    // Into the current context (UIGraphicsGetCurrentContext); nothing without one.
    void drawAtPoint(CGPoint point) const;
    void drawInRect(const CGRect& rect) const;
    void drawWithRect(const CGRect& rect, NSStringDrawingOptions options,
                      const NSStringDrawingContextRef& context = nullptr) const;
    // Into a given context.
    void drawInRect(const CGContextRef& c, const CGRect& rect) const;
    void drawWithRect(const CGContextRef& c, const CGRect& rect, NSStringDrawingOptions options,
                      const NSStringDrawingContextRef& context = nullptr) const;

    struct Run {
        NSUInteger length = 0;
        ValueDictionary attributes;
    };
    // The merged runs, covering the text in order.
    const std::vector<Run>& runs() const { return runs_; }

protected:
    // Where the run holding index starts, and its position in runs_ (runs_.size() past the end).
    std::size_t runIndexAt(NSUInteger index, NSUInteger* runStart) const;
    // Makes index the start of a run; returns that run's position.
    std::size_t splitAt(NSUInteger index);
    // Drops empty runs and merges equal neighbours.
    void normalizeRuns();
    void textChanged() { stringValid_ = false; }

    std::u16string text_;
    std::vector<Run> runs_;

private:
    mutable std::string string_;
    mutable bool stringValid_ = false;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    NSMutableAttributedString() = default;
    explicit NSMutableAttributedString(std::string_view text, const ValueDictionary& attributes = {})
        : NSAttributedString(text, attributes) {}
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

    static NSMutableAttributedStringRef attributedStringWithString(std::string_view text,
                                                                   const ValueDictionary& attributes = {});

    void setAttributes(const ValueDictionary& attributes, NSRange range);
    void addAttribute(const std::string& name, const Value& value, NSRange range);
    void addAttributes(const ValueDictionary& attributes, NSRange range);
    void removeAttribute(const std::string& name, NSRange range);

    // New characters take the attributes of the first replaced character, or (replacing
    // nothing) of the character before the range, else of the one after it.
    void replaceCharactersInRange(NSRange range, std::string_view text);
    void replaceCharactersInRange(NSRange range, const NSAttributedString& text);
    void insertAttributedString(const NSAttributedString& text, NSUInteger index);
    void appendAttributedString(const NSAttributedString& text);
    void deleteCharactersInRange(NSRange range);
    void setAttributedString(const NSAttributedString& text);

    // Grouping of edits (kept for callers; every edit takes effect at once).
    void beginEditing() {}
    void endEditing() {}

protected:
    // After every change: the range of the text now covering the change, and the change in
    // length. Text storages pass it on to their layout managers.
    virtual void edited(bool charactersChanged, NSRange newRange, NSInteger changeInLength);

private:
    void replaceWithRuns(NSRange range, std::u16string_view text, std::vector<Run> runs);
};
