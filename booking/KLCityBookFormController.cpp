/*
 * Builds the booking form's views when the screen loads, hands them to the presenter and then
 * constrains them. The banner and the four fields sit in the scroll content and hang from one
 * another top to bottom, while the panel, the confirm button and the price view lie beside the
 * scroll view in the content view. p_setupLayout constrains the scrolled column itself and leaves
 * the rest to KLBookFormLayout. The banner's height can change at either stage: it lives in the
 * frame before the layout and in adHeight_ after it.
 */
#include "booking/KLCityBookFormController.h"

#include <vector>

#include "booking/KLBookFormLayout.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/routing/KLAdView.h"

void KLCityBookFormController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    scrollContent_ = alloc<UIView>();
    scrollContent_->initWithFrame(CGRectZero);
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    content->addSubview(scrollView_);
    scrollView_->addSubview(scrollContent_);

    adView_ = alloc<KLAdView>();
    adView_->initWithFrame(CGRectMake(0, 0, width, 0));
    timeView_ = alloc<KLTimeView>();
    timeView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    personCountView_ = alloc<KLPersonCountView>();
    personCountView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    addressView_ = alloc<KLAddressView>();
    addressView_->initWithFrame(CGRectMake(0, 0, width, kAddressHeight));
    functionView_ = alloc<KLFunctionView>();
    functionView_->initWithFrame(CGRectMake(0, 0, width, kFunctionHeight));
    for (const UIViewRef& field : std::vector<UIViewRef>{adView_, timeView_, personCountView_, addressView_, functionView_}) {
        scrollContent_->addSubview(field);
    }

    containerView_ = alloc<UIView>();
    containerView_->initWithFrame(CGRectZero);
    containerView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(containerView_);
    if (hidesBottomPanelAtFirst()) containerView_->setHidden(true);

    confirmBookView_ = alloc<KLConfirmBookView>();
    confirmBookView_->initWithFrame(CGRectMake(17, 0, width - 34, 40));
    priceView_ = alloc<KLPriceView>();
    priceView_->initWithFrame(CGRectMake(0, 0, width, KLPriceView::kPanelHeight));
    // Over the white panel, not in it: the panel hides while a price is prepared, the button
    // stays, and a tap with an end missing asks for it.
    content->addSubview(confirmBookView_);
    content->addSubview(priceView_);
    priceView_->setTipsText(priceTips());

    // Connected once the views exist, so the presenter finds them in place, and before the
    // constraints, so a banner height set while connecting is picked up from the frame by
    // p_setupLayout. A form without a presenter is still laid out.
    if (proxy_) proxy_->connectWithUIController(self<UIViewController>());
    p_setupLayout();
}

// Before viewDidLoad there is neither constraint nor banner, and the call does nothing.
void KLCityBookFormController::setAdViewHeight(CGFloat height) {
    if (adHeight_) adHeight_->setOffset(height);
    else if (adView_) adView_->setFrame(CGRectMake(0, 0, adView_->frame().size.width, height));
}

void KLCityBookFormController::p_setupLayout() {
    auto content = contentView();
    const CGFloat adHeight = adView_->frame().size.height;
    cb::make(adView_, [&](cb::Maker& m) {
        m.top().left().right().equalTo(scrollContent_);
        adHeight_ = m.height().equalTo(adHeight);
    });
    cb::make(timeView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(adView_).bottom()).offset(10);
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    cb::make(personCountView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(timeView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    cb::make(addressView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(personCountView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kAddressHeight);
    });
    cb::make(functionView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(addressView_).bottom()).offset(10);
        m.left().right().equalTo(scrollContent_);
        // The content may end lower than this but no nearer than 10 under the function bar. With
        // no banner the bar ends at 10 + 45 + 45 + 90 + 10 + 75 = 275, so the content is at least
        // 285 high; a banner of 50 makes that 335.
        m.bottom().lessThanOrEqualTo(scrollContent_).offset(-10);
        m.height().equalTo(kFunctionHeight);
    });
    KLBookFormLayout::layoutFrame(content, containerView_, priceView_, confirmBookView_, scrollView_, scrollContent_);
}
