/*
 * Builds and drives the two address lines of a booking form, one for the start and one for the
 * end. Registered builders assemble a line's content and hand its parts to the view passed as
 * owner; commonInit loads that content, pins it and rounds what must be round. Both views store a
 * location first, then update the text, then run their changed block. A tap differs: the start
 * line leaves it to its owner's block, while the end line opens the link of its scene.
 */
#include "booking/KLStartAddressView.h"

#include "booking/KLEndAddressView.h"
#include "core/model/SceneEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLServerLinks.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLStartAddressView) {}
KELO_CLASS(KLEndAddressView) {}

namespace {

// Both the caption's size and its corner radius come from this value, so the caption stays a
// circle if it changes.
constexpr CGFloat kCaptionSide = 16;

// The round caption in front of a line ("起", "终").
std::shared_ptr<UILabel> addressCaption(const char* text, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectZero);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(10));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(colour);
    return label;
}

UITextFieldRef addressLine(const char* placeholder, const UIColorRef& placeholderColour) {
    auto field = alloc<UITextField>();
    field->initFromNib(CGRectZero);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setTextColor(KLPalette::rgb(61, 61, 61));
    // The field only displays text. With interaction off it cannot be edited, and the button laid
    // over the line takes the taps.
    field->setUserInteractionEnabled(false);
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(placeholderColour);
    return field;
}

// A white line of 45 points: the caption 15 in, the field after it, a button over the whole.
UIViewRef addressContent(const std::shared_ptr<UILabel>& caption, const UITextFieldRef& field,
                         const std::shared_ptr<UIButton>& button, CGFloat fieldRightInset) {
    auto content = alloc<UIView>();
    // Only a starting size; loadAddressContent later pins the content to the edges of the view.
    content->initFromNib(CGRectMake(0, 0, 375, 45));
    content->setBackgroundColor(UIColor::whiteColor());
    // The button is added last and so lies on top, where it receives touches over the whole line.
    for (const UIViewRef& part : std::vector<UIViewRef>{caption, field, button}) content->addSubview(part);
    cb::make(caption, [&](cb::Maker& m) {
        m.left().equalTo(content).offset(15);
        m.centerY().equalTo(content);
        m.size().equalTo(CGSizeMake(kCaptionSide, kCaptionSide));
    });
    cb::make(field, [&](cb::Maker& m) {
        // The field starts at 41, which is 15 of margin, 16 of caption and 10 of gap. At a width
        // of 375 a right inset of 15 leaves it 319 points, and one of 75 leaves it 259.
        m.left().equalTo(cb::attr(caption).right()).offset(10);
        m.right().equalTo(content).offset(-fieldRightInset);
        m.top().bottom().equalTo(content);
    });
    cb::make(button, [&](cb::Maker& m) { m.edges().equalTo(content); });
    return content;
}

