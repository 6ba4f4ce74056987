/*
 * Builds the view tree of the tourism form and positions it. The views are created with
 * provisional frames, the presenter is then handed the finished tree, and constraints come last
 * and give the fields their real places. Inside the scroll view each field hangs on the bottom
 * edge of the one before it, so changing one height moves everything below. The white panel, the
 * price and the confirm button are children of the fixed content view instead, and their placement
 * is left to KLBookFormLayout.
 */
#include "booking/KLTourismController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "booking/KLBookFormLayout.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"

KELO_CLASS(KLTourismController) {}

// Every view has to exist before connectWithUIController runs, because the presenter fetches them
// through the getters and uses them without null checks. Without a presenter the form is still
// built and laid out, but nothing reacts to touches and the panel stays hidden.
void KLTourismController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    scrollContent_ = alloc<UIView>();
    scrollContent_->initWithFrame(CGRectZero);
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    content->addSubview(scrollView_);
    scrollView_->addSubview(scrollContent_);

    timeView_ = alloc<KLRoundTimeTabView>();
    timeView_->initWithFrame(CGRectMake(0, 0, width, kTimeHeight));
    personCountView_ = alloc<KLPersonCountView>();
    personCountView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    startAddressView_ = alloc<KLStartAddressView>();
    startAddressView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    endAddressView_ = alloc<KLEndAddressView>();
    endAddressView_->initWithFrame(CGRectMake(0, 0, width, kFieldHeight));
    for (const UIViewRef& field : std::vector<UIViewRef>{timeView_, personCountView_, startAddressView_, endAddressView_}) {
        scrollContent_->addSubview(field);
    }
    // Added to the content view before the price and the confirm button, so that both are drawn in
    // front of the white panel.
    containerView_ = alloc<UIView>();
    containerView_->initWithFrame(CGRectZero);
    containerView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(containerView_);
    containerView_->setHidden(true);
    functionView_ = alloc<KLFunctionView>();
    functionView_->initWithFrame(CGRectMake(0, 0, width, kFunctionHeight));
    scrollContent_->addSubview(functionView_);
    priceView_ = alloc<KLPriceView>();
    priceView_->initWithFrame(CGRectMake(0, 0, width, KLPriceView::kPanelHeight));
    content->addSubview(priceView_);
    priceView_->setTipsText(kTourismPriceTips);
    confirmBookView_ = alloc<KLConfirmBookView>();
    confirmBookView_->initWithFrame(CGRectMake(17, 0, width - 34, 40));
    content->addSubview(confirmBookView_);

    if (proxy_) proxy_->connectWithUIController(self<UIViewController>());
    p_setupLayout();
}

// Needs all views already placed in their parents, since the constraints tie siblings to each
// other and to scrollContent_.
void KLTourismController::p_setupLayout() {
    auto content = contentView();
    cb::make(timeView_, [&](cb::Maker& m) {
        m.top().equalTo(scrollContent_).offset(10);
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kTimeHeight);
    });
    cb::make(personCountView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(timeView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    if (personCountView_->iconLeadingConstraint) personCountView_->iconLeadingConstraint->setConstant(27);
    if (personCountView_->iconTrailingConstraint) personCountView_->iconTrailingConstraint->setConstant(20);
    cb::make(startAddressView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(personCountView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    cb::make(endAddressView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(startAddressView_).bottom());
        m.left().right().equalTo(scrollContent_);
        m.height().equalTo(kFieldHeight);
    });
    // A hairline under the tabs and one under the persons, in front of their neighbours.
    const UIViewRef above[2] = {timeView_, personCountView_};
    // Each line starts exactly at the lower edge of its field: with the tabs ending at 110 it
    // covers 110 to 110.5, and under the persons 155 to 155.5. The lines are added after the
    // fields, otherwise the next field would cover them.
    for (int i = 0; i < 2; ++i) {
        separators_[i] = alloc<UIView>();
        separators_[i]->initWithFrame(CGRectZero);
        separators_[i]->setBackgroundColor(UIColor::colorWithRed(221 / 255.0, 221 / 255.0, 221 / 255.0, 1));
        scrollContent_->addSubview(separators_[i]);
        cb::make(separators_[i], [&](cb::Maker& m) {
            m.left().equalTo(scrollContent_).offset(15);
            m.right().equalTo(scrollContent_).offset(-15);
            m.bottom().equalTo(cb::attr(above[i]).bottom()).offset(0.5);
            m.height().equalTo(0.5);
        });
    }
    cb::make(functionView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(endAddressView_).bottom()).offset(10);
        m.left().right().equalTo(scrollContent_);
        // Together with the chain of tops this keeps the content tall enough to scroll: the
        // destination ends at 245, the bar runs from 255 to 330, so scrollContent_ is at least 340
        // high.
        m.bottom().lessThanOrEqualTo(scrollContent_).offset(-10);
        m.height().equalTo(kFunctionHeight);
    });
    KLBookFormLayout::layoutFrame(content, containerView_, priceView_, confirmBookView_, scrollView_, scrollContent_);
}
