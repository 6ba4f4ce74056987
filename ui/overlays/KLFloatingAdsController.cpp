/*
 * Builds a white strip from up to three JSON objects, a notice text, a voice note and an image
 * advert, with a tab under it that folds the strip away. viewDidLoad stacks the rows once, each
 * builder taking the y to start at and returning the y for the next, so the JSON must be set
 * before the view loads. Taps then lead out to a phone call, a link or the shared voice manager,
 * reading their addresses from the JSON at that moment. Whether a note is playing is one flag
 * shared by all panels, not state of a single one.
 */
#include "ui/overlays/KLFloatingAdsController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/KLPhoneCall.h"
#include "ui/UIView+SubTapable.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"

// Registers the flag under this exact spelling, for reading; changes go through setCollasped,
// which also moves the views.
KELO_CLASS(KLFloatingAdsController) {
    cls.readonly("collasped", &Self::collasped);
}

namespace {

// The one "a note is playing" flag of every panel.
class FloatingVoiceFlag : public NSObject {
public:
    bool playing = false;
};

FloatingVoiceFlag& floatingVoiceFlag() {
    return *platform::Singleton<FloatingVoiceFlag>::shared();
}

// Used both to mark the numbers and to find the tapped one, so what looks like a link and what can
// be called come from the same matching. Without a detector there are no matches, and the text
// stays plain.
std::vector<NSTextCheckingResult> floatingPhoneMatches(const std::string& text) {
    auto detector = NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypePhoneNumber);
    return detector ? detector->matchesInString(text) : std::vector<NSTextCheckingResult>{};
}

// Starts a row with no height, 5 points in from the left. Callers pass the panel width less 10, so
// a 375 wide panel gets rows from 5 to 370, with equal margins. The caller must set the height
// once its content is measured.
UIViewRef floatingRow(const UIViewRef& container, CGFloat y, CGFloat width) {
    auto row = alloc<UIView>();
    row->initWithFrame(CGRectMake(5, y, width, 0));
    container->addSubview(row);
    return row;
}

// Leaves the row's y alone, so the row's bottom edge read afterwards is where the next row can
// start.
void setRowHeight(const UIViewRef& row, CGFloat height) {
    CGRect frame = row->frame();
    frame.size.height = height;
    row->setFrame(frame);
}

}  // namespace

// The three pointers start at null JSON values rather than null pointers, because the code
// dereferences them without a check even if a setter was never called.
KLFloatingAdsController::KLFloatingAdsController()
    : message_(std::make_shared<Json>()), voiceMsg_(std::make_shared<Json>()), ads_(std::make_shared<Json>()) {}

// Each setter stores its own copy, so later changes to the caller's JSON have no effect here.
// Calling one after the view has loaded changes the addresses used by later taps, but not the rows
// on screen.
void KLFloatingAdsController::setMessage(const Json& message) { message_ = std::make_shared<Json>(message); }
void KLFloatingAdsController::setVoiceMsg(const Json& voiceMsg) { voiceMsg_ = std::make_shared<Json>(voiceMsg); }
void KLFloatingAdsController::setAds(const Json& ads) { ads_ = std::make_shared<Json>(ads); }

bool KLFloatingAdsController::voicePlaying() { return floatingVoiceFlag().playing; }
// Static, so the playback callback can still clear the flag after its panel is gone.
void KLFloatingAdsController::setVoicePlaying(bool playing) { floatingVoiceFlag().playing = playing; }

