/*
 * Keeps attributed text as UTF-16 units beside a list of runs, each a length with its attributes;
 * a run's start is the sum of the lengths before it. Lookups and enumerations walk the runs from
 * the front. Edits clamp their range, split runs at its two ends, change the runs between and
 * merge equal neighbours again. Edits of characters all end in replaceWithRuns(), which changes
 * text and runs together. Between edits the run lengths must add up to the text length, and the
 * lookups rely on that.
 */
#include "platform/graphics/text/NSAttributedString.h"

#include <algorithm>

#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIColor.h"

// NSShadow

std::shared_ptr<UIColor> NSShadow::shadowColor() const {
    // With no colour set, a shadow is black at one third opacity.
    return color_ ? color_ : UIColor::colorWithWhite(0, 1.0 / 3.0);
}

bool NSShadow::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const NSShadow*>(other);
    if (!o || o->offset_ != offset_ || o->blur_ != blur_) return false;
    // Compares the colours in effect, so a shadow with no colour equals one given the default
    // colour explicitly.
    return shadowColor()->isEqual(o->shadowColor().get());
}

// NSAttributedString

NSAttributedString::NSAttributedString(std::string_view text, const ValueDictionary& attributes)
    : text_(platform::utf16(text)) {
    // Empty text gets no run, so its attributes are dropped and no zero-length run comes into
    // being.
    if (!text_.empty()) runs_.push_back({text_.size(), attributes});
}

NSAttributedString::NSAttributedString(const NSAttributedString& other)
    : NSObject(), text_(other.text_), runs_(other.runs_) {}

NSAttributedStringRef NSAttributedString::attributedStringWithString(std::string_view text,
                                                                     const ValueDictionary& attributes) {
    return alloc<NSAttributedString>(text, attributes);
}

// The UTF-8 form is made on request and reused while stringValid_ holds. The reference points at
// that cache, so it must not be kept beyond this object or across an edit.
const std::string& NSAttributedString::string() const {
    if (!stringValid_) {
        string_ = platform::utf8(text_);
        stringValid_ = true;
    }
    return string_;
}

// With runs of 3 and 4 units, index 3 gives run 1 starting at 3. Index 7 is past the end and gives
// 2, the number of runs, with start 7; callers test for that before using the result.
std::size_t NSAttributedString::runIndexAt(NSUInteger index, NSUInteger* runStart) const {
    NSUInteger start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (index < start + runs_[i].length) {
            if (runStart) *runStart = start;
            return i;
        }
        start += runs_[i].length;
    }
    if (runStart) *runStart = start;
    return runs_.size();
}

ValueDictionary NSAttributedString::attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const {
    return attributesAtIndex(index, effectiveRange, NSMakeRange(0, length()));
}

ValueDictionary NSAttributedString::attributesAtIndex(NSUInteger index, NSRange* longestEffectiveRange,
                                                      NSRange rangeLimit) const {
    // Merged neighbours have different attributes, so the one run holding the index is already the
    // longest stretch and needs no widening, only cutting to the limit.
    NSUInteger start = 0;
    const std::size_t i = runIndexAt(index, &start);
    if (i >= runs_.size()) {
        // An index at or past the end is not an error: it yields no attributes and an empty range
        // no further than the end.
        if (longestEffectiveRange) *longestEffectiveRange = NSMakeRange(std::min(index, length()), 0);
        return {};
    }
    if (longestEffectiveRange) {
        const NSRange limit = platform::clampedRange(rangeLimit, length());
        NSRange r = NSIntersectionRange(NSMakeRange(start, runs_[i].length), limit);
        // When nothing of the run lies within a limit that leaves out the index, the range
        // reported is empty and placed at the index.
        if (r.length == 0 && !limit.contains(index)) r = NSMakeRange(index, 0);
        *longestEffectiveRange = r;
    }
    return runs_[i].attributes;
}

Value NSAttributedString::attributeAtIndex(const std::string& name, NSUInteger index, NSRange* effectiveRange) const {
    NSUInteger start = 0;
    const std::size_t i = runIndexAt(index, &start);
    if (i >= runs_.size()) {
        if (effectiveRange) *effectiveRange = NSMakeRange(std::min(index, length()), 0);
        return {};
    }
    const Value value = runs_[i].attributes[name];
    if (effectiveRange) {
        // Runs are merged on all attributes; widen over neighbours with the same value of this one.
        NSUInteger lo = start;
        // For example, runs of 2, 3 and 4 units where the first two share a font but differ in
        // colour: asking for the font at index 3 starts with 2 to 5 and widens to 0 to 5.
        NSUInteger hi = start + runs_[i].length;
        for (std::size_t j = i; j > 0 && runs_[j - 1].attributes[name] == value; --j) lo -= runs_[j - 1].length;
        for (std::size_t j = i + 1; j < runs_.size() && runs_[j].attributes[name] == value; ++j) hi += runs_[j].length;
        *effectiveRange = NSMakeRange(lo, hi - lo);
    }
    return value;
}

