/*
 * Builds the callouts that open over map markers: a base with a rounded panel and a triangle under
 * it, a navigation callout drawn as a single outline, and two person callouts, one for the user
 * and one for a nearby driver. The person callouts place their views in the base's panel using the
 * frame they are initialised with, then fill them from an entity, and filling again reuses the
 * same views. Their three text lines share one set of font measurements, which also yields
 * personCalloutHeight, so a frame of that height has room for them. A tap on a person callout ends
 * in its checkUserProfile, which passes it outward.
 */
#include "map/KLMapPaopaoView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/model/PersonalityEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/KLUser.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLLabel.h"

namespace {

// The accent shared by the navigation button, the details line and the profile percentage.
UIColorRef paopaoOrange() { return UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1); }

std::shared_ptr<UILabel> paopaoLabel(const CGRect& frame, UIFontRef font, UIColorRef colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(std::move(font));
    label->setTextColor(std::move(colour));
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// A 40-point round avatar at x 10, in the middle of the height.
std::shared_ptr<UIImageView> paopaoAvatar(CGFloat height) {
    auto avatar = alloc<UIImageView>();
    // In a panel 58 high the avatar sits at y (58 - 40) / 2 = 9 and spans x 10 to 50.
    avatar->initWithFrame(CGRectMake(10, (height - 40) / 2, 40, 40));
    // Half the side makes a full circle, and clipping makes the picture follow it.
    avatar->layer()->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    return avatar;
}

void paopaoLoadAvatar(const std::shared_ptr<UIImageView>& view, const std::string& url, bool male) {
    // Whatever is not known to be male gets the female picture, including a missing user or
    // driver.
    auto placeholder = UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour");
    // Without an address the placeholder is set directly, which also replaces the picture of a
    // person shown before. Otherwise it stands in until the download arrives.
    if (url.empty()) {
        view->setImage(placeholder);
        return;
    }
    UIImageView_WebCache::setImageWithURL(view, url, placeholder);
}

std::shared_ptr<UIImageView> paopaoArrow(CGFloat right, CGFloat centreY) {
    auto arrow = alloc<UIImageView>();
    arrow->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    CGRect f = arrow->frame();
    // Leaves 10 points to the right of the arrow: with right at 200 and an image 8 wide, x is 182.
    f.origin = {right - 10 - f.size.width, centreY - f.size.height / 2};
    arrow->setFrame(f);
    return arrow;
}

// The three lines of a person callout, top to bottom, centred in the panel's height.
constexpr CGFloat kPersonFontSizes[3] = {14, 11, 9};
// The person callouts repeat the font sizes 14, 11 and 9 as literals when they make their labels.
// A change to the array above must be made there too, or the line heights will belong to another
// font.
constexpr CGFloat kPersonLineGap = 1;
// Kept free above and below the lines. With 44 points of lines the callout needs 44 + 10 = 54, so
// the minimum of 58 in personCalloutHeight decides; larger fonts push it beyond that.
constexpr CGFloat kPersonMargin = 5;

// Rounded up so that a fractional line height does not cut off the text. The index must be 0, 1 or
// 2; it is not checked.
CGFloat personLineHeight(int line) { return std::ceil(UIFont::systemFontOfSize(kPersonFontSizes[line])->lineHeight()); }

CGFloat personLinesHeight() {
    return personLineHeight(0) + personLineHeight(1) + personLineHeight(2) + 2 * kPersonLineGap;
}

// The line's top and height in a panel of that height.
std::pair<CGFloat, CGFloat> personLine(int line, CGFloat panelHeight) {
    // With line heights 17, 14 and 11 the block is 17 + 14 + 11 + 2 = 44 high. In a panel of 58 it
    // starts at floor(14 / 2) = 7, so the lines stand at 7, 25 and 40 and end at 51. Rounding down
    // keeps the tops on whole points.
    CGFloat y = std::floor((panelHeight - personLinesHeight()) / 2);
    for (int i = 0; i < line; ++i) y += personLineHeight(i) + kPersonLineGap;
    return {y, personLineHeight(line)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CGFloat KLMapPaopaoView::personCalloutHeight() { return std::max<CGFloat>(58, personLinesHeight() + 2 * kPersonMargin); }

void KLMapPaopaoView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    // The corners and the area around the triangle show the map through, so the view must not
    // claim to be opaque.
    setOpaque(false);
    panel_ = alloc<UIView>();
    panel_->initWithFrame(bounds());
    panel_->setBackgroundColor(UIColor::whiteColor());
    panel_->layer()->setCornerRadius(4);
    panel_->layer()->setBorderWidth(0.5);
    panel_->layer()->setBorderColor(UIColor::colorWithWhite(221 / 255.0, 1)->CGColor());
    // Cuts the content placed in the panel to its rounded corners.
    panel_->setClipsToBounds(true);
    addSubview(panel_);
    arrow_ = alloc<UIImageView>();
    arrow_->initWithImage(UIImage::imageNamed("icon_triangle"));
    // Added to the view itself, not to the panel: the panel clips, and the triangle hangs below
    // it.
    addSubview(arrow_);
    // Places the triangle right away instead of waiting for the first layout pass.
    layoutSubviews();
}

void KLMapPaopaoView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    panel_->setFrame(b);
    // The size comes from the image and is carried over unchanged. For bounds of 200 by 58 and a
    // triangle 12 wide, the origin is (94, 57), so nearly all of it lies outside the bounds.
    const CGSize size = arrow_->frame().size;
    // Hangs under the panel, its top one point above the bottom edge.
    arrow_->setFrame(CGRectMake((b.size.width - size.width) / 2, b.size.height - 1, size.width, size.height));
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<CALayer> KLMapNavigationPaopaoView::makeBackingLayer() const { return alloc<CAShapeLayer>(); }

// Returns a newly made view of fixed size; a null point gives empty texts.
std::shared_ptr<KLMapNavigationPaopaoView> KLMapNavigationPaopaoView::initWithMapPoint(const std::shared_ptr<KLMapPoint>& point) {
    auto view = alloc<KLMapNavigationPaopaoView>();
    view->initWithFrame(CGRectMake(0, 0, kWidth, kHeight));
    view->build(point ? point->title() : std::string(), point ? point->subtitle() : std::string());
    return view;
}

void KLMapNavigationPaopaoView::build(const std::string& title, const std::string& subtitle) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    // The panel with the pointer under its middle; the same outline masks the view.
    auto outline = CGPathCreateMutable();
    // h is the panel's height without the pointer; the pointer takes up the rest, down to kHeight.
    const CGFloat r = 4, w = kWidth, h = kPanelHeight;
    // Runs clockwise from just after the top left corner. Each arc call draws the straight edge up
    // to a corner and rounds it with radius r.
    CGPathMoveToPoint(outline, nullptr, r, 0);
    CGPathAddArcToPoint(outline, nullptr, w, 0, w, h, r);
    CGPathAddArcToPoint(outline, nullptr, w, h, 0, h, r);
    // The bottom edge is drawn from right to left, so the right foot comes first. The pointer is 8
    // wide at its base, with its tip in the middle at kHeight.
    CGPathAddLineToPoint(outline, nullptr, w / 2 + 4, h);
    CGPathAddLineToPoint(outline, nullptr, w / 2, kHeight);
    CGPathAddLineToPoint(outline, nullptr, w / 2 - 4, h);
    CGPathAddArcToPoint(outline, nullptr, 0, h, 0, 0, r);
    CGPathAddArcToPoint(outline, nullptr, 0, 0, w, 0, r);
    CGPathCloseSubpath(outline);
    // The cast succeeds because makeBackingLayer supplies a CAShapeLayer; with another backing
    // layer the next line would go through a null pointer.
    auto shape = std::dynamic_pointer_cast<CAShapeLayer>(layer());
    shape->setPath(outline);
    shape->setFillColor(UIColor::whiteColor()->CGColor());
    shape->setStrokeColor(UIColor::colorWithWhite(236 / 255.0, 1)->CGColor());
    shape->setLineWidth(0.5);
    // A separate layer, as a layer cannot mask itself. The mask rounds the left corners of the
    // navigation button, and since a stroke is centred on its path, it also cuts off the outer
    // half of the border.
    auto mask = alloc<CAShapeLayer>();
    mask->setPath(outline);
    mask->setFrame(bounds());
    shape->setMask(mask);

    navBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    navBtn_->setFrame(CGRectMake(0, 0, 40, kPanelHeight));
    navBtn_->setBackgroundColor(paopaoOrange());
    navBtn_->setImage(UIImage::imageNamed("icon_navigation_white"), UIControlStateNormal);
    navBtn_->setTitle("导航", UIControlStateNormal);
    navBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    navBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // Each pair of insets shifts the centre by half its difference: the image goes (-10 - 10) / 2,
    // that is 10 points up, and the title 20 / 2 = 10 points down. The icon thus stands above the
    // word instead of beside it.
    navBtn_->setImageEdgeInsets(UIEdgeInsetsMake(-10, 10, 10, 0));
    navBtn_->setTitleEdgeInsets(UIEdgeInsetsMake(20, -20, 0, 0));
    addSubview(navBtn_);

    // Text starts 10 points after the 40-point button, and the width leaves 5 points free at the
    // right.
    titleLabel_ = paopaoLabel(CGRectMake(50, 5, kWidth - 55, 20), UIFont::boldSystemFontOfSize(15), UIColor::colorWithWhite(0.4, 1));
    titleLabel_->setText(title);
    addSubview(titleLabel_);
    subtitleLabel_ = paopaoLabel(CGRectMake(50, 30, kWidth - 55, 15), UIFont::systemFontOfSize(12),
                                 UIColor::colorWithWhite(179 / 255.0, 1));
    subtitleLabel_->setText(subtitle);
    addSubview(subtitleLabel_);
}

void KLMapNavigationPaopaoView::setDetails(const std::string& details) {
    // The label is made on the first call and reused afterwards.
    if (!detailsLabel_) {
        detailsLabel_ = paopaoLabel(CGRectMake(50, 40, kWidth - 55, 15), UIFont::systemFontOfSize(10), paopaoOrange());
        addSubview(detailsLabel_);
    }
    detailsLabel_->setText(details);
    // Moves the two upper lines closer together to make room: title 2 to 22, subtitle 22 to 37,
    // details 40 to 55. This also undoes a centred title, so setIsCenterTitleLabel has to be
    // called after it to have an effect.
    CGRect t = titleLabel_->frame();
    t.origin.y = 2;
    titleLabel_->setFrame(t);
    CGRect s = subtitleLabel_->frame();
    s.origin.y = 22;
    subtitleLabel_->setFrame(s);
}

void KLMapNavigationPaopaoView::setIsCenterTitleLabel(bool centred) {
    centred_ = centred;
    // Passing false records the flag and leaves the title where it is.
    if (!centred) return;
    CGRect t = titleLabel_->frame();
    t.origin.y = (kPanelHeight - t.size.height) / 2;
    titleLabel_->setFrame(t);
}

// ---------------------------------------------------------------------------------------------

void KLUserPaopaoView::initWithFrame(const CGRect& frame) {
    KLMapPaopaoView::initWithFrame(frame);
    const CGRect b = bounds();
    avatarView_ = paopaoAvatar(b.size.height);
    panelContainerView()->addSubview(avatarView_);
    // 10 + 40 + 5 = 55: the three lines start here, to the right of the avatar.
    const CGFloat x = CGRectGetMaxX(avatarView_->frame()) + 5;
    const auto [nameY, nameHeight] = personLine(0, b.size.height);
    nameLabel_ = paopaoLabel(CGRectMake(x, nameY, 100, nameHeight), UIFont::systemFontOfSize(14), UIColor::colorWithWhite(0.2, 1));
    panelContainerView()->addSubview(nameLabel_);
    const auto [levelY, levelHeight] = personLine(1, b.size.height);
    fullLevelLabel_ = paopaoLabel(CGRectMake(x, levelY, 100, levelHeight), UIFont::systemFontOfSize(11), UIColor::colorWithWhite(0.4, 1));
    panelContainerView()->addSubview(fullLevelLabel_);
    const auto [tipY, tipHeight] = personLine(2, b.size.height);
    // The tip may run to the panel's right edge, unlike the two lines above it, which are 100
    // wide.
    tipLabel_ = paopaoLabel(CGRectMake(x, tipY, b.size.width - x, tipHeight), UIFont::systemFontOfSize(9),
                            UIColor::colorWithWhite(0.6, 1));
    panelContainerView()->addSubview(tipLabel_);
    naviArrowView_ = paopaoArrow(b.size.width, b.size.height / 2);
    panelContainerView()->addSubview(naviArrowView_);
    bringSubviewToFront(arrowDownImageView());
    auto tap = alloc<UITapGestureRecognizer>();
    // The view owns the recogniser and so its action: a strong capture would be a cycle.
    std::weak_ptr<KLUserPaopaoView> weak = self<KLUserPaopaoView>();
    tap->addAction([weak](const UIGestureRecognizerRef&) {
        if (auto v = weak.lock()) v->checkUserProfile();
    });
    addGestureRecognizer(tap);
    // Comes last because it writes to the labels made above.
    updateViewByUser(KLUser::currentUser()->compactObject());
}

// A null user is allowed and shows the bare pronoun, the placeholder picture and 0%. With the name
// "A" the text becomes "我(A)".
void KLUserPaopaoView::updateViewByUser(const std::shared_ptr<UserInfoEntity>& user) {
    userInfo_ = user;
    const std::string name = user ? user->name : std::string();
    nameLabel_->setText(name.empty() ? "我" : "我(" + name + ")");
    paopaoLoadAvatar(avatarView_, user ? user->logoUrl : std::string(), user && user->isMale());
    setFullLevelLabelWithLevel(user ? user->userInfoFullLevel() : 0);
}

void KLUserPaopaoView::setFullLevelLabelWithLevel(int level) {
    const std::string value = std::to_string(level) + "%";
    const std::string text = "资料完善" + value;
    auto attributed = NSMutableAttributedString::attributedStringWithString(text);
    attributed->addAttribute(NSForegroundColorAttributeName, paopaoOrange(),
                             NSMakeRange(NSString::length("资料完善"), NSString::length(value)));
    fullLevelLabel_->setAttributedText(attributed);
    // The praise needs exactly 100; other values ask the user to complete the profile.
    tipLabel_->setText(level == 100 ? "中国好乘客，车主马上就来！" : "完善资料，车主更愿抢单");
}

void KLUserPaopaoView::checkUserProfile() {
    if (auto d = delegate()) d->checkUserProfile();
    // The app's router has no "profile" route: the link leads nowhere.
    UIApplication::sharedApplication()->openURL(NSURL::URLWithString("kelorusomi://profile"));
}

// ---------------------------------------------------------------------------------------------

void KLDriversNearbyPaopaoView::initWithFrameDriverEntity(const CGRect& frame, const std::shared_ptr<SimpleDriverEntity>& driver) {
    KLMapPaopaoView::initWithFrame(frame);
    // build has to run before setDriverEntity, which fills the labels at once.
    build();
    setDriverEntity(driver);
    auto tap = alloc<UITapGestureRecognizer>();
    std::weak_ptr<KLDriversNearbyPaopaoView> weak = self<KLDriversNearbyPaopaoView>();
    tap->addAction([weak](const UIGestureRecognizerRef&) {
        if (auto v = weak.lock()) v->checkUserProfile();
    });
    addGestureRecognizer(tap);
}

void KLDriversNearbyPaopaoView::build() {
    const CGRect b = bounds();
    const auto& panel = panelContainerView();
    avatarView_ = paopaoAvatar(b.size.height);
    panel->addSubview(avatarView_);
    vipView_ = alloc<UIImageView>();
    vipView_->initWithImage(UIImage::imageNamed("f0_icon_v_orange_small"));
    const CGRect a = avatarView_->frame();
    const CGSize v = vipView_->frame().size;
    // Aligns the badge with the avatar's bottom right corner: for an avatar ending at (50, 49) and
    // a badge 14 by 14, the origin is (36, 35).
    vipView_->setFrame(CGRectMake(CGRectGetMaxX(a) - v.width, CGRectGetMaxY(a) - v.height, v.width, v.height));
    panel->addSubview(vipView_);
    const CGFloat x = CGRectGetMaxX(a) + 5;
    const auto [nameY, nameHeight] = personLine(0, b.size.height);
    nameLabel_ = paopaoLabel(CGRectMake(x, nameY, kNameMaxWidth, nameHeight), UIFont::systemFontOfSize(14),
                             UIColor::colorWithWhite(0.2, 1));
    panel->addSubview(nameLabel_);
    ageLabel_ = alloc<KLLabel>();
    ageLabel_->initWithFrame(CGRectZero);
    // Padding around the age text, so the coloured background reaches beyond the letters.
    ageLabel_->setEdgeInsets(UIEdgeInsetsMake(3, 5, 3, 5));
    ageLabel_->setFont(UIFont::systemFontOfSize(10));
    ageLabel_->setTextColor(UIColor::whiteColor());
    ageLabel_->setTextAlignment(NSTextAlignmentCenter);
    ageLabel_->setBackgroundColor(UIColor::colorWithRed(97 / 255.0, 178 / 255.0, 235 / 255.0, 1));
    ageLabel_->layer()->setCornerRadius(4);
    ageLabel_->setClipsToBounds(true);
    panel->addSubview(ageLabel_);
    const auto [jobY, jobHeight] = personLine(1, b.size.height);
    jobLabel_ = paopaoLabel(CGRectMake(x, jobY, 105, jobHeight), UIFont::systemFontOfSize(11), UIColor::colorWithWhite(0.4, 1));
    panel->addSubview(jobLabel_);
    const auto [carY, carHeight] = personLine(2, b.size.height);
    carLabel_ = paopaoLabel(CGRectMake(x, carY, 100, carHeight), UIFont::systemFontOfSize(9), UIColor::colorWithWhite(0.6, 1));
    panel->addSubview(carLabel_);
    arrowView_ = paopaoArrow(b.size.width, CGRectGetMidY(a));
    panel->addSubview(arrowView_);
    bringSubviewToFront(arrowDownImageView());
}

// May be called again to show another driver, or with nullptr to empty the callout; the views are
// kept.
void KLDriversNearbyPaopaoView::setDriverEntity(const std::shared_ptr<SimpleDriverEntity>& driver) {
    driver_ = driver;
    fill();
}

void KLDriversNearbyPaopaoView::fill() {
    // Stands in for a missing driver, so that every field below is written and nothing of the
    // previous driver remains.
    const SimpleDriverEntity empty;
    const SimpleDriverEntity& d = driver_ ? *driver_ : empty;
    paopaoLoadAvatar(avatarView_, d.logurl, d.gender == 1);
    nameLabel_->setText(d.name);
    CGRect name = nameLabel_->frame();
    // The label shrinks to its text, up to kNameMaxWidth, because the age badge follows it. A
    // measured width of 61.3 becomes 62, so from x 55 the name ends at 117 and the badge starts at
    // 122.
    name.size.width = std::min(kNameMaxWidth, std::ceil(nameLabel_->sizeThatFits(CGSizeMake(1000, name.size.height)).width));
    nameLabel_->setFrame(name);
    const std::string age = d.personality ? d.personality->ageSection : std::string();
    ageLabel_->setText(age);
    ageLabel_->setHidden(age.empty());
    // Has to follow setText, as the size read on the next line depends on the new text.
    ageLabel_->sizeToFit();
    const CGSize ageSize = ageLabel_->frame().size;
    ageLabel_->setFrame(CGRectMake(CGRectGetMaxX(name) + 5, CGRectGetMidY(name) - ageSize.height / 2, ageSize.width, ageSize.height));
    vipView_->setHidden(d.certify_status != 3);
    const std::string profession = d.personality ? d.personality->profession : std::string();
    // The profession is shown together with an industry or not at all: with no industry the "not
    // set" text appears even if a profession is known.
    if (d.industry.empty()) jobLabel_->setText("行业未设置");
    else if (profession.empty()) jobLabel_->setText(d.industry);
    else jobLabel_->setText(d.industry + " " + profession);
    carLabel_->setText(d.cartypename);
}

void KLDriversNearbyPaopaoView::checkUserProfile() {
    // Without a driver the block receives an empty id, so whoever sets it must be ready for that.
    if (tapBlock_) tapBlock_(driver_ ? driver_->user_cid : std::string());
}
