/*
 * Turns font names, traits and sizes into font and descriptor objects. A name is folded and looked
 * up in one static table, which yields the family reported to callers, while words in its style
 * part become bold and italic trait bits. The bold bit alone then picks the pinned face, and with
 * the size it decides the metrics. Fonts and descriptors can be made from each other, and the
 * methods that change a size or traits return a new object. UIFont's constructor applies the size
 * rule, so a font's size is positive and finite whichever factory made it.
 */
#include "platform/graphics/text/UIFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "platform/foundation/text/NSString.h"

namespace {

// One row of the name table. Unused key slots are nullptr, and a key has to be spelled the way
// folded() spells its result, or no lookup reaches the row.
struct KnownFamily {
    const char* keys[3];  // lower case, no spaces
    const char* familyName;
    const char* regularName;
    // May equal regularName, as in the emoji row, where both weights share one name.
    const char* boldName;
};

constexpr KnownFamily kFamilies[] = {
    {{".sfuitext", ".sfui", nullptr}, ".SF UI Text", ".SFUIText-Regular", ".SFUIText-Semibold"},
    {{".sfuidisplay", nullptr, nullptr}, ".SF UI Display", ".SFUIDisplay-Regular", ".SFUIDisplay-Semibold"},
    {{"pingfangsc", nullptr, nullptr}, "PingFang SC", "PingFangSC-Regular", "PingFangSC-Semibold"},
    {{"helveticaneue", nullptr, nullptr}, "Helvetica Neue", "HelveticaNeue", "HelveticaNeue-Bold"},
    {{"helvetica", nullptr, nullptr}, "Helvetica", "Helvetica", "Helvetica-Bold"},
    {{"arial", "arialmt", nullptr}, "Arial", "ArialMT", "Arial-BoldMT"},
    {{"stheitisc", nullptr, nullptr}, "Heiti SC", "STHeitiSC-Light", "STHeitiSC-Medium"},
    {{"applecoloremoji", nullptr, nullptr}, "Apple Color Emoji", "AppleColorEmoji", "AppleColorEmoji"},
    {{"notosanscjksc", "notosanscjk", nullptr}, "Noto Sans CJK SC", "NotoSansCJKsc-Regular", "NotoSansCJKsc-Bold"},
};
// Bound to the first row by position: a row inserted in front of it would become the system font
// and the fallback for unknown names.
constexpr const KnownFamily& kSystemFamily = kFamilies[0];

// "Helvetica Neue" and "HelveticaNeue" both become "helveticaneue". Dashes stay, because
// resolveFontName() splits on them.
std::string folded(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ') continue;
        // tolower() is undefined for negative values other than EOF and char may be signed, so
        // bytes of non-ASCII names pass through unsigned char first.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Expects a folded key and compares it whole, so "pingfangsc-light" finds nothing until its style
// is cut off. The result points into the static table and needs no owner.
const KnownFamily* findFamily(const std::string& key) {
    for (const KnownFamily& f : kFamilies) {
        for (const char* k : f.keys) {
            // The null test comes first because comparing a std::string with a null pointer is
            // undefined.
            if (k && key == k) return &f;
        }
    }
    return nullptr;
}

// Looks for substrings of an already folded style, so "bolditalicmt" sets both bits and the
// trailing "mt" is ignored. "semibold" also matches "bold", which just sets the same bit again. An
// empty style gives 0.
UIFontDescriptorSymbolicTraits traitsOfStyle(const std::string& style) {
    UIFontDescriptorSymbolicTraits traits = 0;
    for (const char* heavy : {"medium", "semibold", "bold", "heavy", "black"}) {
        if (style.find(heavy) != std::string::npos) traits |= UIFontDescriptorTraitBold;
    }
    if (style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos) {
        traits |= UIFontDescriptorTraitItalic;
    }
    return traits;
}

std::string nameForTraits(const KnownFamily& family, UIFontDescriptorSymbolicTraits traits) {
    std::string name = (traits & UIFontDescriptorTraitBold) ? family.boldName : family.regularName;
    // The dash is added only where the name has none: "HelveticaNeue" becomes
    // "HelveticaNeue-Italic" and "HelveticaNeue-Bold" becomes "HelveticaNeue-BoldItalic".
    // resolveFontName() can then read the style back after the first dash.
    if (traits & UIFontDescriptorTraitItalic) {
        // "Helvetica" -> "Helvetica-Oblique"-like names are not needed: one italic style word.
        name += name.find('-') == std::string::npos ? "-Italic" : "Italic";
    }
    return name;
}

constexpr UIFontDescriptorSymbolicTraits kFaceTraits = UIFontDescriptorTraitBold | UIFontDescriptorTraitItalic;

// Leaves out the family name, which either isEqual() permits: objects that compare equal agree in
// name, traits and size, and so hash alike.
std::size_t hashOf(const std::string& name, UIFontDescriptorSymbolicTraits traits, CGFloat size) {
    return std::hash<std::string>()(name) ^ (std::hash<double>()(size) * 31) ^ (traits * 131);
}

}  // namespace

namespace platform {

CGFloat sanitizedFontSize(CGFloat size) {
    // Infinity would pass the comparison with 0, so it needs the isfinite() test.
    return std::isfinite(size) && size > 0 ? size : 12;
}

ResolvedFontName resolveFontName(const std::string& name) {
    const std::string key = folded(name);
    ResolvedFontName r;
    if (const KnownFamily* whole = findFamily(key)) {
        r.familyName = whole->familyName;
        r.known = true;
        return r;
    }
    const std::size_t dash = key.find('-');
    // Without a dash, substr(0, npos) copies the whole key. With several, the first one ends the
    // family.
    const std::string familyKey = key.substr(0, dash);
    const std::string style = dash == std::string::npos ? std::string() : key.substr(dash + 1);
    // Set whether or not the family is found, so "NoSuchFont-Bold" becomes the system family in
    // bold, with known left false.
    r.traits = traitsOfStyle(style);
    if (const KnownFamily* family = findFamily(familyKey)) {
        r.familyName = family->familyName;
        r.known = true;
    } else {
        r.familyName = kSystemFamily.familyName;
    }
    return r;
}

}  // namespace platform

// UIFontDescriptor

UIFontDescriptor::UIFontDescriptor(std::string name, std::string familyName, UIFontDescriptorSymbolicTraits traits,
                                   CGFloat size)
    : name_(std::move(name)), familyName_(std::move(familyName)), traits_(traits), size_(size) {}

UIFontDescriptorRef UIFontDescriptor::fontDescriptorWithName(const std::string& name, CGFloat size) {
    const platform::ResolvedFontName r = platform::resolveFontName(name);
    return alloc<UIFontDescriptor>(name, r.familyName, r.traits, platform::sanitizedFontSize(size));
}

UIFontDescriptorRef UIFontDescriptor::fontDescriptorWithFamily(const std::string& familyName,
                                                               UIFontDescriptorSymbolicTraits traits, CGFloat size) {
    const KnownFamily* family = findFamily(folded(familyName));
    const std::string reported = family ? family->familyName : familyName;
    // For an unknown family the system row only gives this call something to read; its result is
    // dropped below and the given family name serves as the font name too.
    const std::string name = nameForTraits(family ? *family : kSystemFamily, traits);
    return alloc<UIFontDescriptor>(family ? name : familyName, reported, traits, platform::sanitizedFontSize(size));
}

UIFontDescriptorRef UIFontDescriptor::fontDescriptorWithSymbolicTraits(UIFontDescriptorSymbolicTraits traits) const {
    const KnownFamily* family = findFamily(folded(familyName_));
    if (!family) return alloc<UIFontDescriptor>(name_, familyName_, traits, size_);
    // The name is rebuilt from the family, not from the old name: a descriptor made for
    // "NoSuchFont" carries the system family, so asking it for bold names it ".SFUIText-Semibold".
    return alloc<UIFontDescriptor>(nameForTraits(*family, traits), familyName_, traits, size_);
}

UIFontDescriptorRef UIFontDescriptor::fontDescriptorWithSize(CGFloat size) const {
    return alloc<UIFontDescriptor>(name_, familyName_, traits_, platform::sanitizedFontSize(size));
}

bool UIFontDescriptor::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const UIFontDescriptor*>(other);
    // The cast gives null for a null pointer and for an object of another class, so both compare
    // unequal.
    return o && o->name_ == name_ && o->familyName_ == familyName_ && o->traits_ == traits_ && o->size_ == size_;
}

