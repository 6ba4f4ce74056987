#pragma once
// Geometry boxed as an object, for the places that take any value: animation from/to values,
// key-value coding of layers, dictionaries. Numbers travel as plain Value numbers instead.

#include <memory>
#include <string>
#include <variant>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

class NSValue;
using NSValueRef = std::shared_ptr<NSValue>;

class NSValue : public NSObject {
public:
    using Storage = std::variant<CGPoint, CGSize, CGRect, CGVector, CGAffineTransform, CATransform3D, UIEdgeInsets>;

    explicit NSValue(Storage value) : value_(value) {}

    static NSValueRef valueWithCGPoint(CGPoint p) { return alloc<NSValue>(p); }
    static NSValueRef valueWithCGSize(CGSize s) { return alloc<NSValue>(s); }
    static NSValueRef valueWithCGRect(const CGRect& r) { return alloc<NSValue>(r); }
    static NSValueRef valueWithCGVector(CGVector v) { return alloc<NSValue>(v); }
    static NSValueRef valueWithCGAffineTransform(const CGAffineTransform& t) { return alloc<NSValue>(t); }
    static NSValueRef valueWithCATransform3D(const CATransform3D& t) { return alloc<NSValue>(t); }
    static NSValueRef valueWithUIEdgeInsets(const UIEdgeInsets& i) { return alloc<NSValue>(i); }

    // The stored value, or zero (identity for transforms) when it holds another kind.
    CGPoint CGPointValue() const;
    CGSize CGSizeValue() const;
    CGRect CGRectValue() const;
    CGVector CGVectorValue() const;
    CGAffineTransform CGAffineTransformValue() const;
    CATransform3D CATransform3DValue() const;
    UIEdgeInsets UIEdgeInsetsValue() const;

    const Storage& storage() const { return value_; }
    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(value_);
    }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    // "NSPoint: {1, 2}", "NSRect: {{0, 0}, {10, 20}}", ...
    std::string description() const override;

private:
    Storage value_;
};
