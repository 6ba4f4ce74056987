/*
 * Builds a row for each payment way, keeps one checked and stacks rows, fold bar, button and note.
 * KLOrderPayHelper::preselect decides from the remembered way and the installed app which row
 * starts checked and which are disabled; taps then go through chooseAction, which moves the check
 * and payType_ together. The frames given at creation are provisional: updateLayout sets the final
 * ones, at the end of the initialiser and again inside the unfold animation.
 */
#include "payment/pay/KLTripPayChooseView.h"

#include "payment/pay/KLCheckOtherPayView.h"
#include "payment/pay/KLOrderPayHelper.h"
#include "payment/pay/PayTypeView.h"
#include "payment/pay/PaymentEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/outside/WXApi.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTripPayChooseView) {
    // An unset type reads as an empty string here, whereas payType() keeps the two apart.
    cls.readonly("payType", [](KLTripPayChooseView& v) { return v.payType().value_or(""); });
    cls.readonly("needCheckOtherPay", [](KLTripPayChooseView& v) { return v.needCheckOtherPay(); });
    cls.readonly("hiddenHeight", [](KLTripPayChooseView& v) { return v.hiddenHeight(); });
}

void KLTripPayChooseView::initWithFrameWithPayWayList(const CGRect& frame,
                                                     const std::vector<std::shared_ptr<PaymentEntity>>& ways) {
    UIView::initWithFrame(frame);
    ways_ = ways;
    setBackgroundColor(KLPalette::pageBackground());
    rows_.clear();
    needCheckOtherPay_ = false;

    checkOtherPayView_ = alloc<KLCheckOtherPayView>();
    checkOtherPayView_->initWithFrame(CGRectMake(0, 0, frame.size.width, kFoldBarHeight));
    // The view owns the bar and the bar keeps the block, so a strong pointer in it would form a
    // cycle.
    std::weak_ptr<KLTripPayChooseView> weak = weakSelf<KLTripPayChooseView>();
    checkOtherPayView_->setTapBlock([weak] {
        if (auto me = weak.lock()) me->unfold();
    });

    lastTripPayType_ = KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal();
    const auto pick = KLOrderPayHelper::preselect(ways_, lastTripPayType_, WXApi::isWXAppInstalled());
    for (std::size_t i = 0; i < ways_.size(); ++i) {
        auto row = PayTypeView::loadFromNib();
        // A row that fails to load is skipped, so rows_ can be shorter than ways_; the tags and
        // pick go by the index in ways_.
        if (!row) continue;
        row->updateViewWithPaymentEntity(ways_[i]);
        row->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // Way 2 has button 102 and row 202: chooseAction finds the row by adding 100 to the
        // button's tag.
        row->clickBtn->setTag(100 + static_cast<long>(i));
        row->setTag(200 + static_cast<long>(i));
        row->clickBtn->addTarget(self(), SEL("chooseAction:", &KLTripPayChooseView::chooseAction), UIControlEventTouchUpInside);
        if (pick.disabled[i]) row->setPayEnabled(false);
        addSubview(row);
        rows_.push_back(row);
        // An empty pick.checked equals no index, so no row is checked and the list starts
        // unfolded. Otherwise only the chosen way's fold counts.
        if (pick.checked == i) {
            row->setIsCheck(true);
            payType_ = row->paytypeName;
            checkedRow_ = row;
            needCheckOtherPay_ = ways_[i] && ways_[i]->fold == 1;
        }
    }
    // While folded, the rows all start at 0 and the first has to cover the others.
    if (!rows_.empty()) bringSubviewToFront(rows_.front());

    payBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    payBtn_->initWithFrame(CGRectMake(15, 0, frame.size.width - 30, kPayButtonHeight));
    payBtn_->setTitle("确认支付", UIControlStateNormal);
    payBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    payBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    payBtn_->setBackgroundColor(KLPalette::accent());
    payBtn_->layer()->setCornerRadius(5);
    payBtn_->setClipsToBounds(true);
    addSubview(payBtn_);

    noteLabel_ = alloc<UILabel>();
    noteLabel_->initWithFrame(CGRectMake(10, 0, frame.size.width - 20, 20));
    noteLabel_->setText("款项由平台预收，您确认后方可转账给车主");
    noteLabel_->setFont(UIFont::systemFontOfSize(14));
    noteLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    noteLabel_->setBackgroundColor(UIColor::clearColor());
    noteLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(noteLabel_);

    addSubview(checkOtherPayView_);
    // In front, the bar also hides the 20 points by which a 65-point row reaches out below a
    // 45-point first row.
    bringSubviewToFront(checkOtherPayView_);
    updateLayout();
}

void KLTripPayChooseView::chooseAction(const std::shared_ptr<UIButton>& sender) {
    if (!sender || !sender->isEnabled()) return;
    if (checkedRow_) checkedRow_->setIsCheck(false);
    auto row = std::dynamic_pointer_cast<PayTypeView>(viewWithTag(sender->tag() + 100));
    if (!row) return;
    row->setIsCheck(true);
    checkedRow_ = row;
    payType_ = row->paytypeName;
}

void KLTripPayChooseView::unfold() {
    needCheckOtherPay_ = false;
    auto me = self<KLTripPayChooseView>();
    // The frames have to change inside the block to be animated. The captured pointer keeps the
    // view alive for it.
    UIView::animateWithDuration(0.3, [me] { me->updateLayout(); });
}

// With rows of 65, 45 and 45 points, unfolded: tops 0, 65 and 110, button at 185, note at 233,
// hiddenHeight 155. Folded: every top 0, bar at 65, button at 140, hiddenHeight 110. The 30-point
// gap above the button is not part of hiddenHeight.
void KLTripPayChooseView::updateLayout() {
    const CGFloat width = bounds().size.width;
    CGFloat below = 0;  // the bottom of the rows that show
    CGFloat rowsHeight = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& way = rows_[i]->paymentEntity;
        const CGFloat height = way && !way->desc.empty() ? 65 : 45;
        const CGFloat top = i == 0 || needCheckOtherPay_ ? 0 : below;
        rows_[i]->setFrame(CGRectMake(0, top, width, height));
        rows_[i]->layoutIfNeeded();
        if (i == 0 || !needCheckOtherPay_) below = top + height;
        if (i == 0 || !needCheckOtherPay_) rowsHeight += height;
    }
    const CGFloat barHeight = needCheckOtherPay_ ? kFoldBarHeight : 0;
    const CGFloat firstBottom = rows_.empty() ? 0 : rows_.front()->frame().size.height;
    checkOtherPayView_->setFrame(CGRectMake(0, firstBottom, width, barHeight));
    checkOtherPayView_->setHidden(!needCheckOtherPay_);
    const CGFloat buttonTop = (needCheckOtherPay_ ? firstBottom + barHeight : below) + 30;
    payBtn_->setFrame(CGRectMake(15, buttonTop, width - 30, kPayButtonHeight));
    noteLabel_->setFrame(CGRectMake(10, buttonTop + kPayButtonHeight + 8, width - 20, 20));
    hiddenHeight_ = (needCheckOtherPay_ ? firstBottom : rowsHeight) + barHeight;
}

// 0 until the initialiser has made the note.
CGFloat KLTripPayChooseView::contentBottom() const { return noteLabel_ ? CGRectGetMaxY(noteLabel_->frame()) : 0; }
