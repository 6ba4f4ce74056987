/*
 * Draws one tag, sizes it to its text and handles its tap, long press and delete badge. setModel()
 * copies the model's state into the view through the setters, and the mode and style setters write
 * back to the model, so the state survives when a cell is reused for another tag. Taps and
 * deletions go to the delegate. A long press either tells the delegate, which can keep a single
 * tag in editing, or posts a notification that puts every listening tag into deleting mode.
 */
#include "ratings/tags/KLImpressionTagView.h"

#include <cstdio>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLImpressionTagView) {}
KELO_CLASS(KLImpressionTagCell) {}

namespace {

constexpr UIEdgeInsets kImpressionTagInsets = UIEdgeInsetsMake(7, 12.5, 7, 12.5);
// Used both when measuring and in layoutSubviews(), so a tag without text fills exactly the space
// reserved for it.
constexpr CGSize kImpressionEmptyTagSize = {50, 30};

// The text "polite" with a count of 12 gives "polite 12"; a null model gives an empty string.
std::string impressionTagText(const KLImpressionTagModelRef& model) {
    if (!model) return std::string();
    return model->tagContent() + " " + std::to_string(model->tagAgreedTimes());
}

// The visible label and the measuring label both come from here, so a change of font or insets
// reaches both and sizes stay in step.
std::shared_ptr<KLLabel> impressionTagLabel() {
    auto label = alloc<KLLabel>();
    label->initWithFrame(CGRectMake(0, 0, 0, KLImpressionTagView::kLabelHeight));
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(KLImpressionTagView::kFontSize));
    label->setEdgeInsets(kImpressionTagInsets);
    return label;
}

}  // namespace

KLImpressionTagView::~KLImpressionTagView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLImpressionTagView::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    build();
}

void KLImpressionTagView::build() {
    setBackgroundColor(UIColor::clearColor());
    label_ = impressionTagLabel();
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    applyLook();
}

CGSize KLImpressionTagView::tagSizeWithModelHideAgreedTimes(const KLImpressionTagModelRef& model, bool) {
    if (!model || model->tagContent().empty()) return kImpressionEmptyTagSize;
    // A throwaway label does the measuring, so a size can be had before any tag view exists, as
    // the collection layout needs.
    auto scratch = impressionTagLabel();
    scratch->setText(impressionTagText(model));
    scratch->sizeToFit();
    return scratch->bounds().size;
}

