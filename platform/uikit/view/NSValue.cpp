/*
 * Reads, compares, hashes and describes a boxed geometry value held in a variant. The typed
 * getters share one lookup that falls back to a default when another kind is stored, while hash()
 * and description() visit the variant and pick a branch by its type at compile time.
 */
#include "platform/uikit/view/NSValue.h"

#include <functional>

namespace {

template <class T>
T get(const NSValue::Storage& s, T fallback = T{}) {
    // get_if gives null for another kind where std::get would throw, so asking for the wrong type
    // yields the fallback.
    if (auto* v = std::get_if<T>(&s)) return *v;
    return fallback;
}

}  // namespace

CGPoint NSValue::CGPointValue() const { return get<CGPoint>(value_); }
CGSize NSValue::CGSizeValue() const { return get<CGSize>(value_); }
CGRect NSValue::CGRectValue() const { return get<CGRect>(value_); }
CGVector NSValue::CGVectorValue() const { return get<CGVector>(value_); }
CGAffineTransform NSValue::CGAffineTransformValue() const { return get<CGAffineTransform>(value_); }
CATransform3D NSValue::CATransform3DValue() const { return get<CATransform3D>(value_); }
UIEdgeInsets NSValue::UIEdgeInsetsValue() const { return get<UIEdgeInsets>(value_); }

bool NSValue::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const NSValue*>(other);
    // A null or foreign object fails the cast and is unequal. Variants compare their kind first,
    // so a point {1, 2} does not equal a size {1, 2}.
    return o && o->value_ == value_;
}

std::size_t NSValue::hash() const {
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The shift makes the order count, so {1, 2} and {2, 1} normally hash apart.
            if constexpr (std::is_same_v<T, CGPoint>) return std::hash<double>()(v.x) ^ (std::hash<double>()(v.y) << 1);
            if constexpr (std::is_same_v<T, CGSize>)
                return std::hash<double>()(v.width) ^ (std::hash<double>()(v.height) << 1);
            // Rects that differ just in y or height share a hash; isEqual() tells them apart.
            if constexpr (std::is_same_v<T, CGRect>)
                return std::hash<double>()(v.origin.x) ^ (std::hash<double>()(v.size.width) << 1);
            // The remaining kinds all share one constant, which still keeps the rule that equal
            // values have equal hashes.
            return std::size_t{0x5eed};
        },
        value_);
}

std::string NSValue::description() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CGPoint>) return "NSPoint: " + NSStringFromCGPoint(v);
            if constexpr (std::is_same_v<T, CGSize>) return "NSSize: " + NSStringFromCGSize(v);
            if constexpr (std::is_same_v<T, CGRect>) return "NSRect: " + NSStringFromCGRect(v);
            if constexpr (std::is_same_v<T, CGVector>) return "CGVector: " + NSStringFromCGVector(v);
            if constexpr (std::is_same_v<T, CGAffineTransform>)
                return "CGAffineTransform: " + NSStringFromCGAffineTransform(v);
            if constexpr (std::is_same_v<T, UIEdgeInsets>) return "UIEdgeInsets: " + NSStringFromUIEdgeInsets(v);
            return "CATransform3D";
        },
        value_);
}
