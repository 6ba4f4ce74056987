/*
 * Registers builders for three interface files by name, then implements the views that use them.
 * The confirm view loads its button with itself as owner, and that is how a touch reaches
 * confirmAction and the block set from outside. The loading state is kept on the button, not in
 * the view, so showing, stopping and asking about it go through UIButton_Loading. The two row
 * views are made whole by their builders, and later calls merely fill in their labels.
 */
#include "booking/KLConfirmBookView.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+Loading.h"

KELO_CLASS(KLConfirmBookView) {}
KELO_CLASS(KLMultiRideOpenView) {}
KELO_CLASS(KLRoundTripInfoView) {}

namespace {

// The value itself is of no interest: its initialiser runs at static initialisation and puts the
// three builders in place.
[[maybe_unused]] const bool kConfirmBookNibsRegistered = [] {
    // The orange button "确认预约".
    platform::registerNib("KLConfirmBookView", [](const id& owner, const ValueDictionary&) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectMake(0, 0, 341, 40));
        button->setTitle("确认预约", UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        button->setBackgroundColor(KLPalette::accent());
        // The target is the owner given to loadNibNamed, so the button works for a
        // KLConfirmBookView; loaded with another owner it has no action.
        if (auto view = std::dynamic_pointer_cast<KLConfirmBookView>(owner)) {
            button->addTarget(view, SEL("confirmAction:", &KLConfirmBookView::confirmAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{button};
    });
    // A grey text on the left, the switch on the right.
    platform::registerNib("KLMultiRideOpenView", [](const id&, const ValueDictionary&) {
        auto view = alloc<KLMultiRideOpenView>();
        view->initFromNib(CGRectMake(0, 0, 375, 44));
        view->setBackgroundColor(UIColor::whiteColor());
        view->descLabel = alloc<UILabel>();
        view->descLabel->initFromNib(CGRectMake(15, 0, 280, 44));
        view->descLabel->setFont(UIFont::systemFontOfSize(14));
        view->openSwitch = alloc<UISwitch>();
        // 375 - 15 - 51 = 309 puts the switch 15 from the right edge, clear of the label that ends
        // at 295. The flexible left margin keeps those 15 when the row is made wider.
        view->openSwitch->initFromNib(CGRectMake(375 - 15 - 51, 6, 51, 31));
        view->openSwitch->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        view->addSubview(view->descLabel);
        view->addSubview(view->openSwitch);
        return std::vector<id>{view};
    });
    // Two lines: the going date over the return date.
    platform::registerNib("KLRoundTripInfoView", [](const id&, const ValueDictionary&) {
        auto view = alloc<KLRoundTripInfoView>();
        view->initFromNib(CGRectMake(0, 0, 375, 60));
        view->setBackgroundColor(UIColor::whiteColor());
        view->goDateLabel = alloc<UILabel>();
        view->goDateLabel->initFromNib(CGRectMake(15, 5, 345, 25));
        view->returnDateLabel = alloc<UILabel>();
        view->returnDateLabel->initFromNib(CGRectMake(15, 30, 345, 25));
        for (const auto& label : {view->goDateLabel, view->returnDateLabel}) {
            label->setFont(UIFont::systemFontOfSize(14));
            label->setTextColor(KLPalette::textMain());
            label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            view->addSubview(label);
        }
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

void KLConfirmBookView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLConfirmBookView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

// Both initialisers end here, so the button is set up however the view is made. Without a button
// from the interface file the view stays empty and the loading methods do nothing.
void KLConfirmBookView::commonInit() {
    auto objects = loadNibNamed(nullptr, "KLConfirmBookView", self());
    if (!objects.empty()) confirmButton = std::dynamic_pointer_cast<UIButton>(objects.back());
    if (!confirmButton) return;
    addSubview(confirmButton);
    // The button's 341 by 40 frame gives way to the edges of whatever frame the view is given.
    cb::make(confirmButton, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    confirmButton->layer()->setCornerRadius(4);
    confirmButton->setClipsToBounds(true);
}

void KLConfirmBookView::confirmAction() {
    if (blockConfirmTouched_) blockConfirmTouched_();
}

void KLConfirmBookView::startLoading() {
    if (confirmButton) UIButton_Loading::showLoading(confirmButton, std::string(kLoadingText));
}

void KLConfirmBookView::stopLoading() {
    if (confirmButton) UIButton_Loading::stopLoading(confirmButton);
}

bool KLConfirmBookView::isLoading() const { return confirmButton && UIButton_Loading::loadingView(confirmButton) != nullptr; }

std::shared_ptr<KLMultiRideOpenView> KLMultiRideOpenView::loadFromNib() {
    return loadLastNibObject<KLMultiRideOpenView>("KLMultiRideOpenView");
}

// The two ranges meet at the lead's length, counted by NSString and not in bytes, since attribute
// ranges are in NSString units. For "12" the whole is 10 long and the lead 7, so the grey covers 0
// to 6 and the accent colour the 3 from 7 on.
void KLMultiRideOpenView::setMultiSavePriceInfo(const std::string& amount) {
    const std::string lead = "拼车成功后可返";
    const std::string whole = lead + amount + "元";
    auto text = NSMutableAttributedString::attributedStringWithString(whole);
    const NSUInteger leadLength = NSString::length(lead);
    text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.4, 1)), NSMakeRange(0, leadLength));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()),
                       NSMakeRange(leadLength, NSString::length(whole) - leadLength));
    if (descLabel) descLabel->setAttributedText(text);
}

// Takes the first object of the named file, and gives nullptr when the file yields none or the
// object is of another class.
std::shared_ptr<KLRoundTripInfoView> KLRoundTripInfoView::initViewWithNibNamed(const std::string& name) {
    auto objects = loadNibNamed(nullptr, name, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLRoundTripInfoView>(objects.front());
}

void KLRoundTripInfoView::setGoDateReturnDate(const std::string& go, const std::string& back) {
    if (goDateLabel) goDateLabel->setText(ApplicationUtils::staticDateFormatWithTimeString(go));
    if (returnDateLabel) returnDateLabel->setText(ApplicationUtils::staticDateFormatWithTimeString(back));
}