void KLFloatingAdsController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto root = view();
    auto content = contentView();
    const CGFloat width = root->bounds().size.width;
    for (const auto& v : {root, content}) {
        UIView_SubTapable::enableTapPassing(*v);
        v->setBackgroundColor(UIColor::clearColor());
    }
    // Folding moves the strip up to a negative y, outside this view; clipping is what makes it
    // vanish there.
    root->setClipsToBounds(true);
    container_ = alloc<UIView>();
    container_->initWithFrame(CGRectMake(0, 0, width, 0));
    container_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(container_);
    // Running bottom edge of the rows. A row whose key is absent leaves it unchanged, so the next
    // one closes up without a gap.
    CGFloat height = 0;
    if (platform::hasKey(*message_, "content")) height = addNoticeRow(height, width - 10);
    if (platform::hasKey(*voiceMsg_, "url")) height = addVoiceRow(height, width - 10);
    if (platform::hasKey(*ads_, "image_url")) height = addAdRow(height, width - 10);
    // The rows were added while the container had no height. The height set here is also the
    // distance setCollasped later moves the strip by.
    container_->setFrame(CGRectMake(0, 0, width, height));
    // With no rows there is no tab either, and the root keeps the frame it had. setCollasped
    // checks for the missing button.
    if (height <= 0) return;
    collaspedButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    collaspedButton_->setImage(UIImage::imageNamed("e17_menu_dropup"), UIControlStateNormal);
    collaspedButton_->setImage(UIImage::imageNamed("e17_menu_dropup"), UIControlStateHighlighted);
    collaspedButton_->sizeToFit();
    collaspedButton_->layer()->setCornerRadius(4);
    CGRect tab = collaspedButton_->frame();
    // Centred, with its top on the strip's bottom edge; a tab 35 wide in a 375 wide panel would
    // start at x 170. The size has to come from sizeToFit first.
    tab.origin = CGPointMake((width - tab.size.width) / 2, height);
    collaspedButton_->setFrame(tab);
    collaspedButton_->addTarget(self<NSObject>(), SEL("changeCollasped", &KLFloatingAdsController::changeCollasped),
                                UIControlEventTouchUpInside);
    content->addSubview(collaspedButton_);
    // Shrinks the whole view to the strip plus the tab. Folding moves the two inside this frame
    // and does not change the frame itself.
    const CGRect frame = CGRectMake(0, 0, width, CGRectGetMaxY(tab));
    root->setFrame(frame);
    content->setFrame(frame);
}

CGFloat KLFloatingAdsController::addNoticeRow(CGFloat y, CGFloat width) {
    auto row = floatingRow(container_, y, width);
    auto icon = alloc<UIImageView>();
    icon->initWithImage(UIImage::imageNamed("icon_orderdetail_notice"));
    CGRect iconFrame = icon->frame();
    iconFrame.origin = CGPointMake(10, 10);
    icon->setFrame(iconFrame);
    row->addSubview(icon);
    const CGFloat iconRight = CGRectGetMaxX(iconFrame);
    textLabel_ = alloc<UILabel>();
    // The label ends at width - iconRight - 5. If the icon were 16 wide in a 365 wide row,
    // iconRight would be 26 and the label would run from 36 to 334, 5 points short of the link
    // button at 339.
    textLabel_->initWithFrame(CGRectMake(iconRight + 10, 12, width - 2 * iconRight - 15, 0));
    textLabel_->setNumberOfLines(0);
    // Falls back to the system font where the named one cannot be had.
    auto font = UIFont::fontWithName("PingFangSC-Light", 12);
    textLabel_->setFont(font ? font : UIFont::systemFontOfSize(12));
    textLabel_->setTextColor(KLPalette::textSecondary());
    const std::string content = platform::stringValue(*message_, "content").value_or("");
    auto text = std::make_shared<NSMutableAttributedString>(
        content, ValueDictionary{{NSFontAttributeName, Value(textLabel_->font())},
                                 {NSForegroundColorAttributeName, Value(KLPalette::textSecondary())}});
    // Laid over the base attributes, so blue replaces the grey within each match. This is only the
    // look; the tap handler finds the numbers again.
    for (const auto& match : floatingPhoneMatches(content)) {
        text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::blueColor()), match.range());
        text->addAttribute(NSUnderlineStyleAttributeName, Value(static_cast<std::int64_t>(NSUnderlineStyleSingle)), match.range());
    }
    textLabel_->setAttributedText(text);
    // Measured after the text is set, at the label's fixed width and with a height limit too large
    // to matter, so every wrapped line counts.
    const CGSize fitted = textLabel_->sizeThatFits(CGSizeMake(textLabel_->frame().size.width, 1e6));
    CGRect labelFrame = textLabel_->frame();
    labelFrame.size.height = fitted.height;
    textLabel_->setFrame(labelFrame);
    // Labels ignore touches by default, and the recognizer below would never fire.
    textLabel_->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapOnText:", &KLFloatingAdsController::tapOnText));
    textLabel_->addGestureRecognizer(tap);
    row->addSubview(textLabel_);
    if (platform::hasKey(*message_, "url")) {
        linkButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        linkButton_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
        linkButton_->setFrame(CGRectMake(width - 10 - 16, 8, 16, 16));
        linkButton_->addTarget(self<NSObject>(), SEL("viewLink", &KLFloatingAdsController::viewLink),
                               UIControlEventTouchUpInside);
        row->addSubview(linkButton_);
    }
    // The label sets the row's height, with 12 points above and below: text 34 high makes a row of
    // 58.
    setRowHeight(row, CGRectGetMaxY(labelFrame) + 12);
    return CGRectGetMaxY(row->frame());
}

