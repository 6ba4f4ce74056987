/*
 * Provides two ways to show a picture with a message in an otherwise empty view. KLWaterMarkView
 * owns its subviews; its setters fill them and call relayout, and updateConstraints then places
 * everything from the current image and texts. WaterMarkObject instead adds parts to a view it is
 * given and finds them again by tag. The picture has to be there first, since the spinner, reload
 * button and prompt are placed from its frame.
 */
#include "ui/KLWaterMarkView.h"

#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

namespace {

UIColorRef waterMarkAccent() { return UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1); }

}  // namespace

// Makes the four subviews that the setters and updateConstraints use without a null check, so it
// has to run before them.
void KLWaterMarkView::init() {
    UIView::init();
    imageView_ = alloc<UIImageView>();
    imageView_->init();
    imageDescriptionBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    linkBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    linkBtn_->setTitleColor(waterMarkAccent(), UIControlStateNormal);
    linkBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    label_ = alloc<UILabel>();
    label_->init();
    label_->setTextColor(UIColor::lightGrayColor());
    label_->setFont(UIFont::systemFontOfSize(15));
    // Zero means no limit on lines, so a long text wraps within the 260 points set in
    // updateConstraints.
    label_->setNumberOfLines(0);
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setBackgroundColor(UIColor::clearColor());
    addSubview(imageView_);
    addSubview(imageDescriptionBtn_);
    addSubview(linkBtn_);
    addSubview(label_);
}

// The flag alone would wait for the next layout pass, and the second call does nothing unless the
// flag is set; together they update the constraints now.
void KLWaterMarkView::relayout() {
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
}

void KLWaterMarkView::setImageName(const std::string& name) {
    imageName_ = name;
    imageView_->setImage(UIImage::imageNamed(name));
    relayout();
}

void KLWaterMarkView::setImageDescription(const std::string& text) {
    imageDescription_ = text;
    label_->setText(text);
    relayout();
}

void KLWaterMarkView::setLinkBtnContent(const std::string& title) {
    linkBtnContent_ = title;
    linkBtn_->setTitle(title, UIControlStateNormal);
    relayout();
}

// Puts the text on the description button, not in label_, and colours the link only where it is
// found in the text. An absent or empty link leaves the whole text grey.
void KLWaterMarkView::setImageDescriptionAndLinkString(const std::string& text, const std::optional<std::string>& link) {
    auto description = NSMutableAttributedString::attributedStringWithString(
        text, {{NSFontAttributeName, UIFont::systemFontOfSize(15)},
               {NSForegroundColorAttributeName, UIColor::colorWithWhite(0.4, 1)}});
    if (link && !link->empty()) {
        const NSRange found = NSString::rangeOfString(text, *link);
        if (found.location != NSNotFound) {
            description->addAttribute(NSForegroundColorAttributeName, Value(waterMarkAccent()), found);
            // Removes the button of an earlier call so that they do not pile up.
            if (descriptionSmallLinkBtn_) descriptionSmallLinkBtn_->removeFromSuperview();
            descriptionSmallLinkBtn_ = UIButton::buttonWithType(UIButtonTypeSystem);
            // The place is reckoned at 16 points for each unit of the range, not measured: a link
            // at location 6 with length 4 gets x = 96 and a width of 64.
            descriptionSmallLinkBtn_->setFrame(CGRectMake(16.0 * static_cast<CGFloat>(found.location), 6,
                                                          16.0 * static_cast<CGFloat>(found.length), 20));
            imageDescriptionBtn_->addSubview(descriptionSmallLinkBtn_);
        }
    }
    imageDescriptionBtn_->setAttributedTitle(description, UIControlStateNormal);
    relayout();
}

void KLWaterMarkView::updateConstraints() {
    UIView::updateConstraints();
    auto me = self<UIView>();
    const UIImageRef image = imageView_->image();
    // Without an image the picture shrinks to nothing, but the texts still hang from its position.
    const CGSize size = image ? image->size() : CGSizeZero;
    // remake replaces the constraints of the previous pass; adding new ones each time would leave
    // old sizes in conflict with the new.
    cb::remake(imageView_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        // In a view 500 high the centre is at 250, so the picture ends at 220 and the text starts
        // at 233.
        m.bottom().equalTo(cb::attr(me).centerY()).offset(-30);
        m.width().equalTo(size.width);
        m.height().equalTo(size.height);
    });
    cb::remake(label_, [&](cb::Maker& m) {
        m.centerX().equalTo(imageView_);
        m.top().equalTo(cb::attr(imageView_).bottom()).offset(13);
        m.width().equalTo(260);
    });
    // Takes the same place as label_, 13 points under the picture, so the two are meant as
    // alternatives.
    cb::remake(imageDescriptionBtn_, [&](cb::Maker& m) {
        m.centerX().equalTo(imageView_);
        m.top().equalTo(cb::attr(imageView_).bottom()).offset(13);
        m.width().equalTo(320);
    });
    // The link button goes under whichever text is in use: the label if it has any, otherwise the
    // description button.
    const UIViewRef above = label_->text().empty() ? UIViewRef(imageDescriptionBtn_) : UIViewRef(label_);
    cb::remake(linkBtn_, [&](cb::Maker& m) {
        m.centerX().equalTo(imageView_);
        m.top().equalTo(cb::attr(above).bottom()).offset(13);
    });
}

