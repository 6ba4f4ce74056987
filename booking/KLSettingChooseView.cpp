/*
 * Builds the bottom sheet for picking a number and carries what happens on it to the delegate. A
 * builder registered during static initialization lays out the title bar and tip;
 * initWithNumberChooseMetaDataStyle loads that sheet, stores style and metadata, and adds the
 * number strip. The metadata is the shared state: the strip shows it, tipForStyle derives the tip
 * from it, and sureclicked reads the chosen number out of it. The strip's drag callbacks switch
 * the buttons off and on, and the end of scrolling refreshes the tip.
 */
#include "booking/KLSettingChooseView.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/KLSwitchControl.h"
#include "ui/ViewZoom.h"

KELO_CLASS(KLSettingChooseView) {}

namespace {

constexpr CGFloat kSettingSwitchWidth = 160;
constexpr CGFloat kSettingSwitchHeight = 30;

// Makes a title bar button with its own normal colour; the disabled colour is shared, so both
// buttons grey out alike when enableButtonHandler switches them off.
std::shared_ptr<UIButton> settingSheetButton(const std::string& title, const UIColorRef& color, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(color, UIControlStateNormal);
    button->setTitleColor(KLPalette::textPlaceholder(), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    return button;
}

// The sheet: a title bar (background, title area, title, the two buttons) and the tip label
// held 31 points above the bottom; the strip is added in code.
[[maybe_unused]] const bool kSettingChooseNibRegistered = [] {
    platform::registerNib("KLSettingChooseView", [](const id&, const ValueDictionary&) {
        // Read inside the builder, so the layout uses the screen width at the time the sheet is
        // built, not at registration.
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto sheet = alloc<KLSettingChooseView>();
        sheet->initFromNib(CGRectMake(0, 0, width, KLSettingChooseView::kSheetHeight));
        sheet->setBackgroundColor(UIColor::whiteColor());
        sheet->titleBackView = alloc<UIView>();
        sheet->titleBackView->initFromNib(CGRectMake(0, 0, width, KLSettingChooseView::kTitleHeight));
        sheet->titleBackView->setBackgroundColor(UIColor::whiteColor());
        sheet->titleBackView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        sheet->titleView = alloc<UIView>();
        // The 140 taken off is the 70 points of each button: on a 375 point screen the title area
        // runs from 70 to 305, and the confirm button from 305 to 375.
        sheet->titleView->initFromNib(CGRectMake(70, 0, width - 140, KLSettingChooseView::kTitleHeight));
        sheet->titleView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        sheet->titleLabel = alloc<UILabel>();
        sheet->titleLabel->initFromNib(sheet->titleView->bounds());
        sheet->titleLabel->setTextAlignment(NSTextAlignmentCenter);
        sheet->titleLabel->setFont(UIFont::systemFontOfSize(17));
        sheet->titleLabel->setTextColor(KLPalette::textMain());
        sheet->titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        sheet->cancelBtn = settingSheetButton("取消", KLPalette::textSecondary(), CGRectMake(0, 0, 70, KLSettingChooseView::kTitleHeight));
        sheet->confirmBtn = settingSheetButton("确定", KLPalette::accent(), CGRectMake(width - 70, 0, 70, KLSettingChooseView::kTitleHeight));
        // A flexible left margin keeps this button against the right edge when the title bar
        // changes width.
        sheet->confirmBtn->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        sheet->cancelBtn->addTarget(sheet, SEL("cancelclicked:", &KLSettingChooseView::cancelclicked), UIControlEventTouchUpInside);
        sheet->confirmBtn->addTarget(sheet, SEL("sureclicked:", &KLSettingChooseView::sureclicked), UIControlEventTouchUpInside);
        sheet->titleView->addSubview(sheet->titleLabel);
        sheet->titleBackView->addSubview(sheet->titleView);
        sheet->titleBackView->addSubview(sheet->cancelBtn);
        sheet->titleBackView->addSubview(sheet->confirmBtn);
        sheet->addSubview(sheet->titleBackView);

        sheet->explanatinoLabel = alloc<UILabel>();
        sheet->explanatinoLabel->initFromNib(CGRectZero);
        // The label is placed by the constraints below; with its autoresizing mask translated as
        // well, the zero frame would add constraints that conflict with them.
        sheet->explanatinoLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        sheet->explanatinoLabel->setTextAlignment(NSTextAlignmentCenter);
        sheet->explanatinoLabel->setFont(UIFont::systemFontOfSize(13));
        sheet->explanatinoLabel->setTextColor(KLPalette::textSecondary());
        sheet->addSubview(sheet->explanatinoLabel);
        // Ties one attribute of the tip label to another item, or to a plain constant when the
        // item is null, and activates it at once.
        auto pin = [&](NSLayoutAttribute attribute, const id& to, NSLayoutAttribute toAttribute, CGFloat constant) {
            auto c = NSLayoutConstraint::constraintWithItem(sheet->explanatinoLabel, attribute, NSLayoutRelationEqual, to,
                                                            toAttribute, 1, constant);
            c->setActive(true);
            return c;
        };
        pin(NSLayoutAttributeLeft, sheet, NSLayoutAttributeLeft, 10);
        pin(NSLayoutAttributeRight, sheet, NSLayoutAttributeRight, -10);
        pin(NSLayoutAttributeHeight, nullptr, NSLayoutAttributeNotAnAttribute, 20);
        // The sheet is the first item here, so a positive constant lifts the label: in a sheet 195
        // high, 31 puts its bottom at 164 and, being 20 high, its top at 144. The constraint is
        // kept in an outlet because emphasizeExplanation animates its constant.
        sheet->explationLabelBottomConstraint = NSLayoutConstraint::constraintWithItem(
            sheet, NSLayoutAttributeBottom, NSLayoutRelationEqual, sheet->explanatinoLabel, NSLayoutAttributeBottom, 1,
            KLSettingChooseView::kTipRestingBottom);
        sheet->explationLabelBottomConstraint->setActive(true);
        return std::vector<id>{sheet};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLSettingChooseView> KLSettingChooseView::initWithNumberChooseMetaDataStyle(const KLNumberChooseMetaDataRef& metaData,
                                                                                            long style) {
    auto sheet = loadLastNibObject<KLSettingChooseView>("KLSettingChooseView");
    if (!sheet) return nullptr;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    sheet->setFrame(CGRectMake(0, 0, width, kSheetHeight));
    // Style and metadata must be stored before tipForStyle is called below, since it reads both.
    sheet->style_ = style;
    sheet->metaData_ = metaData;
    // A half-point line on the lower edge of the title bar, from 44.5 to 45.
    ApplicationUtils::addLineWithFram(CGRectMake(0, kTitleHeight - 0.5, width, 0.5), sheet->titleBackView);
    sheet->chooseView_ = alloc<KLNumberChooseView>();
    // The title bar ends at 45, so the strip covers 70 to 130 and leaves 14 points above the
    // resting tip.
    sheet->chooseView_->initWithFrame(CGRectMake(10, CGRectGetMaxY(sheet->titleBackView->frame()) + 25, width - 20, 60));
    sheet->chooseView_->setDelegate(sheet);
    sheet->chooseView_->setMetaData(metaData);
    sheet->addSubview(sheet->chooseView_);
    if (style == StyleThanksFee) sheet->titleLabel->setText("感谢费");
    else if (style == StylePersonCount) sheet->titleLabel->setText("选择人数");
    // The first tip is set directly, without the slide used after scrolling.
    if (style == StyleThanksFee || style == StylePersonCount) sheet->explanatinoLabel->setText(sheet->tipForStyle());
    sheet->currentNum_ = metaData ? metaData->currentNum() : 0;
    return sheet;
}

// Picks the tip by style and then by the metadata's real class. Null metadata, a class that does
// not fit the style, or a style without a tip gives an empty string.
std::string KLSettingChooseView::tipForStyle() const {
    if (style_ == StylePersonCount) {
        if (auto people = std::dynamic_pointer_cast<KLNumberChoosePeopleMetaData>(metaData_)) return people->peopleTip();
    } else if (style_ == StyleThanksFee) {
        if (auto price = std::dynamic_pointer_cast<KLNumberChoosePriceMetaData>(metaData_)) return price->priceTip();
    }
    return {};
}

void KLSettingChooseView::setIsSupportTransport(bool on) {
    isSupportTransport_ = on;
    if (!on) {
        // The switch is only taken out of the title area; segment_ still holds it, so turning
        // support on again reuses it.
        if (segment_) segment_->removeFromSuperview();
        return;
    }
    // Created once, so the target is added once and a change is not reported twice.
    if (!segment_) {
        segment_ = alloc<KLSwitchControl>();
        segment_->initWithItems({"选择人数", "物急送"});
        segment_->addTarget(self(), SEL("segmentChanged:", &KLSettingChooseView::segmentChanged), UIControlEventValueChanged);
    }
    const CGRect area = titleView->bounds();
    // Centres the switch: a title area of 235 by 45 puts its origin at 37.5, 7.5. The two flexible
    // margins keep it centred when the area's width changes.
    segment_->setFrame(CGRectMake((area.size.width - kSettingSwitchWidth) / 2, (area.size.height - kSettingSwitchHeight) / 2,
                                  kSettingSwitchWidth, kSettingSwitchHeight));
    segment_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    titleView->addSubview(segment_);
    // The switch sits over the title label, so the text is emptied to keep it from showing behind.
    titleLabel->setText("");
}

void KLSettingChooseView::segmentChanged() {
    // Item 0 is the sheet's own page and needs no action. This check also stops the reset at the
    // end from reporting again, should it raise a change event.
    if (!segment_ || segment_->selectedIndex() != 1) return;
    ViewZoom::dismissActionSheet();
    // The transport style goes out as an argument only; style_ keeps the sheet's own style, so a
    // later confirmation still reports that one.
    if (auto d = delegate()) d->chooseViewDidSelectWithStyle(self<KLSettingChooseView>(), StyleTransport);
    segment_->setSelectedIndex(0);
}

void KLSettingChooseView::sureclicked() {
    // Copied before the delegate is told, so that currentNum() already gives the confirmed number
    // inside the callback. Unlike cancelclicked, this method does not dismiss the sheet.
    if (metaData_) currentNum_ = metaData_->currentNum();
    if (auto d = delegate()) d->chooseViewDidSelectWithStyle(self<KLSettingChooseView>(), style_);
}

void KLSettingChooseView::cancelclicked() {
    ViewZoom::dismissActionSheet();
    if (auto d = delegate()) d->chooseViewDidCancel(self<KLSettingChooseView>());
}

void KLSettingChooseView::enableButtonHandler(bool enabled) {
    cancelBtn->setEnabled(enabled);
    confirmBtn->setEnabled(enabled);
}

// While the strip moves the number is not settled, so neither button may act on it;
// numberChooseViewDidEndScrolling enables them again.
void KLSettingChooseView::numberChooseViewWillBeginDragging() { enableButtonHandler(false); }

void KLSettingChooseView::numberChooseViewDidEndScrolling(const std::shared_ptr<KLNumberChooseView>&) {
    enableButtonHandler(true);
    if (style_ != StyleThanksFee && style_ != StylePersonCount) return;
    const std::string tip = tipForStyle();
    // Must come before setText: the method compares the new tip with the label's present text, and
    // would find them equal and skip the animation if the text were set first.
    emphasizeExplanation(tip);
    explanatinoLabel->setText(tip);
}

// Animates the label only; the caller sets the text afterwards. An unchanged tip returns early and
// stays still.
void KLSettingChooseView::emphasizeExplanation(const std::string& tip) {
    if (explanatinoLabel->text() == tip) return;
    explanatinoLabel->setAlpha(0);
    explationLabelBottomConstraint->setConstant(kTipStartBottom);
    // Applies the start position before the constant changes again. Without this pass the label
    // would never be laid out at 10, and there would be no 21 point rise to 31 to animate.
    layoutIfNeeded();
    explationLabelBottomConstraint->setConstant(kTipRestingBottom);
    // The animation block holds the sheet weakly, so a running animation does not keep it alive.
    auto me = weakSelf<KLSettingChooseView>();
    UIView::animateWithDuration(0.4, 0, 0.4, 6, 0, [me] {
        auto sheet = me.lock();
        if (!sheet) return;
        sheet->layoutIfNeeded();
        sheet->explanatinoLabel->setAlpha(1);
    }, nullptr);
}

// Swaps the metadata under the same style and sets the tip without animation. It needs a sheet
// from initWithNumberChooseMetaDataStyle, which creates chooseView_.
void KLSettingChooseView::updateViewWithChooseMetaData(const KLNumberChooseMetaDataRef& metaData) {
    metaData_ = metaData;
    chooseView_->updateViewWithMetaData(metaData);
    if (style_ == StyleThanksFee || style_ == StylePersonCount) explanatinoLabel->setText(tipForStyle());
}