CGFloat KLFloatingAdsController::addVoiceRow(CGFloat y, CGFloat width) {
    auto row = floatingRow(container_, y, width);
    voiceRecordView_ = alloc<KLVoiceRecordView>();
    voiceRecordView_->initWithStyle(0);
    // Comes before sizeToFit, so the bubble is measured with its duration in place.
    voiceRecordView_->setRecordDuration(platform::intValue(*voiceMsg_, "duration_seconds"));
    voiceRecordView_->sizeToFit();
    CGRect bubble = voiceRecordView_->frame();
    bubble.origin = CGPointMake(35, 0);
    voiceRecordView_->setFrame(bubble);
    voiceRecordView_->addTarget(self<NSObject>(), SEL("touchVoiceRecord", &KLFloatingAdsController::touchVoiceRecord),
                                UIControlEventTouchUpInside);
    row->addSubview(voiceRecordView_);
    // The bubble sits at the row's top, so the extra 10 points all fall beneath it.
    setRowHeight(row, bubble.size.height + 10);
    return CGRectGetMaxY(row->frame());
}

CGFloat KLFloatingAdsController::addAdRow(CGFloat y, CGFloat width) {
    auto row = floatingRow(container_, y, width);
    const CGFloat imageWidth = width - 70;
    adImageView_ = alloc<UIImageView>();
    // Keeps a 270 to 67 shape. Multiplying first keeps the sum in floating point, whereas 67 / 270
    // by itself would be integer zero. A 365 wide row gives an image 295 wide and about 73.2 high.
    adImageView_->initWithFrame(CGRectMake(35, 2, imageWidth, imageWidth * 67 / 270));
    adImageView_->layer()->setCornerRadius(8);
    adImageView_->setClipsToBounds(true);
    adImageView_->layer()->setBorderWidth(0.5);
    adImageView_->layer()->setBorderColor(KLPalette::separator()->CGColor());
    UIImageView_WebCache::setImageWithURL(adImageView_, platform::stringValue(*ads_, "image_url").value_or(""));
    row->addSubview(adImageView_);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapOnAds", &KLFloatingAdsController::tapOnAds));
    // On the row rather than the image, since image views ignore touches by default; the margins
    // around the picture therefore react too.
    row->addGestureRecognizer(tap);
    setRowHeight(row, adImageView_->frame().size.height + 10);
    // The 8 points are added outside the row, so they widen the white edge above the tab without
    // taking taps.
    return CGRectGetMaxY(row->frame()) + 8;
}

// Finds the phone number meant by a point in the label's own coordinates. It lays the text out
// again with the label's size, line limit and break mode, turns the point into a character index
// and looks for the match holding it. Gives nothing when the text has no number.
std::optional<std::string> KLFloatingAdsController::numberAtPoint(CGPoint point) const {
    if (!textLabel_) return std::nullopt;
    auto text = textLabel_->attributedText();
    if (!text) return std::nullopt;
    const auto matches = floatingPhoneMatches(text->string());
    if (matches.empty()) return std::nullopt;
    const CGRect bounds = textLabel_->bounds();
    const CGRect drawn = textLabel_->textRectForBoundsLimitedToNumberOfLines(bounds, textLabel_->numberOfLines());
    auto layout = platform::textLayout(*text, platform::labelLayoutOptions(bounds.size, textLabel_->numberOfLines(),
                                                                           textLabel_->lineBreakMode()));
    // The text may not start at the label's corner, so the point is shifted to count from where
    // drawing begins.
    const CGPoint inText = CGPointMake(point.x - drawn.origin.x, point.y - drawn.origin.y);
    // Only a point on the text counts as under the finger.
    if (layout && CGRectContainsPoint(layout->usedRect(), inText)) {
        const NSUInteger index = layout->characterIndexAtPoint(inText);
        for (const auto& match : matches) {
            if (match.range().contains(index)) return match.phoneNumber();
        }
    }
    // A lone number is returned wherever the label was tapped, even beside the digits. With two or
    // more, a tap that misses them all is ambiguous and gives nothing.
    if (matches.size() == 1) return matches.front().phoneNumber();
    return std::nullopt;
}