// ---- WaterMarkObject ------------------------------------------------------------------------

void WaterMarkObject::setWaterMarkWithOriginActivityIndicator(const UIViewRef& view, CGPoint origin,
                                                              bool activityIndicator) {
    if (!view) return;
    // A picture already there stays where it is, and the origin of a later call is ignored; the
    // spinner can still be started below.
    if (!view->viewWithTag(kPictureTag)) {
        auto picture = alloc<UIImageView>();
        picture->initWithImage(UIImage::imageNamed("default_waterMark"));
        // initWithImage has sized the view to its image, so only the origin changes.
        picture->setFrame(CGRectMake(origin.x, origin.y, picture->frame().size.width, picture->frame().size.height));
        picture->setTag(kPictureTag);
        view->addSubview(picture);
    }
    if (activityIndicator) startActivityIndicatorView(view);
}

void WaterMarkObject::startActivityIndicatorView(const UIViewRef& view) {
    if (!view) return;
    auto picture = view->viewWithTag(kPictureTag);
    if (!picture) return;
    // The cast also rejects a view of another class with this tag; a new spinner is then made.
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view->viewWithTag(kSpinnerTag));
    if (!spinner) {
        spinner = alloc<UIActivityIndicatorView>();
        spinner->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
        spinner->setTag(kSpinnerTag);
        const CGRect p = picture->frame();
        const CGSize s = spinner->frame().size;
        // Sits 10 points left of the picture and level with its middle. A picture at (100, 200)
        // and 60 high puts a 20-point spinner at (70, 220).
        spinner->setFrame(CGRectMake(p.origin.x - 10 - s.width, CGRectGetMidY(p) - s.height / 2, s.width, s.height));
        view->addSubview(spinner);
    }
    spinner->startAnimating();
}

void WaterMarkObject::stopActivityIndicatorView(const UIViewRef& view) {
    if (!view) return;
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view->viewWithTag(kSpinnerTag));
    // A spinner that is not turning is left in the view, where the next start finds and reuses it.
    if (!spinner || !spinner->isAnimating()) return;
    spinner->stopAnimating();
    spinner->removeFromSuperview();
}

void WaterMarkObject::removeWaterMark(const UIViewRef& view) {
    if (!view) return;
    for (long tag : {kPictureTag, kSpinnerTag, kPromptTag}) {
        // Parts that were not added are skipped, so this works whichever of them are present.
        if (auto part = view->viewWithTag(tag)) part->removeFromSuperview();
    }
}

void WaterMarkObject::setReflashButtonWithTargetAction(const UIViewRef& view, const std::shared_ptr<NSObject>& target,
                                                       const SEL& action) {
    if (!view) return;
    auto picture = view->viewWithTag(kPictureTag);
    // Needs the picture for its position, and keeps an existing button with its first target and
    // action.
    if (!picture || view->viewWithTag(kReloadButtonTag)) return;
    const CGRect p = picture->frame();
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    // Covers the picture with 30 points to spare at each side and 20 above and below: 100 by 60 at
    // (100, 200) becomes 160 by 100 at (70, 180).
    button->setFrame(CGRectMake(p.origin.x - 30, p.origin.y - 20, p.size.width + 60, p.size.height + 40));
    // Without a target or an action the button still appears, but a tap calls nothing.
    if (target && action) button->addTarget(target, action, UIControlEventTouchUpInside);
    button->setTitle("点击图片 加载数据", UIControlStateNormal);
    button->setTitleColor(UIColor::lightGrayColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(13));
    // Pushes the title, which asks the user to tap the picture to load data, into the lowest 20
    // points. With a height of 100 the top inset is 80, which puts the title just under the
    // picture.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(button->frame().size.height - 20, 0, 0, 0));
    button->setTag(kReloadButtonTag);
    view->addSubview(button);
}

void WaterMarkObject::setPromptMessageLabelWithMessage(const UIViewRef& view, const std::string& message) {
    if (!view) return;
    auto picture = view->viewWithTag(kPictureTag);
    // A prompt already shown keeps its text; to change the message, call removePromptMessageLabel
    // first.
    if (!picture || view->viewWithTag(kPromptTag)) return;
    auto label = alloc<UILabel>();
    // Spans the whole view rather than the picture, so the centred message is in the middle of the
    // view wherever the picture is.
    label->initWithFrame(CGRectMake(0, CGRectGetMaxY(picture->frame()), view->bounds().size.width, 21));
    label->setTextColor(UIColor::lightGrayColor());
    label->setFont(UIFont::boldSystemFontOfSize(13));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(message);
    label->setTag(kPromptTag);
    view->addSubview(label);
}

void WaterMarkObject::removePromptMessageLabel(const UIViewRef& view) {
    if (!view) return;
    if (auto label = view->viewWithTag(kPromptTag)) label->removeFromSuperview();
}
