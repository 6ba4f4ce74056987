#pragma once
// The fixture of constraint-layout tests: the UIKit fixture with a 300 x 400 container at
// (10, 20) in the window, views that answer a settable intrinsic size and baseline, a short
// spelling for constraints, and the layout diagnostics captured (conflicts, problems).
// Header-only, like UIKitTest.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "tests/support/UIKitTest.h"

namespace kelotest {

// A view with an intrinsic size (none by default) and an optional baseline.
class SizedView : public UIView {
public:
    void setContentSize(CGSize size) {
        contentSize_ = size;
        invalidateIntrinsicContentSize();
    }
    CGSize intrinsicContentSize() const override { return contentSize_; }
    std::optional<CGFloat> firstBaselineOffsetFromTop() const override { return baseline; }
    std::optional<CGFloat> baseline;

private:
    CGSize contentSize_{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
};

// Text of a given width in lines 20 high, wrapped at the preferred width (0: one line): the
// way a multi-line label sizes itself.
class WrappingView : public UIView {
public:
    void setTextWidth(CGFloat width) {
        textWidth_ = width;
        invalidateIntrinsicContentSize();
    }
    CGFloat preferredWidth() const { return preferredWidth_; }
    void setPreferredWidth(CGFloat width) {
        if (width == preferredWidth_) return;
        preferredWidth_ = width;
        invalidateIntrinsicContentSize();
    }
    CGSize intrinsicContentSize() const override {
        if (preferredWidth_ <= 0 || textWidth_ <= preferredWidth_) return {textWidth_, 20};
        const auto lines = static_cast<int>((textWidth_ + preferredWidth_ - 1) / preferredWidth_);
        return {preferredWidth_, 20.0 * lines};
    }

private:
    CGFloat textWidth_ = 0;
    CGFloat preferredWidth_ = 0;
};

class AutoLayoutTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        previousHandler_ = platform::setProblemHandler([this](std::string_view text) { problems.emplace_back(text); });
        platform::setLayoutConflictHandler([this](const platform::LayoutConflict& c) { conflicts.push_back(c); });
        container = addView(CGRectMake(10, 20, 300, 400));
    }
    void TearDown() override {
        platform::setLayoutConflictHandler(nullptr);
        platform::setProblemHandler(previousHandler_);
        container.reset();
        UIKitTest::TearDown();
    }

    // A view placed by constraints (not translating its mask).
    template <class T = UIView>
    std::shared_ptr<T> placed(const UIViewRef& parent = nullptr) {
        auto view = addView<T>(CGRectZero, parent ? parent : container);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        return view;
    }

    // first.a relation second.b * multiplier + constant, activated.
    static NSLayoutConstraintRef relate(const id& first, NSLayoutAttribute a, NSLayoutRelation relation, const id& second,
                                        NSLayoutAttribute b, CGFloat multiplier = 1, CGFloat constant = 0,
                                        UILayoutPriority priority = UILayoutPriorityRequired) {
        auto c = NSLayoutConstraint::constraintWithItem(first, a, relation, second, b, multiplier, constant);
        c->setPriority(priority);
        c->setActive(true);
        return c;
    }
    static NSLayoutConstraintRef equal(const id& first, NSLayoutAttribute a, const id& second, NSLayoutAttribute b,
                                       CGFloat constant = 0, CGFloat multiplier = 1) {
        return relate(first, a, NSLayoutRelationEqual, second, b, multiplier, constant);
    }
    // A size equal to (or bounded by) a number.
    static NSLayoutConstraintRef size(const id& item, NSLayoutAttribute a, CGFloat value,
                                      NSLayoutRelation relation = NSLayoutRelationEqual,
                                      UILayoutPriority priority = UILayoutPriorityRequired) {
        return relate(item, a, relation, nullptr, NSLayoutAttributeNotAnAttribute, 1, value, priority);
    }
    // Left, top, width and height fixed relative to the superview.
    static void place(const UIViewRef& view, const CGRect& frame) {
        equal(view, NSLayoutAttributeLeft, view->superview(), NSLayoutAttributeLeft, frame.origin.x);
        equal(view, NSLayoutAttributeTop, view->superview(), NSLayoutAttributeTop, frame.origin.y);
        size(view, NSLayoutAttributeWidth, frame.size.width);
        size(view, NSLayoutAttributeHeight, frame.size.height);
    }

    std::size_t layoutProblems() const {
        std::size_t n = 0;
        for (const auto& p : problems) n += p.rfind("layout:", 0) == 0 ? 1 : 0;
        return n;
    }

    UIViewRef container;
    std::vector<std::string> problems;
    std::vector<platform::LayoutConflict> conflicts;

private:
    platform::ProblemHandler previousHandler_;
};

}  // namespace kelotest
