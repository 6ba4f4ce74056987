/*
 * Pins the parts of a booking form with constraints, all measured from the content view, so that
 * the fields scroll above a bottom panel that stays in place.
 */
#include "booking/KLBookFormLayout.h"

#include "booking/KLPriceView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"

void KLBookFormLayout::layoutFrame(const UIViewRef& content, const UIViewRef& container, const UIViewRef& price,
                                   const UIViewRef& confirm, const std::shared_ptr<UIScrollView>& scrollView,
                                   const UIViewRef& scrollContent) {
    cb::make(container, [&](cb::Maker& m) {
        m.bottom().left().right().equalTo(content);
        m.height().equalTo(kBottomPanelHeight);
    });
    cb::make(price, [&](cb::Maker& m) {
        // Negative offsets move up from the bottom edge: the price covers 70 to 143 of the panel's
        // 153 points, and the button covers 15 to 55, so the two never overlap.
        m.bottom().equalTo(content).offset(-70);
        m.left().right().equalTo(content);
        m.height().equalTo(KLPriceView::kPanelHeight);
    });
    cb::make(confirm, [&](cb::Maker& m) {
        m.bottom().equalTo(content).offset(-15);
        m.left().equalTo(content).offset(17);
        m.right().equalTo(content).offset(-17);
        m.height().equalTo(40);
    });
    cb::make(scrollView, [&](cb::Maker& m) {
        m.top().left().right().equalTo(content);
        m.bottom().equalTo(cb::attr(container).top());
    });
    cb::make(scrollContent, [&](cb::Maker& m) {
        m.edges().equalTo(scrollView);
        m.width().equalTo(scrollView);
        // The extra point keeps the content scrollable even when the fields would fit on the
        // screen.
        m.height().greaterThanOrEqualTo(scrollView).offset(1);
    });
}