void NSAttributedString::enumerateAttributesInRange(NSRange range, NSAttributedStringEnumerationOptions options,
                                                    const AttributesBlock& block) const {
    const NSRange limit = platform::clampedRange(range, length());
    // Collected before any call so that the order can be reversed. The pointers lead into runs_,
    // so the block must not edit this string.
    std::vector<std::pair<NSRange, const ValueDictionary*>> pieces;
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        const NSRange r = NSIntersectionRange(NSMakeRange(start, run.length), limit);
        if (r.length > 0) pieces.emplace_back(r, &run.attributes);
        start += run.length;
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (const auto& [r, attributes] : pieces) {
        block(*attributes, r, stop);
        if (stop) break;
    }
}

void NSAttributedString::enumerateAttribute(const std::string& name, NSRange range,
                                            NSAttributedStringEnumerationOptions options,
                                            const AttributeBlock& block) const {
    const NSRange limit = platform::clampedRange(range, length());
    std::vector<std::pair<NSRange, Value>> pieces;
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        const NSRange r = NSIntersectionRange(NSMakeRange(start, run.length), limit);
        start += run.length;
        if (r.length == 0) continue;
        const Value& value = run.attributes[name];
        // Runs that differ only in other attributes are joined: two adjoining runs of 2 and 3
        // units with the same value are reported as one range of 5.
        if (!pieces.empty() && pieces.back().second == value && NSMaxRange(pieces.back().first) == r.location) {
            pieces.back().first.length += r.length;
        } else {
            pieces.emplace_back(r, value);
        }
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (const auto& [r, value] : pieces) {
        block(value, r, stop);
        if (stop) break;
    }
}

NSAttributedStringRef NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    const NSRange r = platform::clampedRange(range, length());
    auto out = alloc<NSAttributedString>();
    out->text_ = text_.substr(r.location, r.length);
    // Uses the same clamped range as the text above, so the copied run lengths add up to the
    // copied text.
    enumerateAttributesInRange(r, {}, [&](const ValueDictionary& attributes, NSRange piece, bool&) {
        out->runs_.push_back({piece.length, attributes});
    });
    out->normalizeRuns();
    return out;
}

NSAttributedStringRef NSAttributedString::copy() const {
    auto out = alloc<NSAttributedString>();
    out->text_ = text_;
    out->runs_ = runs_;
    return out;
}

NSMutableAttributedStringRef NSAttributedString::mutableCopy() const { return alloc<NSMutableAttributedString>(*this); }

// Comparing run by run is enough because runs are kept merged: the same attributes over the same
// text give the same list of runs.
bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
    if (text_ != other.text_ || runs_.size() != other.runs_.size()) return false;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i].length != other.runs_[i].length || !(runs_[i].attributes == other.runs_[i].attributes)) {
            return false;
        }
    }
    return true;
}

bool NSAttributedString::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const NSAttributedString*>(other);
    return o && isEqualToAttributedString(*o);
}

// Attributes are left out, which still gives equal strings equal hashes; strings differing only in
// attributes share one.
std::size_t NSAttributedString::hash() const { return std::hash<std::u16string>()(text_); }

std::string NSAttributedString::description() const {
    std::string out;
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        out += platform::utf8(std::u16string_view(text_).substr(start, run.length));
        out += Value(run.attributes).description();
        start += run.length;
    }
    return out;
}

// Makes a run begin at the index and returns its position: one run of 5 split at 2 becomes runs of
// 2 and 3, and the result is 1. On an existing boundary nothing is split, and at the end the
// number of runs is returned. Both halves carry the same attributes, so callers finish with
// normalizeRuns().
std::size_t NSAttributedString::splitAt(NSUInteger index) {
    NSUInteger start = 0;
    const std::size_t i = runIndexAt(index, &start);
    if (i >= runs_.size() || start == index) return i;
    Run tail{runs_[i].length - (index - start), runs_[i].attributes};
    runs_[i].length = index - start;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
    return i + 1;
}

