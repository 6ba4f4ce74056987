/*
 * Builds, fills and measures the header view of a post: author row, selectable text, photo grid,
 * place line and the row with distance and buttons. initPostView gets the view from a builder
 * registered under the nib name, which creates the subviews once. After that, setPostEntity shows
 * a post with its remote photos, while previewWithEntityImages shows one with images already in
 * memory. Both fill the texts first, then add the photo views, and run layoutViews last, because
 * the frames depend on the measured text, the photo list and the preview flag. Taps on photos go
 * to the delegate.
 */
#include "social/detail/KLPostDetailView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/feed/KLPostListView.h"
#include "social/feed/PostEntity.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostDetailView) {}

namespace {

constexpr CGFloat kDetailTextFont = 15;

UIColorRef detailHeaderOrange() { return KLPalette::rgb(255, 139, 15); }
UIColorRef detailHeaderButtonGrey() { return KLPalette::rgb(132, 132, 132); }

// The title colour is the same in both states, so selection shows only through what the caller
// changes: the like button's icon and the comment button's title. The frame is left to
// layoutViews.
std::shared_ptr<UIButton> detailHeaderButton(const UIViewRef& parent, const char* title, const char* icon) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->setImage(UIImage::imageNamed(icon), UIControlStateNormal);
    button->setTitleColor(detailHeaderButtonGrey(), UIControlStateNormal);
    button->setTitleColor(detailHeaderButtonGrey(), UIControlStateSelected);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentRight);
    parent->addSubview(button);
    return button;
}