std::size_t UIFontDescriptor::hash() const { return hashOf(name_, traits_, size_); }

std::string UIFontDescriptor::description() const {
    return NSString::stringWithFormat("<UIFontDescriptor: family \"%@\", name \"%@\", traits %u, size %g>", familyName_,
                                      name_, traits_, size_);
}

// UIFont

UIFont::UIFont(std::string name, std::string familyName, UIFontDescriptorSymbolicTraits traits, CGFloat pointSize)
    : name_(std::move(name)),
      familyName_(std::move(familyName)),
      traits_(traits),
      size_(platform::sanitizedFontSize(pointSize)) {}

UIFontRef UIFont::systemFontOfSize(CGFloat size) {
    return alloc<UIFont>(kSystemFamily.regularName, kSystemFamily.familyName, 0, size);
}

UIFontRef UIFont::boldSystemFontOfSize(CGFloat size) {
    return alloc<UIFont>(kSystemFamily.boldName, kSystemFamily.familyName, UIFontDescriptorTraitBold, size);
}

UIFontRef UIFont::italicSystemFontOfSize(CGFloat size) {
    // Written out because the table holds only regular and bold names; nameForTraits() would build
    // ".SFUIText-RegularItalic".
    return alloc<UIFont>(".SFUIText-Italic", kSystemFamily.familyName, UIFontDescriptorTraitItalic, size);
}