void KLFloatingAdsController::tapOnText(const std::shared_ptr<UITapGestureRecognizer>& tap) {
    if (!tap || !textLabel_) return;
    if (auto number = numberAtPoint(tap->locationInView(textLabel_))) KLPhoneCall::onlyCall(number);
}

// An address that does not parse into a URL is dropped without a message.
void KLFloatingAdsController::openLink(const std::string& address) {
    if (auto url = NSURL::URLWithString(address)) UIApplication::sharedApplication()->openURL(url);
}

void KLFloatingAdsController::viewLink() {
    // Checked again at the tap, because setMessage may have replaced the JSON since the button was
    // made.
    if (platform::hasKey(*message_, "url")) openLink(platform::stringValue(*message_, "url").value_or(""));
}

void KLFloatingAdsController::tapOnAds() {
    // The advert row needs just image_url to appear, so an advert without ad_url is shown but its
    // tap does nothing.
    if (platform::hasKey(*ads_, "ad_url")) openLink(platform::stringValue(*ads_, "ad_url").value_or(""));
}

// Toggles playback. The flag belongs to all panels, so if another panel's note is playing, the
// first tap here stops it and a second one starts this note.
void KLFloatingAdsController::touchVoiceRecord() {
    auto manager = KLVoiceRecordManager::sharedManager();
    if (voicePlaying()) {
        manager->stopPlay();
        if (voiceRecordView_) voiceRecordView_->stopPlayingBlink();
        setVoicePlaying(false);
        return;
    }
    UsageAnalytics::primary()->event("orderdetail_voicemessage");
    // Set before playback is requested, so a tap while the recording is still being fetched counts
    // as stop, and a completion that came back at once would not be overwritten.
    setVoicePlaying(true);
    // The callbacks hold the panel weakly, so a pending playback does not keep a closed panel
    // alive.
    std::weak_ptr<KLFloatingAdsController> weak = weakSelf<KLFloatingAdsController>();
    manager->playWithURL(
        NSURL::URLWithString(platform::stringValue(*voiceMsg_, "url").value_or("")),
        [weak](const NSData&) {
            if (auto me = weak.lock(); me && me->voiceRecordView_) me->voiceRecordView_->showPlayingBlink();
        },
        // Also when the recording could not be had: nothing plays, the flag must not stay set.
        [weak] {
            // Outside the check on the panel, because the shared flag has to be cleared even when
            // this panel no longer exists.
            setVoicePlaying(false);
            if (auto me = weak.lock(); me && me->voiceRecordView_) me->voiceRecordView_->stopPlayingBlink();
        });
}

void KLFloatingAdsController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // Goes by the shared flag, so it stops whatever note is playing, including one begun from
    // another panel.
    if (voicePlaying()) KLVoiceRecordManager::sharedManager()->stopPlay();
}

void KLFloatingAdsController::changeCollasped() {
    setCollasped(!collasped_);
}

// Records the state first; until the strip and tab exist, that is all it does.
void KLFloatingAdsController::setCollasped(bool collasped) {
    collasped_ = collasped;
    if (!container_ || !collaspedButton_) return;
    const CGFloat height = container_->frame().size.height;
    // The animation block holds the two views themselves and not the controller, so it does not
    // depend on the controller's lifetime.
    auto container = container_;
    auto tab = collaspedButton_;
    UIView::animateWithDuration(kFoldDuration, [container, tab, height, collasped] {
        CGRect strip = container->frame();
        // Strip and tab move by the same distance and stay joined. For a strip 100 high, folding
        // takes the strip from 0 to -100 and the tab from 100 to 0; unfolding reverses both.
        strip.origin.y = collasped ? -height : 0;
        container->setFrame(strip);
        CGRect button = tab->frame();
        button.origin.y = collasped ? 0 : height;
        tab->setFrame(button);
    });
    // Outside the animation block, so the arrow changes at once while the strip is still moving.
    collaspedButton_->setImage(UIImage::imageNamed(collasped ? "e17_menu_dropdown" : "e17_menu_dropup"), UIControlStateNormal);
}