[[maybe_unused]] const bool kTourismAddressNibsRegistered = [] {
    platform::registerNib("KLStartAddressView", [](const id& owner, const ValueDictionary&) {
        // Null when the owner is of another class; the content is still built and returned, but no
        // outlets are filled and the button gets no target.
        auto view = std::dynamic_pointer_cast<KLStartAddressView>(owner);
        auto caption = addressCaption("起", KLPalette::rgb(76, 190, 104));
        auto field = addressLine(kStartAddressPlaceholder, KLPalette::rgb(255, 96, 80));
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectZero);
        auto content = addressContent(caption, field, button, 15);
        if (view) {
            // Filled while the nib is loading; loadAddressContent relies on contentView being set
            // by the time the load returns.
            view->contentView = content;
            view->addressTextField = field;
            view->startDesLabel = caption;
            button->addTarget(view, SEL("addressAction:", &KLStartAddressView::addressAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    platform::registerNib("KLEndAddressView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLEndAddressView>(owner);
        auto caption = addressCaption("终", KLPalette::rgb(255, 96, 80));
        auto field = addressLine(kEndAddressPlaceholder, KLPalette::textPlaceholder());
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectZero);
        // The 75 points hold, from the right, a margin of 15, the arrow's 7, a gap of 10 and the
        // thumbnail's 32, which leaves 11 between field and thumbnail.
        auto content = addressContent(caption, field, button, 75);
        auto thumbnail = alloc<UIImageView>();
        thumbnail->initFromNib(CGRectZero);
        // Filling the square can make the picture larger than its frame; the clipping set in
        // commonInit cuts off the excess.
        thumbnail->setContentMode(UIViewContentModeScaleAspectFill);
        auto arrow = alloc<UIImageView>();
        arrow->initFromNib(CGRectZero);
        arrow->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        // Both images go below the button, so a tap on them still reaches it.
        content->insertSubviewBelowSubview(thumbnail, button);
        content->insertSubviewBelowSubview(arrow, button);
        cb::make(arrow, [&](cb::Maker& m) {
            m.right().equalTo(content).offset(-15);
            m.centerY().equalTo(content);
            m.size().equalTo(CGSizeMake(7, 12));
        });
        cb::make(thumbnail, [&](cb::Maker& m) {
            m.right().equalTo(cb::attr(arrow).left()).offset(-10);
            m.centerY().equalTo(content);
            m.size().equalTo(CGSizeMake(32, 32));
        });
        if (view) {
            view->contentView = content;
            view->addressTextField = field;
            view->endDesLabel = caption;
            view->endAddressThumbnail = thumbnail;
            view->rightArrowImageView = arrow;
            button->addTarget(view, SEL("addressAction:", &KLEndAddressView::addressAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    return true;
}();

// Loads the named interface file into the view, pinned to its edges.
void loadAddressContent(const std::shared_ptr<UIView>& view, const char* nib, UIViewRef& content) {
    // The content parameter refers to the view's own contentView, which the builder fills during
    // this call through the owner. If it is still null afterwards, the view stays empty.
    loadNibNamed(nullptr, nib, view);
    if (!content) return;
    // Added before the constraints are made, because constraints between two views need them in
    // one hierarchy.
    view->addSubview(content);
    cb::make(content, [&](cb::Maker& m) { m.edges().equalTo(view); });
}

void roundCaption(const std::shared_ptr<UILabel>& caption) {
    if (!caption) return;
    // Half of the side of 16 gives a radius of 8, a full circle; the clipping below cuts the
    // square background to it.
    caption->layer()->setCornerRadius(kCaptionSide / 2);
    caption->setClipsToBounds(true);
}

}  // namespace

// ---- Start ------------------------------------------------------------------------------------

void KLStartAddressView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLStartAddressView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLStartAddressView::commonInit() {
    // Has to run before roundCaption, since startDesLabel is null until the content is loaded.
    loadAddressContent(self<UIView>(), "KLStartAddressView", contentView);
    roundCaption(startDesLabel);
}

void KLStartAddressView::setStartLocation(const KLLocationRef& location) {
    startLocation_ = location;
    if (location && !location->short_address().empty() && addressTextField) addressTextField->setText(location->short_address());
    // Runs last, so the block already sees the new location and text. It runs on each call, even
    // when the location is the same as before.
    if (blockLocationChanged_) blockLocationChanged_();
}

// Returns true when a start is set. Otherwise it acts like a tap and returns false at once; the
// place is chosen later, so the caller has to ask again.
bool KLStartAddressView::checkAndSetAddress() {
    if (isAddressSetted()) return true;
    addressAction();
    return false;
}

void KLStartAddressView::addressAction() {
    if (blockAddressTouched_) blockAddressTouched_();
}

void KLStartAddressView::jumpToLocateSearchfromController(const std::shared_ptr<UIViewController>& controller) {
    auto navigation = controller ? controller->navigationController() : nullptr;
    // Without a controller, or with one outside a navigation stack, there is nothing to push on
    // and the call does nothing.
    if (!navigation) return;
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    picker->setDefaultLocation(startLocation_);
    // This view is the picker's delegate, so the choice comes back through searchDidFinished.
    picker->setSearchDelegate(self<KLStartAddressView>());
    navigation->pushViewController(picker, true);
}

void KLStartAddressView::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    // Going through the setter updates the text and runs the changed block just as a start set by
    // code does.
    setStartLocation(location);
}

// ---- End ----------------------------------------------------------------------------------------

void KLEndAddressView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLEndAddressView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLEndAddressView::commonInit() {
    loadAddressContent(self<UIView>(), "KLEndAddressView", contentView);
    roundCaption(endDesLabel);
    if (endAddressThumbnail) {
        // Half of the thumbnail's 32 points, so the picture is shown as a circle.
        endAddressThumbnail->layer()->setCornerRadius(16);
        endAddressThumbnail->setClipsToBounds(true);
    }
    // Starts with no scene, which hides the thumbnail and the arrow. A null scene does not touch
    // the end location, so the changed block is not run here.
    setSceneEntity(nullptr);
}

void KLEndAddressView::setEndLocation(const KLLocationRef& location) {
    endLocation_ = location;
    // A null or unnamed location is stored too, but the line keeps the text it had.
    if (location && !location->short_address().empty() && addressTextField) addressTextField->setText(location->short_address());
    if (blockLocationChanged_) blockLocationChanged_();
}

void KLEndAddressView::setSceneEntity(const std::shared_ptr<SceneEntity>& scene) {
    // Stored before setEndLocation, whose block can then already read the new scene.
    sceneEntity_ = scene;
    bool hideThumbnail = true;
    if (scene) {
        // A scene replaces the end with its own location; clearing the scene later leaves that
        // location in place.
        setEndLocation(scene->location());
        if (endAddressThumbnail) UIImageView_WebCache::setImageWithURL(endAddressThumbnail, scene->image_url);
        // Thumbnail and arrow stand for a link that can be opened, so a scene without a url shows
        // neither, even though its location is used.
        hideThumbnail = scene->url.empty();
    }
    if (endAddressThumbnail) endAddressThumbnail->setHidden(hideThumbnail);
    if (rightArrowImageView) rightArrowImageView->setHidden(hideThumbnail);
}

bool KLEndAddressView::checkAndSetAddress() {
    if (isAddressSetted()) return true;
    // Stands in for a tap: it opens the scene's link if there is one and otherwise does nothing.
    // The result is false either way.
    addressAction();
    return false;
}

void KLEndAddressView::addressAction() {
    // The same condition that makes the arrow visible, so a line without the arrow does not react
    // to a tap.
    if (sceneEntity_ && !sceneEntity_->url.empty()) KLServerLinks::openThroughApplication(sceneEntity_->url);
}