UIFontRef UIFont::systemFontOfSize(CGFloat size, CGFloat weight) {
    return weight >= UIFontWeightMedium ? boldSystemFontOfSize(size) : systemFontOfSize(size);
}

UIFontRef UIFont::fontWithName(const std::string& name, CGFloat size) {
    const platform::ResolvedFontName r = platform::resolveFontName(name);
    return alloc<UIFont>(name, r.familyName, r.traits, size);
}

UIFontRef UIFont::fontWithDescriptor(const UIFontDescriptorRef& descriptor, CGFloat size) {
    if (!descriptor) return nullptr;
    // The size rule is not used here because a bad size must fall back to the descriptor's own
    // size, not to 12: size 0 with a 15 point descriptor gives 15.
    const CGFloat s = std::isfinite(size) && size > 0 ? size : descriptor->pointSize();
    // Other bits, such as condensed, are masked off, since they choose no face and would make
    // otherwise equal fonts compare unequal.
    return alloc<UIFont>(descriptor->postscriptName(), descriptor->familyName(), descriptor->symbolicTraits() & kFaceTraits,
                         s);
}

std::vector<std::string> UIFont::familyNames() {
    std::vector<std::string> names;
    for (const KnownFamily& f : kFamilies) names.emplace_back(f.familyName);
    std::sort(names.begin(), names.end());
    // unique() drops only neighbouring duplicates, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

UIFontRef UIFont::fontWithSize(CGFloat size) const { return alloc<UIFont>(name_, familyName_, traits_, size); }

CGFloat UIFont::ascender() const { return metrics().ascender; }
CGFloat UIFont::descender() const { return metrics().descender; }
CGFloat UIFont::leading() const { return metrics().leading; }
CGFloat UIFont::capHeight() const { return metrics().capHeight; }
CGFloat UIFont::xHeight() const { return metrics().xHeight; }

CGFloat UIFont::lineHeight() const {
    const platform::PinnedFontMetrics m = metrics();
    // The descender is negative, so subtracting it adds the descent: at 14 points, 16630/1024 +
    // 4129/1024 = 20759/1024.
    return m.ascender - m.descender + m.leading;
}

UIFontDescriptorRef UIFont::fontDescriptor() const {
    return alloc<UIFontDescriptor>(name_, familyName_, traits_, size_);
}

bool UIFont::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const UIFont*>(other);
    return o && o->name_ == name_ && o->traits_ == traits_ && o->size_ == size_;
}

std::size_t UIFont::hash() const { return hashOf(name_, traits_, size_); }

std::string UIFont::description() const {
    return NSString::stringWithFormat("<UIFont: font-family: \"%@\"; font-weight: %@; font-style: %@; font-size: %gpt>",
                                      familyName_, (traits_ & UIFontDescriptorTraitBold) ? "bold" : "normal",
                                      (traits_ & UIFontDescriptorTraitItalic) ? "italic" : "normal", size_);
}