void KLImpressionTagView::setModel(const KLImpressionTagModelRef& model) {
    // Must be stored before the setters below run: they write to model_, and on a reused view
    // would otherwise put the new tag's mode and style into the previous tag's model.
    model_ = model;
    label_->setText(impressionTagText(model));
    // This only ever turns the flag on: a count of 1 forces it, while a count of 2 leaves the
    // caller's choice.
    if (model && model->tagAgreedTimes() <= 1) setHideAgreedTimes(true);
    if (model) {
        // A model still in deleting mode gets its badge back when its cell is configured again,
        // and one reset to 0 loses it.
        setControlMode(model->controlMode());
        setAlreadyAgreed(model->alreadyAgreed());
        switchToControlStyleAnimated(model->controlStyle(), false);
        setAgreeEnabled(model->agreeEnabled());
        setLongPressDeleteEnabled(model->longPressDeleteEnabled());
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void KLImpressionTagView::setHideAgreedTimes(bool hide) {
    hideAgreedTimes_ = hide;
    applyLook();
}

// Every tag is drawn alike, approved or not: an orange outlined pill.
void KLImpressionTagView::applyLook() {
    const auto orange = KLPalette::rgb(255, 139, 15);
    label_->setBackgroundColor(UIColor::clearColor());
    label_->layer()->setBorderWidth(0.5);
    label_->layer()->setBorderColor(orange->CGColor());
    // Half the height gives round ends, 15 for a label 30 high. The radius follows the bounds at
    // this moment, so the look is applied again after each layout.
    label_->layer()->setCornerRadius(label_->bounds().size.height / 2);
    label_->setTextColor(orange);
    label_->setClipsToBounds(true);
}

void KLImpressionTagView::setAlreadyAgreed(bool on) { alreadyAgreed_ = on; }

void KLImpressionTagView::switchToControlStyleAnimated(long style, bool) {
    controlStyle_ = style;
    if (model_) model_->setControlStyle(style);
}

void KLImpressionTagView::setAgreeEnabled(bool on) {
    agreeEnabled_ = on;
    // Removing first keeps repeated configuration from stacking handlers, and leaves none when the
    // tag may not be approved.
    removeTarget(this, SEL(), UIControlEventTouchUpInside);
    if (on) addTarget(self(), SEL("tagTapped", &KLImpressionTagView::tagTapped), UIControlEventTouchUpInside);
}

void KLImpressionTagView::setLongPressDeleteEnabled(bool on) {
    longPressDeleteEnabled_ = on;
    auto center = NSNotificationCenter::defaultCenter();
    // Dropping the old registration first means one notification reaches the view once, however
    // often it is configured.
    center->removeObserver(this);
    if (on) {
        // The recognizer is created once and kept, so switching off and on again attaches the same
        // one.
        if (!longPress_) {
            longPress_ = alloc<UILongPressGestureRecognizer>();
            longPress_->initWithTarget(self(), SEL("longPressed", &KLImpressionTagView::longPressed));
        }
        addGestureRecognizer(longPress_);
        center->addObserver(self(), SEL("otherTagEditing", &KLImpressionTagView::otherTagEditing),
                            kImpressionTagEditingNotification, nullptr);
    } else if (longPress_) {
        removeGestureRecognizer(longPress_);
    }
}

void KLImpressionTagView::setControlMode(long mode) {
    controlMode_ = mode;
    if (model_) model_->setControlMode(mode);
    if (mode == 1) {
        enterDeletingMode();
    } else {
        leaveDeletingMode();
    }
}

// Can be repeated without effect on a tag already in this mode: the badge is created only if
// absent, and a running pulse is not restarted.
void KLImpressionTagView::enterDeletingMode() {
    controlMode_ = 1;
    if (model_) model_->setControlMode(1);
    if (!deleteButton_) {
        deleteButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        auto badge = UIImage::imageNamed("icon_tag_delete");
        deleteButton_->setImage(badge, UIControlStateNormal);
        deleteButton_->setImage(badge, UIControlStateHighlighted);
        deleteButton_->addTarget(self(), SEL("deleteTapped", &KLImpressionTagView::deleteTapped), UIControlEventTouchUpInside);
        deleteButton_->setAccessibilityLabel("删除标签");
        addSubview(deleteButton_);
    }
    // The badge is placed again on each entry because the width depends on the text. For a tag 80
    // wide it starts at x 69.5 and 4.5 above the top edge, overlapping the corner.
    const CGFloat width = tagSizeWithModelHideAgreedTimes(model_, hideAgreedTimes_).width;
    deleteButton_->setFrame(CGRectMake(width - 10.5, -4.5, kBadgeSize, kBadgeSize));
    if (!layer()->animationForKey(kImpressionTagDeletingAnimationKey)) {
        auto pulse = CABasicAnimation::animationWithKeyPath("transform.scale");
        pulse->setFromValue(Value(1.0));
        pulse->setToValue(Value(1.05));
        pulse->setAutoreverses(true);
        pulse->setRepeatCount(1);
        // Removal on completion frees the key, so the next entry into deleting mode can pulse
        // again.
        pulse->setRemovedOnCompletion(true);
        layer()->addAnimation(pulse, kImpressionTagDeletingAnimationKey);
    }
}

void KLImpressionTagView::leaveDeletingMode() {
    controlMode_ = 0;
    if (model_) model_->setControlMode(0);
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        deleteButton_ = nullptr;
    }
    if (layer()->animationForKey(kImpressionTagDeletingAnimationKey)) layer()->removeAnimationForKey(kImpressionTagDeletingAnimationKey);
}

void KLImpressionTagView::tagTapped() {
    if (auto d = delegate()) d->clickTag(model_);
}

void KLImpressionTagView::deleteTapped() {
    if (auto d = delegate()) d->clickDeleteTag(model_);
}

void KLImpressionTagView::longPressed(std::shared_ptr<UIGestureRecognizer> recognizer) {
    // A long press reports several states; acting on the first alone prevents repeated calls for
    // one press. A null recognizer counts as a start.
    if (recognizer && recognizer->state() != UIGestureRecognizerStateBegan) return;
    if (longPressType_ == 1) {
        // The delegate hears of the press before this tag changes mode, so it can first cancel the
        // tag edited earlier.
        if (auto d = delegate()) d->longPressOneTag(self<KLImpressionTagView>());
    } else {
        NSNotificationCenter::defaultCenter()->postNotificationName(kImpressionTagEditingNotification, self());
    }
    setControlMode(1);
}

// The tag joins the deleting mode rather than leaving it. The sender also receives its own
// notification, which is harmless because entering the mode twice changes nothing.
void KLImpressionTagView::otherTagEditing(std::shared_ptr<NSNotification>) { setControlMode(1); }

UIViewRef KLImpressionTagView::hitTest(CGPoint point, const UIEventRef& event) {
    auto hit = UIControl::hitTest(point, event);
    if (!hit) return nullptr;
    // In deleting mode any accepted touch goes to the badge, so tapping anywhere on the tag asks
    // for deletion and tagTapped() does not run.
    if (controlMode_ == 1 && deleteButton_) return deleteButton_;
    return self<UIView>();
}

void KLImpressionTagView::layoutSubviews() {
    UIControl::layoutSubviews();
    CGRect frame = this->frame();
    if (!model_ || model_->tagContent().empty()) {
        frame.size = kImpressionEmptyTagSize;
        setBackgroundColor(controlStyle_ == 1 ? KLPalette::rgb(97, 178, 235) : KLPalette::rgb(102, 102, 102));
    } else {
        label_->sizeToFit();
        frame.size = label_->bounds().size;
    }
    // The label takes its final size before applyLook() computes the corner radius from it.
    label_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    applyLook();
    // Setting the frame only when the size differs keeps layout from triggering itself again; the
    // origin is left as it was.
    if (this->frame().size != frame.size) setFrame(frame);
}

void KLImpressionTagCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    // The tag view lives as long as its cell, and reuse only swaps the model inside it.
    tagView_ = alloc<KLImpressionTagView>();
    tagView_->initWithFrame(contentView()->bounds());
    contentView()->addSubview(tagView_);
}

void KLImpressionTagCell::configCellWithTagModel(const KLImpressionTagModelRef& model) {
    tagModel_ = model;
    tagView_->setModel(model);
}