// The constant exists for its side effect: its initializer registers the builder that loadNibNamed
// finds under this name. The height of 200 is provisional, as layoutViews replaces it with
// getHeight().
[[maybe_unused]] const bool kPostDetailViewNibRegistered = [] {
    platform::registerNib(KLPostDetailView::kNibName, [](const id&, const ValueDictionary&) {
        auto header = alloc<KLPostDetailView>();
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        header->initWithFrame(CGRectMake(0, 0, width, 200));
        header->buildLayout(width);
        return std::vector<id>{header};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLPostDetailView> KLPostDetailView::initPostView() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    // An empty result, or a first object of another class, gives null, so callers have to check.
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLPostDetailView>(objects.front());
}

// Meant to run once per view, since a second run would add a second set of subviews. The zero
// frames and the text height of 20 are placeholders until layoutViews runs.
void KLPostDetailView::buildLayout(CGFloat width) {
    setBackgroundColor(UIColor::whiteColor());
    authorHeader_ = KLPostAuthorHeader::build(width, kUserInfoHeight);
    authorHeader_.placeIn(*this);

    contentLabel = alloc<NQSelectableLabel>();
    contentLabel->initWithFrame(CGRectMake(kTextLeft, kUserInfoHeight, width - kTextLeft - kRightMargin, 20));
    contentLabel->setFont(UIFont::systemFontOfSize(kDetailTextFont));
    contentLabel->setTextColor(KLPalette::textMain());
    contentLabel->setNumberOfLines(0);
    contentLabel->setCopyable(true);
    addSubview(contentLabel);

    bgImgsView = alloc<UIView>();
    bgImgsView->initWithFrame(CGRectZero);
    addSubview(bgImgsView);

    postInfoView = alloc<UIView>();
    postInfoView->initWithFrame(CGRectZero);
    addSubview(postInfoView);
    postLocationLab = UILabel_Plain::label(postInfoView, 12, KLPalette::textSecondary());
    bottomView = alloc<UIView>();
    bottomView->initWithFrame(CGRectZero);
    // The button row sits inside the info view together with the place label, so moving the info
    // view moves them all.
    postInfoView->addSubview(bottomView);
    distanceLab = UILabel_Plain::label(bottomView, 12, KLPalette::rgb(179, 179, 179));
    commentBtn = detailHeaderButton(bottomView, "留言", "icon_companion_message");
    zanBtn = detailHeaderButton(bottomView, "赞", "icon_companion_praise");
    zanBtn->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
}

void KLPostDetailView::setPostEntity(const std::shared_ptr<PostEntity>& post) {
    postEntity_ = post;
    // Cleared before the layout, which would otherwise use the photo height of an earlier preview.
    preview_ = false;
    configUIWithPostEntity();
    setupImageGroupView();
    layoutViews();
    layoutIfNeeded();
}

void KLPostDetailView::configUIWithPostEntity() {
    const auto& post = postEntity_;
    if (!post) return;
    // show() fills the author row, and its result decides whether the destination can be tapped.
    destLocation->setEnabled(authorHeader_.show(*post));

    const std::string topic = post->topicText();
    const std::string text = topic + " " + post->content;
    auto attributed = NSMutableAttributedString::attributedStringWithString(
        text, {{NSFontAttributeName, Value(UIFont::systemFontOfSize(kDetailTextFont))},
               {NSForegroundColorAttributeName, Value(KLPalette::textMain())}});
    // The range needs the length in UTF-16 units, not bytes: "#徒步#" takes 8 bytes in UTF-8 but
    // counts 4 here.
    const NSUInteger topicLength = NSAttributedString::attributedStringWithString(topic)->length();
    attributed->addAttribute(NSForegroundColorAttributeName, Value(detailHeaderOrange()), NSMakeRange(0, topicLength));
    // Old ranges refer to the previous text and could reach past the end of a shorter one, so they
    // go before the new text is set; the topic's range is added after it.
    contentLabel->setSelectableRanges({});
    contentLabel->setDetectedSelectableRanges({});
    contentLabel->setAttributedText(attributed);
    measuredText_ = attributed;
    contentLabel->setSelectableRange(NSMakeRange(0, topicLength));

    // The same view is filled again on refresh; without this the old photos would stay on screen
    // and their tags would clash with the new ones.
    for (const auto& view : groupImgArr) view->removeFromSuperview();
    groupImgArr.clear();
    imgArray = post->thumbnailUrls();
    bigImgArray = post->photoUrls();

    // An empty text is how layoutViews learns that there is no place to show.
    const std::string ownPosition = post->post_location ? post->post_location->short_address : std::string();
    postLocationLab->setText(ownPosition);
    distanceLab->setText(post->distanceForShow());
    commentBtn->setTitle(post->replies_num < 1 ? std::string("留言") : std::to_string(post->replies_num), UIControlStateNormal);
    // The selected title counts one reply more: 3 replies read "3" normally and "4" when selected.
    // Widening before the addition keeps the largest count from overflowing.
    commentBtn->setTitle(std::to_string(static_cast<long long>(post->replies_num) + 1), UIControlStateSelected);
}

// The tag is the photo's index, which the delegate uses as the preview's starting page, so views
// have to be added in photo order.
std::shared_ptr<UIImageView> KLPostDetailView::addPhotoView(const CGRect& frame, long tag) {
    auto image = postViewImage(bgImgsView);
    image->setFrame(frame);
    image->setTag(tag);
    image->setContentMode(UIViewContentModeScaleAspectFill);
    // Aspect fill draws beyond the frame when the proportions differ; clipping keeps a photo off
    // its neighbours.
    image->setClipsToBounds(true);
    // Image views ignore touches by default, and the tap recognizer would not fire without this.
    image->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<KLPostDetailView>(), SEL("imageTapped:", &KLPostDetailView::imageTapped));
    image->addGestureRecognizer(tap);
    groupImgArr.push_back(image);
    return image;
}

void KLPostDetailView::setupImageGroupView() {
    const std::size_t count = std::min(imgArray.size(), static_cast<std::size_t>(6));
    for (std::size_t i = 0; i < count; ++i) {
        auto image = addPhotoView(KLPostListView::photoFrame(i, count), static_cast<long>(i));
        image->setBackgroundColor(KLPalette::rgb(236, 236, 236));
        // A photo with an empty URL keeps its grey tile, so the tags of the photos after it do not
        // shift.
        if (!imgArray[i].empty()) UIImageView_WebCache::setImageWithURL(image, imgArray[i]);
    }
}

CGFloat KLPostDetailView::photoBlockHeight() const {
    // A preview's images are not in imgArray, which comes from the post's URLs, so their height
    // was worked out beforehand.
    if (preview_) return previewBlockHeight_;
    return KLPostListView::photoAreaHeight(imgArray.size());
}

CGFloat KLPostDetailView::textHeight() const {
    // This width has to equal the label's width in layoutViews, or the lines would wrap
    // differently from what is measured; the two agree while the view spans the screen.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - kTextLeft - kRightMargin;
    // The text as set, with its font (the label keeps its own copy for drawing).
    const auto& text = measuredText_;
    if (!text) return 0;
    return text->boundingRectWithSize(CGSizeMake(width, 100000), static_cast<NSStringDrawingOptions>(NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading)).size.height;
}

// Works from top to bottom, each block starting where the one above ends, and sets the view's own
// height last.
void KLPostDetailView::layoutViews() {
    const CGFloat width = bounds().size.width;
    authorHeader_.layoutName(width);

    const CGFloat textWidth = width - kTextLeft - kRightMargin;
    // Rounded up so that the last line is not cut: 36.2 becomes 37.
    const CGFloat text = std::ceil(textHeight());
    contentLabel->setFrame(CGRectMake(kTextLeft, kUserInfoHeight, textWidth, text));
    const CGFloat textBottom = kUserInfoHeight + text;
    const CGFloat block = photoBlockHeight();
    bgImgsView->setFrame(CGRectMake(kTextLeft, textBottom + 10, textWidth, block));
    // Ten points above and ten below the photos: a block of 100 runs from 10 to 110 under the
    // text, and the info view starts at 120. Without photos a single gap of 10 remains.
    imgViewSpace = groupImgArr.empty() ? 10 : block + 20;

    const bool hasPlace = !postLocationLab->text().empty();
    postLocationHeight = hasPlace ? 20 : 0;
    // The place line takes 20 of the 45, so the button row gets 25 with or without a place.
    postInfoViewHeight = hasPlace ? 45 : 25;
    postLocationLab->setHidden(!hasPlace);
    postInfoView->setFrame(CGRectMake(0, textBottom + imgViewSpace, width, postInfoViewHeight));
    if (preview_) {
        // The place label hangs under the photos (or the text) in the header's own coordinates.
        const CGFloat top = groupImgArr.empty() ? textBottom + 10 : CGRectGetMaxY(bgImgsView->frame()) + 10;
        postInfoView->setFrame(CGRectMake(0, top, width, postInfoViewHeight));
        postLocationLab->setFrame(CGRectMake(kTextLeft, 0, textWidth, 12));
    } else {
        postLocationLab->setFrame(CGRectMake(kTextLeft, 0, textWidth, postLocationHeight));
    }
    bottomView->setFrame(CGRectMake(0, postLocationHeight, width, postInfoViewHeight - postLocationHeight));
    distanceLab->setFrame(CGRectMake(kTextLeft, 2, 120, kButtonHeight));
    // The buttons are placed from the right edge inwards: comment first, then like, 25 points to
    // its left.
    const CGFloat commentX = width - kRightMargin - kButtonWidth;
    commentBtn->setFrame(CGRectMake(commentX, 2, kButtonWidth, kButtonHeight));
    zanBtn->setFrame(CGRectMake(commentX - 25 - kButtonWidth, 2, kButtonWidth, kButtonHeight));
    CGRect frame = this->frame();
    // Comes last because getHeight reads the info height and the like button's frame set above.
    frame.size.height = getHeight();
    setFrame(frame);
}

CGFloat KLPostDetailView::getHeight() const {
    // Each partial sum is rounded down: 130.8 gives 130, and a photo block of 100.5 then gives
    // 230, before the gap of 10 and the button height are added. The info height is the one from
    // the latest layoutViews.
    CGFloat height = std::floor(textHeight() + postInfoViewHeight + kUserInfoHeight);
    height = std::floor(height + photoBlockHeight());
    return height + 10 + (zanBtn ? zanBtn->frame().size.height : kButtonHeight);
}

void KLPostDetailView::previewWithEntityImages(const std::shared_ptr<PostEntity>& post, const std::vector<std::shared_ptr<UIImage>>& images) {
    postEntity_ = post;
    configUIWithPostEntity();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Three images to a row: index 4 lands in column 1 of row 1. All images are drawn here,
        // with no limit of six.
        auto view = addPhotoView(CGRectMake(static_cast<CGFloat>(i % 3) * kPreviewPitch, static_cast<CGFloat>(i / 3) * kPreviewPitch,
                                            kPreviewSide, kPreviewSide),
                                 static_cast<long>(i));
        view->setBackgroundColor(KLPalette::rgb(179, 179, 179));
        view->setImage(images[i]);
    }
    // Integer division rounds up to whole rows: 3 images make 1 row, 4 make 2 and none make 0.
    const auto rows = static_cast<CGFloat>((images.size() + 2) / 3);
    preview_ = true;
    previewBlockHeight_ = rows * kPreviewSide + (rows * 10 - 10);
    // The formula has one gap fewer than rows, so with no rows it would give -10.
    if (rows == 0) previewBlockHeight_ = 0;
    layoutViews();
    // Hidden buttons keep their frames, so getHeight still reserves their room.
    commentBtn->setHidden(true);
    zanBtn->setHidden(true);
    layoutIfNeeded();
}

void KLPostDetailView::imageTapped(const std::shared_ptr<UITapGestureRecognizer>& tap) {
    auto image = tap ? std::dynamic_pointer_cast<UIImageView>(tap->view()) : nullptr;
    // The delegate is held weakly; once it is gone a tap does nothing.
    auto owner = delegate.lock();
    if (!image || !owner) return;
    owner->imageViewTouched(image);
}
