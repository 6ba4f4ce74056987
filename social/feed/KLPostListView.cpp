/*
 * Builds one post card in code and lays it out by frames, from the author header down to the bar
 * with distance, likes and replies. A card comes from the registered builder, which creates the
 * subviews once; each post then refills them. Filling works out the text's line count, the photo
 * count and the spacings and keeps them in members, and the layout step reads those members to
 * stack the parts, so the filling has to come first. The card's height is read back from where the
 * lowest part ended up.
 */
#include "social/feed/KLPostListView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/feed/PostEntity.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostListView) {}

namespace {

constexpr CGFloat kPostCardContentTop = 64;
constexpr CGFloat kPostCardTextFont = 15;
constexpr CGFloat kPostCardButtonWidth = 50;
constexpr CGFloat kPostCardButtonHeight = 20;

UIColorRef postCardOrange() { return KLPalette::rgb(255, 139, 15); }
UIColorRef postCardTextColour() { return KLPalette::rgb(163, 162, 161); }
UIColorRef postCardButtonGrey() { return KLPalette::rgb(132, 132, 132); }

std::shared_ptr<UIButton> postCardCountButton(const UIViewRef& parent, const char* icon) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setImage(UIImage::imageNamed(icon), UIControlStateNormal);
    button->setTitleColor(postCardButtonGrey(), UIControlStateNormal);
    // The title keeps the same grey when selected, so selecting a button can only show in its
    // icon; the like button gets a red one for that state.
    button->setTitleColor(postCardButtonGrey(), UIControlStateSelected);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentRight);
    parent->addSubview(button);
    return button;
}

// The initializer runs for its side effect during static initialization, putting the builder under
// the name that loadFromNib asks for. The 200-point height is provisional: layoutCard replaces it
// once a post is set.
[[maybe_unused]] const bool kPostListViewNibRegistered = [] {
    platform::registerNib("KLPostListView", [](const id&, const ValueDictionary&) {
        auto card = alloc<KLPostListView>();
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        card->initWithFrame(CGRectMake(0, 0, width, 200));
        card->buildLayout(width);
        return std::vector<id>{card};
    });
    return true;
}();

}  // namespace

