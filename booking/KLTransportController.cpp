/*
 * Builds the goods-delivery form: four stacked fields in a scroll view, with the white panel,
 * price and confirm button fixed over the content view. viewDidLoad creates everything with
 * provisional frames, lets the presenter wire the views, then has p_setupLayout add the
 * constraints that give the fields their final positions. The presenter later controls what is
 * visible by unhiding the panel through its getter.
 */
#include <nlohmann/json.hpp>

#include "booking/KLTransportController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "booking/KLBookFormLayout.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"

KELO_CLASS(KLTransportController) {}

void KLTransportController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    scrollContent_ = alloc<UIView>();
    scrollContent_->initWithFrame(CGRectZero);
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    content->addSubview(scrollView_);
    scrollView_->addSubview(scrollContent_);

    timeView_ = alloc<KLTimeView>();
    // Only width and height mean something in these frames. All fields start at y 0 and are moved
    // below each other by the constraints.
    timeView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    itemView_ = alloc<KLItemView>();
    itemView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    addressView_ = alloc<KLAddressView>();
    addressView_->initWithFrame(CGRectMake(0, 0, width, kAddressHeight));
    functionView_ = alloc<KLFunctionView>();
    functionView_->initWithFrame(CGRectMake(0, 0, width, kFunctionHeight));
    for (const UIViewRef& field : std::vector<UIViewRef>{timeView_, itemView_, addressView_, functionView_}) {
        scrollContent_->addSubview(field);
    }

    // Must join the content view before the confirm button and the price, or its white background
    // would cover them.
    containerView_ = alloc<UIView>();
    containerView_->initWithFrame(CGRectZero);
    containerView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(containerView_);
    containerView_->setHidden(true);

    confirmBookView_ = alloc<KLConfirmBookView>();
    // 17 on each side, hence 34 less in width: on a content view 375 wide the button is 341.
    confirmBookView_->initWithFrame(CGRectMake(17, 0, width - 34, 40));
    priceView_ = alloc<KLPriceView>();
    priceView_->initWithFrame(CGRectMake(0, 0, width, KLPriceView::kPanelHeight));
    content->addSubview(confirmBookView_);
    content->addSubview(priceView_);
    priceView_->setTipsText(kTransportPriceTips);

    // Comes after the last view is created, since the presenter uses the views unchecked. A form
    // without a presenter is laid out all the same, with its panel hidden.
    if (proxy_) proxy_->connectWithUIController(self<UIViewController>());
    p_setupLayout();
}

void KLTransportController::p_setupLayout() {
    auto content = contentView();
    cb::make(timeView_, [&](cb::Maker& m) {
        m.top().equalTo(scrollContent_).offset(10);
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    cb::make(itemView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(timeView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    cb::make(addressView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(itemView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kAddressHeight);
    });
    cb::make(functionView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(addressView_).bottom()).offset(10);
        m.left().right().equalTo(scrollContent_);
        // Forces a minimum content height for scrolling: time ends at 62, goods at 114, addresses
        // at 218, the bar runs from 228 to 303, so the content is at least 313 high.
        m.bottom().lessThanOrEqualTo(scrollContent_).offset(-10);
        m.height().equalTo(kFunctionHeight);
    });
    KLBookFormLayout::layoutFrame(content, containerView_, priceView_, confirmBookView_, scrollView_, scrollContent_);
}