void NSAttributedString::normalizeRuns() {
    std::vector<Run> merged;
    for (Run& run : runs_) {
        // Dropped before the comparison, so runs on either side of an empty one can meet: lengths
        // 2, 0 and 3 with equal outer attributes become one run of 5.
        if (run.length == 0) continue;
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

// NSMutableAttributedString

NSMutableAttributedStringRef NSMutableAttributedString::attributedStringWithString(std::string_view text,
                                                                                   const ValueDictionary& attributes) {
    return alloc<NSMutableAttributedString>(text, attributes);
}

// Does nothing here. The edits call it last, when text and runs agree again, with whether
// characters changed, the range in the resulting text and the change in length.
void NSMutableAttributedString::edited(bool, NSRange, NSInteger) {}

void NSMutableAttributedString::setAttributes(const ValueDictionary& attributes, NSRange range) {
    const NSRange r = platform::clampedRange(range, length());
    if (r.length == 0) return;
    // The start is split first, since that may insert a run and shift later positions. One run of
    // 10 with range {2, 3} becomes 2 and 8 with first = 1, then 2, 3 and 5 with last = 2, so runs
    // from first up to but not including last cover the range exactly.
    const std::size_t first = splitAt(r.location);
    const std::size_t last = splitAt(NSMaxRange(r));
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), Run{r.length, attributes});
    normalizeRuns();
    edited(false, r, 0);
}

void NSMutableAttributedString::addAttribute(const std::string& name, const Value& value, NSRange range) {
    ValueDictionary one;
    one.set(name, value);
    addAttributes(one, range);
}

void NSMutableAttributedString::addAttributes(const ValueDictionary& attributes, NSRange range) {
    const NSRange r = platform::clampedRange(range, length());
    if (r.length == 0 || attributes.empty()) return;
    const std::size_t first = splitAt(r.location);
    const std::size_t last = splitAt(NSMaxRange(r));
    for (std::size_t i = first; i < last; ++i) {
        // Overwrites the given keys and keeps the run's others, where setAttributes() replaces the
        // whole set.
        for (const auto& [key, value] : attributes) runs_[i].attributes.set(key, value);
    }
    normalizeRuns();
    edited(false, r, 0);
}

void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
    const NSRange r = platform::clampedRange(range, length());
    if (r.length == 0) return;
    const std::size_t first = splitAt(r.location);
    const std::size_t last = splitAt(NSMaxRange(r));
    for (std::size_t i = first; i < last; ++i) runs_[i].attributes.erase(name);
    normalizeRuns();
    // Reported for any non-empty range, even if no run in it had the attribute.
    edited(false, r, 0);
}

// The lengths of the given runs must add up to the size of the text, or runs and text fall out of
// step. An empty range makes both splits return the same position, so nothing is erased and the
// new runs are simply inserted.
void NSMutableAttributedString::replaceWithRuns(NSRange range, std::u16string_view text, std::vector<Run> runs) {
    const NSRange r = platform::clampedRange(range, length());
    const std::size_t first = splitAt(r.location);
    const std::size_t last = splitAt(NSMaxRange(r));
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(runs.begin()),
                 std::make_move_iterator(runs.end()));
    text_.replace(r.location, r.length, text);
    normalizeRuns();
    textChanged();
    // The range is that of the new text: putting 5 units in place of 3 at index 2 reports {2, 5}
    // and a change of 2. There is no early return, so even an empty replacement is reported.
    edited(true, NSMakeRange(r.location, text.size()),
           static_cast<NSInteger>(text.size()) - static_cast<NSInteger>(r.length));
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, std::string_view text) {
    const NSRange r = platform::clampedRange(range, length());
    // Plain text takes the attributes of the first unit it replaces. A pure insertion takes those
    // of the unit before it, or at the start those of the first unit; in an empty string it gets
    // none.
    ValueDictionary inherited;
    if (r.length > 0) {
        inherited = attributesAtIndex(r.location);
    } else if (r.location > 0) {
        inherited = attributesAtIndex(r.location - 1);
    } else {
        inherited = attributesAtIndex(0);
    }
    const std::u16string units = platform::utf16(text);
    std::vector<Run> runs;
    if (!units.empty()) runs.push_back({units.size(), std::move(inherited)});
    replaceWithRuns(r, units, std::move(runs));
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString& text) {
    // Copy first: the text may be this string itself.
    const std::u16string units = text.utf16String();
    std::vector<Run> runs = text.runs();
    replaceWithRuns(range, units, std::move(runs));
}

void NSMutableAttributedString::insertAttributedString(const NSAttributedString& text, NSUInteger index) {
    // An index past the end is brought back to the end, so the text is appended.
    replaceCharactersInRange(NSMakeRange(std::min(index, length()), 0), text);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& text) {
    replaceCharactersInRange(NSMakeRange(length(), 0), text);
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) {
    // With no new runs, the runs on either side of the gap become neighbours and are merged if
    // their attributes are equal.
    replaceWithRuns(range, std::u16string_view(), {});
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString& text) {
    // One replacement of the whole range, so edited() is called once; passing this string itself
    // works because the callee copies first.
    replaceCharactersInRange(NSMakeRange(0, length()), text);
}
