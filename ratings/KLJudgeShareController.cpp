/*
 * Shows one review as a card, with the reviewer on top, the text in the middle and the current
 * user below, and shares that card as a picture. viewDidLoad() builds the views, sets the
 * background images and then fills in texts and avatars, so judement and role have to be set
 * before the view loads. share() turns shareContent, the root view of the card, into a JPEG and
 * hands it to the share sheet; a view meant for the picture therefore belongs inside shareContent.
 */
#include "ratings/KLJudgeShareController.h"

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/share/KLShareActionController.h"
#include "shell/share/SNSShareObject.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/media/UIView+ContentImage.h"

KELO_CLASS(KLJudgeShareController) {
    cls.property("judement", &Self::judementValue, &Self::setJudementValue);
    cls.property("role", &Self::role, &Self::setRole);
}
KELO_CLASS(KLJudgeShareBackImageView) {}

namespace {

[[maybe_unused]] const bool kJudgeShareSceneRegistered = [] {
    platform::registerStoryboard("AllJudge").scene("KLJudgeShare", [] { return alloc<KLJudgeShareController>(); });
    return true;
}();

// Gives an empty string when the key is missing or its value isn't a string, so a label can take
// the result unchecked.
std::string shareText(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void KLJudgeShareBackImageView::setImage(const std::shared_ptr<UIImage>& image) {
    image_ = image;
    // The picture is painted in drawRect(), so storing the pointer alone would leave the old
    // drawing on screen.
    setNeedsDisplay();
}

void KLJudgeShareBackImageView::drawRect(const CGRect&) {
    if (image_) image_->drawInRect(bounds());
}

// Keeps a JSON object and clears the field for anything else, so fill() has keys to search when
// judement_ is set.
void KLJudgeShareController::setJudementValue(const Value& value) {
    const Json json = value.isNothing() || value.isNull() ? Json() : value.toJson();
    if (json.is_object()) judement_ = json;
    else judement_.reset();
}

// Picks whose details go on top of the card. Role 1 takes driver_info and 2 takes passenger_info;
// another role, such as 0, takes driver_info if the review has that key and passenger_info
// otherwise. A missing or non-object entry gives an empty object, so fill() can search the result
// without a check and shows an empty name.
Json KLJudgeShareController::reviewer(const Json& judement, long role) {
    const char* key = role == 1 ? "driver_info"
                      : role == 2 ? "passenger_info"
                      : (judement.is_object() && judement.contains("driver_info") ? "driver_info" : "passenger_info");
    auto it = judement.is_object() ? judement.find(key) : judement.end();
    return judement.is_object() && it != judement.end() && it->is_object() ? *it : Json::object();
}

void KLJudgeShareController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    buildCard();
    setTitle("评价分享");
    // The top 140 and bottom 330 points keep their height, 470 together, so on the 480-point card
    // a band of 10 points is filled by stretching. The side caps are 0, so the picture stretches
    // over its whole width. Without the image the card stays plain white.
    backgroundImageView->setImage(UIImage::imageNamed("bg_share")
                                      ? UIImage::imageNamed("bg_share")->resizableImageWithCapInsets(UIEdgeInsets{140, 0, 330, 0},
                                                                                                     UIImageResizingModeStretch)
                                      : nullptr);
    if (auto to = UIImage::imageNamed("bg_share_to")) senderBackground->setImage(to->resizableImageWithCapInsets(UIEdgeInsets{5, 10, 5, 10}));
    if (judement_) fill();
    auto item = alloc<KLBarButtonItem>();
    item->initWithTitle("分享", 0, self(), SEL("share", &KLJudgeShareController::share));
    setRightItem(item);
}

void KLJudgeShareController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // The image is drawn to fit the bounds, so it is painted again after a layout pass. The
    // pointer is null until buildCard() has run.
    if (backgroundImageView) backgroundImageView->setNeedsDisplay();
}