// Null when the builder yields nothing or its first object is of another type, so callers have to
// check.
std::shared_ptr<KLPostListView> KLPostListView::loadFromNib() {
    auto objects = loadNibNamed(nullptr, "KLPostListView", nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLPostListView>(objects.front());
}

void KLPostListView::buildLayout(CGFloat width) {
    setBackgroundColor(UIColor::whiteColor());
    const auto card = self<UIView>();

    authorHeader_ = KLPostAuthorHeader::build(width, kPostCardContentTop);
    authorHeader_.placeIn(*this);
    destLocation->setTag(kDestLocationTag);
    contentLabel = alloc<NQSelectableLabel>();
    contentLabel->initWithFrame(CGRectMake(kTextLeft, kPostCardContentTop, width - kTextLeft - kRightMargin, 20));
    contentLabel->setFont(UIFont::systemFontOfSize(kPostCardTextFont));
    contentLabel->setTextColor(postCardTextColour());
    // Has to agree with the "fewer than 4 lines" test in setPostEntity, which decides whether the
    // "全文" label shows.
    contentLabel->setNumberOfLines(3);
    addSubview(contentLabel);
    moreLabel = UILabel_Plain::label(card, 14, postCardOrange());
    moreLabel->setText("全文");

    bgImgsView = alloc<UIView>();
    bgImgsView->initWithFrame(CGRectZero);
    bgImgsView->setClipsToBounds(true);
    addSubview(bgImgsView);

    postInfoView = alloc<UIView>();
    postInfoView->initWithFrame(CGRectZero);
    addSubview(postInfoView);
    postLocationLab = UILabel_Plain::label(postInfoView, 12, KLPalette::rgb(102, 102, 102));
    bottomView = alloc<UIView>();
    bottomView->initWithFrame(CGRectZero);
    postInfoView->addSubview(bottomView);
    distanceLab = UILabel_Plain::label(bottomView, 12, KLPalette::rgb(179, 179, 179));
    zanBtn = postCardCountButton(bottomView, "icon_companion_praise");
    zanBtn->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
    commentBtn = postCardCountButton(bottomView, "icon_companion_message");
}

// Counts the lines the whole text would take at the label's current width, ignoring the label's
// own line limit. The label therefore needs its width before this is called; buildLayout gives it
// the first one. A null label or empty text counts as 0 lines.
long KLPostListView::getCacultedStringFromLabel(const std::shared_ptr<UILabel>& label, const std::string& text) const {
    if (!label || text.empty()) return 0;
    auto attributed = NSAttributedString::attributedStringWithString(text, {{NSFontAttributeName, Value(label->font())}});
    auto layout = platform::drawingLayout(*attributed, CGSizeMake(label->bounds().size.width, 100000),
                                          NSStringDrawingUsesLineFragmentOrigin);
    return layout ? static_cast<long>(layout->lines().size()) : 0;
}

// One row for up to three photos, two rows for four to six. Any other count gives 0, which is why
// setPostEntity caps the count at six first.
CGFloat KLPostListView::photoAreaHeight(std::size_t count) {
    if (count == 1) return kSinglePhotoSide;
    if (count == 2 || count == 3) return kPhotoSide;
    if (count >= 4 && count <= 6) return kPhotoPitch + kPhotoSide;
    return 0;
}

CGRect KLPostListView::photoFrame(std::size_t index, std::size_t count) {
    if (count == 1) return CGRectMake(0, 0, kSinglePhotoSide, kSinglePhotoSide);
    // Four photos form a 2 by 2 square, other counts fill rows of three. Index 3 of 4 lands in
    // column 1, row 1; index 3 of 5 lands in column 0, row 1.
    const std::size_t perRow = count == 4 ? 2 : 3;
    return CGRectMake(static_cast<CGFloat>(index % perRow) * kPhotoPitch, static_cast<CGFloat>(index / perRow) * kPhotoPitch, kPhotoSide,
                      kPhotoSide);
}

void KLPostListView::setPostEntity(const std::shared_ptr<PostEntity>& post) {
    postEntity_ = post;
    // A null post is stored, but what the card already shows stays as it is.
    if (!post) return;
    authorHeader_.show(*post);

    // Topic, a space, the text; the topic is the selectable range.
    const std::string topic = post->topicText();
    const std::string text = topic + " " + post->content;
    auto font = UIFont::systemFontOfSize(kPostCardTextFont);
    auto attributed = NSMutableAttributedString::attributedStringWithString(
        text, {{NSFontAttributeName, Value(font)}, {NSForegroundColorAttributeName, Value(postCardTextColour())}});
    // Ranges count string units, not bytes, so the length is taken from an attributed string: "周末"
    // is 2 units but 6 bytes in UTF-8.
    const NSUInteger topicLength = NSAttributedString::attributedStringWithString(topic)->length();
    attributed->addAttribute(NSForegroundColorAttributeName, Value(postCardOrange()), NSMakeRange(0, topicLength));
    // The old ranges index the previous post's text, so they are cleared before the new text goes
    // in.
    contentLabel->setSelectableRanges({});
    contentLabel->setDetectedSelectableRanges({});
    contentLabel->setAttributedText(attributed);
    contentLabel->setSelectableRange(NSMakeRange(0, topicLength));
    maxLineIs3 = getCacultedStringFromLabel(contentLabel, text) < 4;
    moreLabel->setHidden(maxLineIs3);

    // A card can be filled again, and the photo views are made anew each time; without this the
    // old ones would stay underneath.
    for (const auto& view : groupImgArr) view->removeFromSuperview();
    groupImgArr.clear();
    imgArray = post->thumbnailUrls();
    bigImgArray = post->photoUrls();
    const std::size_t count = std::min(imgArray.size(), static_cast<std::size_t>(6));
    const auto me = self<KLPostListView>();
    for (std::size_t i = 0; i < count; ++i) {
        auto image = postViewImage(bgImgsView);
        image->setFrame(photoFrame(i, count));
        // The tag holds the photo's index, since browerImage hands on just the tapped view and the
        // card.
        image->setTag(static_cast<long>(i));
        image->setContentMode(UIViewContentModeScaleAspectFill);
        image->setClipsToBounds(true);
        image->setBackgroundColor(KLPalette::rgb(236, 236, 236));
        image->setUserInteractionEnabled(true);
        // A gesture recognizer belongs to one view, so each photo needs its own.
        auto tap = alloc<UITapGestureRecognizer>();
        tap->initWithTarget(me, SEL("browerImage:", &KLPostListView::browerImage));
        image->addGestureRecognizer(tap);
        // A photo without an address keeps its place in the grid as a grey square.
        if (!imgArray[i].empty()) UIImageView_WebCache::setImageWithURL(image, imgArray[i]);
        groupImgArr.push_back(image);
    }

    const std::string ownPosition = post->post_location ? post->post_location->short_address : std::string();
    postLocationLab->setText(ownPosition);
    postLocationLab->setHidden(ownPosition.empty());
    distanceLab->setText(post->distanceForShow());
    commentBtn->setTitle(post->replies_num < 1 ? std::string("留言") : std::to_string(post->replies_num), UIControlStateNormal);

    const CGFloat area = photoAreaHeight(count);
    // Distance from the end of the text to the info block. With photos it is the gap layoutCard
    // leaves above them (10, or 25 to make room for "全文") plus their area plus 10 below: 10 + area
    // + 10, or 25 + area + 10.
    imgViewSpace = count > 0 ? area + (maxLineIs3 ? 20 : 35) : 10;
    postLocationHeight = ownPosition.empty() ? 0 : 20;
    // The button bar gets 25 points either way: 25 - 0 without a location line, 45 - 20 with one.
    postInfoViewHeight = ownPosition.empty() ? 25 : 45;
    layoutCard();
}

// Works from top to bottom, because each part's position depends on the text height measured
// first. It reads the spacings set by setPostEntity and can be repeated for the same post.
void KLPostListView::layoutCard() {
    const CGFloat width = bounds().size.width;
    authorHeader_.layoutName(width);

    const CGFloat textWidth = width - kTextLeft - kRightMargin;
    const CGFloat textHeight = contentLabel->sizeThatFits(CGSizeMake(textWidth, 100000)).height;
    contentLabel->setFrame(CGRectMake(kTextLeft, kPostCardContentTop, textWidth, textHeight));
    const CGFloat textBottom = kPostCardContentTop + textHeight;
    moreLabel->setFrame(CGRectMake(kTextLeft, textBottom + 2, 60, 18));
    const std::size_t count = groupImgArr.size();
    bgImgsView->setFrame(CGRectMake(kTextLeft, textBottom + (maxLineIs3 ? 10 : 25), textWidth, photoAreaHeight(count)));
    bgImgsView->setHidden(count == 0);

    postInfoView->setFrame(CGRectMake(0, textBottom + imgViewSpace, width, postInfoViewHeight));
    postLocationLab->setFrame(CGRectMake(kTextLeft, 0, textWidth, postLocationHeight));
    bottomView->setFrame(CGRectMake(0, postLocationHeight, width, postInfoViewHeight - postLocationHeight));
    // The bar is placed from the right: with a width of 375 and an inset of 16, replies start at
    // 375 - 16 - 50 = 309 and likes at 309 - 25 - 50 = 234.
    const CGFloat commentX = width - barRightInset_ - kPostCardButtonWidth;
    commentBtn->setFrame(CGRectMake(commentX, 2, kPostCardButtonWidth, kPostCardButtonHeight));
    const CGFloat zanX = commentX - 25 - kPostCardButtonWidth;
    zanBtn->setFrame(CGRectMake(zanX, 2, kPostCardButtonWidth, kPostCardButtonHeight));
    // The distance takes the room left of the like button, at most 120 points; the lower bound
    // keeps a large inset from producing a negative width.
    distanceLab->setFrame(CGRectMake(kTextLeft, 2, std::clamp<CGFloat>(zanX - kTextLeft, 0, 120), kPostCardButtonHeight));
    CGRect frame = this->frame();
    // Must follow the placing of postInfoView, whose bottom edge is the height. Origin and width
    // stay unchanged.
    frame.size.height = getHeight();
    setFrame(frame);
}

// Before a post is set the inset is just stored, and the layout that setPostEntity runs picks it
// up.
void KLPostListView::setBarRightInset(CGFloat inset) {
    if (inset == barRightInset_) return;
    barRightInset_ = inset;
    if (postEntity_) layoutCard();
}

// 0 until buildLayout has run and, as the info block starts with an empty frame, until the first
// post is laid out.
CGFloat KLPostListView::getHeight() const { return postInfoView ? CGRectGetMaxY(postInfoView->frame()) : 0; }

// The card holds its delegate weakly, so a tap after the owner has gone does nothing.
void KLPostListView::browerImage(const std::shared_ptr<UITapGestureRecognizer>& tap) {
    auto image = tap ? std::dynamic_pointer_cast<UIImageView>(tap->view()) : nullptr;
    auto owner = delegate.lock();
    if (!image || !owner) return;
    owner->imageViewTouchedSender(image, self<KLPostListView>());
}
