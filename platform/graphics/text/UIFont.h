#pragma once
// Fonts of the view layer, all drawn with one pinned family (see FontSystem.h).
//
// Metrics contract (what every measurement and every drawing in the text system relies on):
// - A font of point size S is the pinned face at an absolute Pango size of S * PANGO_SCALE:
//   one point is one unit of the layout's user space, with no DPI or screen scale involved.
//   At a screen scale of 2 the renderer draws the same layouts through a 2x transformation, so
//   positions and sizes measured here are exactly where the glyphs land.
// - Hinting is off (no hinting, no hinted metrics, no rounded glyph positions), so advances
//   scale linearly with the size and are the same on every machine and at every scale.
// - ascender and descender are the face's ascent and descent as Pango lays it out (descender is
//   negative), leading is its line gap (0 for the pinned face), and
//   lineHeight = ascender - descender + leading. A line of text in one font is exactly
//   lineHeight tall; a line mixing fonts is as tall as its tallest ascent plus its deepest
//   descent. Values are fractional (in steps of 1/1024 point); callers round as they need.
// - "System font" is the pinned regular face, "bold system font" the pinned bold face.
//
// Names (matched without case and without spaces): a name is a family, optionally followed by
// "-" and a style. Known families keep their usual family name (".SFUIText" -> ".SF UI Text",
// "PingFangSC" -> "PingFang SC", "Helvetica", "HelveticaNeue" -> "Helvetica Neue", "Arial",
// "STHeitiSC" -> "Heiti SC", "AppleColorEmoji" -> "Apple Color Emoji", "NotoSansCJKsc" ->
// "Noto Sans CJK SC"); every family draws with the pinned faces. Styles Medium, Semibold,
// Bold, Heavy and Black (and their italic forms) take the bold face; every other style
// (Regular, Light, UltraLight, Thin, none) the regular face, since only those two faces are
// pinned. "Italic"/"Oblique" in the style sets the italic trait, drawn upright (the pinned
// family has no italic face). An unknown name keeps its name but is the system font. The
// system fonts are named ".SFUIText-Regular" and ".SFUIText-Semibold".
//
// A size that is not a positive finite number is 12 points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/FontSystem.h"

class UIFont;
using UIFontRef = std::shared_ptr<UIFont>;
class UIFontDescriptor;
using UIFontDescriptorRef = std::shared_ptr<UIFontDescriptor>;

using UIFontDescriptorSymbolicTraits = std::uint32_t;
inline constexpr UIFontDescriptorSymbolicTraits UIFontDescriptorTraitItalic = 1u << 0;
inline constexpr UIFontDescriptorSymbolicTraits UIFontDescriptorTraitBold = 1u << 1;
inline constexpr UIFontDescriptorSymbolicTraits UIFontDescriptorTraitExpanded = 1u << 5;
inline constexpr UIFontDescriptorSymbolicTraits UIFontDescriptorTraitCondensed = 1u << 6;
inline constexpr UIFontDescriptorSymbolicTraits UIFontDescriptorTraitMonoSpace = 1u << 10;

// Weights of systemFontOfSize(size, weight): Medium and heavier take the bold face.
inline constexpr CGFloat UIFontWeightUltraLight = -0.8;
inline constexpr CGFloat UIFontWeightThin = -0.6;
inline constexpr CGFloat UIFontWeightLight = -0.4;
inline constexpr CGFloat UIFontWeightRegular = 0;
inline constexpr CGFloat UIFontWeightMedium = 0.23;
inline constexpr CGFloat UIFontWeightSemibold = 0.3;
inline constexpr CGFloat UIFontWeightBold = 0.4;
inline constexpr CGFloat UIFontWeightHeavy = 0.56;
inline constexpr CGFloat UIFontWeightBlack = 0.62;

// A family, traits and size from which a font is made.
class UIFontDescriptor : public NSObject {
public:
    UIFontDescriptor(std::string name, std::string familyName, UIFontDescriptorSymbolicTraits traits, CGFloat size);

    // By font name (resolved by the name rules above).
    static UIFontDescriptorRef fontDescriptorWithName(const std::string& name, CGFloat size);
    // By family name and traits; the name is the family's name for those traits.
    static UIFontDescriptorRef fontDescriptorWithFamily(const std::string& familyName,
                                                        UIFontDescriptorSymbolicTraits traits, CGFloat size);

    // The same family and size with exactly these traits.
    UIFontDescriptorRef fontDescriptorWithSymbolicTraits(UIFontDescriptorSymbolicTraits traits) const;
    UIFontDescriptorRef fontDescriptorWithSize(CGFloat size) const;

    const std::string& postscriptName() const { return name_; }
    const std::string& familyName() const { return familyName_; }
    UIFontDescriptorSymbolicTraits symbolicTraits() const { return traits_; }
    CGFloat pointSize() const { return size_; }

    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    std::string name_;
    std::string familyName_;
    UIFontDescriptorSymbolicTraits traits_;
    CGFloat size_;
};

class UIFont : public NSObject {
public:
    UIFont(std::string name, std::string familyName, UIFontDescriptorSymbolicTraits traits, CGFloat pointSize);

    static UIFontRef systemFontOfSize(CGFloat size);
    static UIFontRef boldSystemFontOfSize(CGFloat size);
    static UIFontRef italicSystemFontOfSize(CGFloat size);
    static UIFontRef systemFontOfSize(CGFloat size, CGFloat weight);
    // Never nullptr: unknown names are the system font (see above).
    static UIFontRef fontWithName(const std::string& name, CGFloat size);
    // nullptr for a null descriptor; size 0 takes the descriptor's size.
    static UIFontRef fontWithDescriptor(const UIFontDescriptorRef& descriptor, CGFloat size);

    // The system's sizes (label 17, button 18, small 12, system 14).
    static CGFloat labelFontSize() { return 17; }
    static CGFloat buttonFontSize() { return 18; }
    static CGFloat smallSystemFontSize() { return 12; }
    static CGFloat systemFontSize() { return 14; }

    // The families this layer knows names of, and the pinned family, sorted.
    static std::vector<std::string> familyNames();

    UIFontRef fontWithSize(CGFloat size) const;

    // The name the font was asked for by.
    const std::string& fontName() const { return name_; }
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return size_; }
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat leading() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    CGFloat lineHeight() const;
    UIFontDescriptorSymbolicTraits symbolicTraits() const { return traits_; }
    UIFontDescriptorRef fontDescriptor() const;

    // The pinned face this font draws with.
    platform::PinnedFace face() const {
        return (traits_ & UIFontDescriptorTraitBold) ? platform::PinnedFace::Bold : platform::PinnedFace::Regular;
    }
    platform::PinnedFontMetrics metrics() const { return platform::pinnedFontMetrics(face(), size_); }

    // Equal when name, traits and size match.
    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    std::string name_;
    std::string familyName_;
    UIFontDescriptorSymbolicTraits traits_;
    CGFloat size_;
};

namespace platform {

// What a font name resolves to.
struct ResolvedFontName {
    std::string familyName;
    UIFontDescriptorSymbolicTraits traits = 0;  // bold and italic only
    bool known = false;                          // a family of the table
};
ResolvedFontName resolveFontName(const std::string& name);
// The size rule above.
CGFloat sanitizedFontSize(CGFloat size);

}  // namespace platform
