/*
 * Builds the own-text row of the complaint form and opens or closes its text area. The views are
 * laid out once, with the area below the closed height, where clipping hides it until the row
 * grows. The selected state of the tick icon is the one record of whether the row is ticked, and a
 * tap flips it, shows or hides the parts and animates the height. Placeholder and count get their
 * first text here; following what is typed is left to the owner.
 */
#include "ratings/InputView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextView.h"
#include "ui/KLPalette.h"

KELO_CLASS(InputView) {}

void InputView::initWithWidth(CGFloat width) {
    initWithFrame(CGRectMake(0, 0, width, kClosedHeight));
    // The text area starts at y = 50, just below the closed row; without clipping it would draw
    // over whatever follows the row while it shrinks.
    setClipsToBounds(true);
    setBackgroundColor(UIColor::whiteColor());

    titleLabel = alloc<UILabel>();
    titleLabel->initWithFrame(CGRectMake(15, 15, width - 70, 20));
    titleLabel->setFont(UIFont::systemFontOfSize(14));
    titleLabel->setTextColor(KLPalette::rgb(61, 61, 61));
    titleLabel->setText("其他原因");
    addSubview(titleLabel);

    inputBackView = alloc<UIView>();
    inputBackView->initWithFrame(CGRectMake(0, kClosedHeight, width, kOpenHeight - kClosedHeight));
    inputBackView->setBackgroundColor(UIColor::whiteColor());
    inputBackView->setHidden(true);
    addSubview(inputBackView);
    lines = alloc<UIView>();
    lines->initWithFrame(CGRectMake(10, 0, width - 20, 0.5));
    lines->setBackgroundColor(KLPalette::separator());
    lines->setHidden(true);
    inputBackView->addSubview(lines);
    editView = alloc<UITextView>();
    editView->initWithFrame(CGRectMake(10, 5, width - 20, 80));
    editView->setFont(UIFont::systemFontOfSize(14));
    editView->setHidden(true);
    inputBackView->addSubview(editView);
    holdText = alloc<UILabel>();
    holdText->initWithFrame(CGRectMake(15, 12, width - 30, 20));
    holdText->setFont(UIFont::systemFontOfSize(14));
    holdText->setTextColor(KLPalette::textPlaceholder());
    holdText->setText("请输入您要投诉的内容");
    // The placeholder lies over the text view, so it must let touches through to it.
    holdText->setUserInteractionEnabled(false);
    inputBackView->addSubview(holdText);
    textNum = alloc<UILabel>();
    // Right-aligned and ending at width - 50, where the next label starts, so the two read as one,
    // such as 10/500.
    textNum->initWithFrame(CGRectMake(width - 95, 88, 45, 16));
    textNum->setFont(UIFont::systemFontOfSize(12));
    textNum->setTextColor(KLPalette::accent());
    textNum->setTextAlignment(NSTextAlignmentRight);
    textNum->setText("0");
    textNum->setHidden(true);
    inputBackView->addSubview(textNum);
    textNumMax = alloc<UILabel>();
    textNumMax->initWithFrame(CGRectMake(width - 50, 88, 40, 16));
    textNumMax->setFont(UIFont::systemFontOfSize(12));
    textNumMax->setTextColor(KLPalette::textPlaceholder());
    textNumMax->setText("/500");
    textNumMax->setHidden(true);
    inputBackView->addSubview(textNumMax);

    showBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    // Covers the closed height only, so touches in the opened area reach the text view instead of
    // closing the row.
    showBtn->setFrame(CGRectMake(0, 0, width, kClosedHeight));
    showBtn->addTarget(self(), SEL("showClicked:", &InputView::showClicked), UIControlEventTouchUpInside);
    addSubview(showBtn);
    showIconBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    showIconBtn->setFrame(CGRectMake(width - 37, (kClosedHeight - 22) / 2, 22, 22));
    showIconBtn->setImage(UIImage::imageNamed("b14_checkbox"), UIControlStateNormal);
    showIconBtn->setImage(UIImage::imageNamed("b14_checkbox_check"), UIControlStateSelected);
    showIconBtn->setUserInteractionEnabled(false);  // the row's button takes the tap
    addSubview(showIconBtn);
}

// The null check makes this false before initWithWidth has built the icon.
bool InputView::isTicked() const { return showIconBtn && showIconBtn->isSelected(); }

void InputView::showClicked(const id&) {
    const bool ticked = !showIconBtn->isSelected();
    showIconBtn->setSelected(ticked);
    CGRect frame = this->frame();
    // The animation blocks hold the row weakly, so it may be released while they are pending; they
    // then do nothing.
    std::weak_ptr<InputView> weak = weakSelf<InputView>();
    if (ticked) {
        // The parts are shown before the row grows, so they come into view as the clip widens.
        for (const UIViewRef& part : {inputBackView, UIViewRef(editView), UIViewRef(textNum), UIViewRef(textNumMax), lines}) {
            part->setHidden(false);
        }
        frame.size.height = kOpenHeight;
        UIView::animateWithDuration(0.3, [weak, frame] {
            if (auto me = weak.lock()) me->setFrame(frame);
        });
        return;
    }
    // The background stays visible during the shrinking and is hidden at its end.
    for (const UIViewRef& part : {UIViewRef(editView), UIViewRef(textNum), UIViewRef(textNumMax), lines}) part->setHidden(true);
    frame.size.height = kClosedHeight;
    UIView::animateWithDuration(
        0.3,
        [weak, frame] {
            if (auto me = weak.lock()) me->setFrame(frame);
        },
        [weak](bool) {
            auto me = weak.lock();
            // A tap within the 0.3 s may have ticked the row again; hiding the background then
            // would blank an open row.
            if (me && !me->isTicked()) me->inputBackView->setHidden(true);
        });
}