// Lays the card out in fixed heights: the reviewer from 24 to 134, the text from 160 to 330 and
// the user from 350 to 460, which leaves 20 of the 480 points below. Views added later lie on top,
// so the background has to go in first.
void KLJudgeShareController::buildCard() {
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    const CGFloat width = content->bounds().size.width;
    const CGFloat cardWidth = width - 40;
    shareContent = alloc<UIView>();
    shareContent->initWithFrame(CGRectMake(20, 20, cardWidth, 480));
    shareContent->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(shareContent);
    backgroundImageView = alloc<KLJudgeShareBackImageView>();
    backgroundImageView->initWithFrame(shareContent->bounds());
    backgroundImageView->setBackgroundColor(UIColor::clearColor());
    shareContent->addSubview(backgroundImageView);

    fromBackgroundView = alloc<UIView>();
    fromBackgroundView->initWithFrame(CGRectMake(0, 24, cardWidth, 110));
    shareContent->addSubview(fromBackgroundView);
    fromAvatar = alloc<UIImageView>();
    fromAvatar->initWithFrame(CGRectMake((cardWidth - 60) / 2, 0, 60, 60));
    fromAvatar->layer()->setCornerRadius(30);
    fromAvatar->setClipsToBounds(true);
    fromAvatar->layer()->setBorderWidth(2);
    fromAvatar->layer()->setBorderColor(UIColor::colorWithWhite(1, 0.7)->CGColor());
    fromBackgroundView->addSubview(fromAvatar);
    fromLabel = UILabel_Plain::label(CGRectZero, 15, UIColor::whiteColor(), NSTextAlignmentCenter);
    fromLabel->setFrame(CGRectMake(10, 70, cardWidth - 20, 22));
    fromBackgroundView->addSubview(fromLabel);

    senderBackground = alloc<UIImageView>();
    senderBackground->initWithFrame(CGRectMake(20, 160, cardWidth - 40, 170));
    shareContent->addSubview(senderBackground);
    contentLabel = UILabel_Plain::label(CGRectZero, 18, KLPalette::textMain(), NSTextAlignmentCenter);
    contentLabel->setNumberOfLines(0);
    // The label is a sibling of senderBackground, not its child, so it takes that frame in card
    // coordinates. On a content view 375 wide the card is 335, the bubble 295 and the label 267
    // wide, starting at 34, 174.
    contentLabel->setFrame(CGRectInset(senderBackground->frame(), 14, 14));
    shareContent->addSubview(contentLabel);

    toBackgroundView = alloc<UIView>();
    toBackgroundView->initWithFrame(CGRectMake(20, 350, cardWidth - 40, 110));
    toBackgroundView->layer()->setCornerRadius(4);
    toBackgroundView->setBackgroundColor(UIColor::whiteColor());
    shareContent->addSubview(toBackgroundView);
    toAvatarBgCircleView = alloc<UIView>();
    toAvatarBgCircleView->initWithFrame(CGRectMake((cardWidth - 40 - 56) / 2, 8, 56, 56));
    toAvatarBgCircleView->layer()->setCornerRadius(28);
    toAvatarBgCircleView->setClipsToBounds(true);
    toAvatarBgCircleView->layer()->setBorderWidth(1);
    toAvatarBgCircleView->layer()->setBorderColor(KLPalette::accent()->CGColor());
    toBackgroundView->addSubview(toAvatarBgCircleView);
    toAvatar = alloc<UIImageView>();
    // A margin of 3 on both sides of the 50-point avatar fills the 56-point circle, and the radii
    // 25 and 28 are half the sizes, which makes both round.
    toAvatar->initWithFrame(CGRectMake(3, 3, 50, 50));
    toAvatar->layer()->setCornerRadius(25);
    toAvatar->setClipsToBounds(true);
    toAvatarBgCircleView->addSubview(toAvatar);
    toLabel = UILabel_Plain::label(CGRectZero, 14, KLPalette::textSecondary(), NSTextAlignmentCenter);
    toLabel->setFrame(CGRectMake(10, 74, cardWidth - 60, 22));
    toBackgroundView->addSubview(toLabel);
}

void KLJudgeShareController::fill() {
    auto me = GlobalObj::userInfoEntity();
    // The user's own gender is text and the reviewer's further down is a number, but both count as
    // female from 2 up. No user or an empty gender gives 0 and so the male placeholder.
    const int myGender = me && !me->gender.empty() ? std::atoi(me->gender.c_str()) : 0;
    toLabel->setText(me ? me->name : std::string());
    UIImageView_WebCache::setImageWithURL(toAvatar, me ? me->logoUrl : std::string(),
                                          UIImage::imageNamed(myGender > 1 ? "F0_default_female_colour" : "F0_default_male_colour"));
    auto paragraph = alloc<NSMutableParagraphStyle>();
    paragraph->setLineSpacing(4);
    // The paragraph style, needed for the line spacing, brings its own alignment, so centring is
    // set here again and not left to the label.
    paragraph->setAlignment(NSTextAlignmentCenter);
    const std::string text = shareText(*judement_, "content");
    auto attributed = NSMutableAttributedString::attributedStringWithString(text);
    // The range is taken from the attributed string's own length, as text.size() counts bytes and
    // would run past the end for Chinese text.
    attributed->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(18)), NSMakeRange(0, attributed->length()));
    attributed->addAttribute(NSParagraphStyleAttributeName, Value(std::static_pointer_cast<NSObject>(paragraph)),
                             NSMakeRange(0, attributed->length()));
    contentLabel->setAttributedText(attributed);
    const auto from = reviewer(*judement_, role_);
    fromLabel->setText(shareText(from, "name"));
    auto gender = from.find("gender");
    // A missing gender, or one that isn't a number, falls back to the male placeholder.
    const bool female = gender != from.end() && gender->is_number() && gender->get<double>() >= 2;
    UIImageView_WebCache::setImageWithURL(fromAvatar, shareText(from, "logourl"),
                                          UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour"));
}

void KLJudgeShareController::share() {
    auto picture = UIView_ContentImage::contentImage(shareContent);
    auto object = alloc<SNSShareObject>();
    object->setTitle("评价分享");
    object->setImgData(UIImageJPEGRepresentation(picture, kJpegQuality));
    // Kept before the sheet is looked up, so the shared object is on record even when no
    // controller can be made and the method returns early.
    lastShare_ = object;
    auto board = UIStoryboard::storyboardWithName(KLShareActionController::kStoryboardName, nullptr);
    auto controller = board ? board->instantiateInitialViewController() : nullptr;
    if (!controller) return;
    // The sheet gets its object before it is presented, so the picture is already there when its
    // view comes up.
    if (auto sheet = std::dynamic_pointer_cast<KLShareActionController>(controller)) sheet->setShareObject(object);
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), controller);
}
