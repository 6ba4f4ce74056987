/*
 * Builds and fills a table row that shows two recommended posts. A registration run during static
 * initialisation supplies the builder of the row: two halves of equal width, whose views are
 * handed to the cell's weak fields, so the view tree is what keeps them alive. Configuration turns
 * the post dictionaries into short-lived records, copies their values into the views and switches
 * the right half's content on or off. Layout then rounds the avatars.
 */
#include "social/feed/KLRecommendCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "social/feed/PostEntity.h"
#include "ui/KLPalette.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLRecommendCell) {}

namespace {

constexpr CGFloat kRecommendAvatarSide = 40;

// Strong references that carry the new views from recommendHalf to the builder; they may go once
// the parent view holds the tree.
struct RecommendHalf {
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIImageView> avatar;
    std::shared_ptr<UILabel> top;
    std::shared_ptr<NQSelectableLabel> bottom;
};

// One half: the avatar at the left, the destination over the topic beside it.
RecommendHalf recommendHalf(const UIViewRef& parent, CGFloat x, CGFloat width) {
    RecommendHalf half;
    half.view = alloc<UIView>();
    half.view->initFromNib(CGRectMake(x, 0, width, KLRecommendCell::kHeight));
    half.avatar = alloc<UIImageView>();
    // Centred vertically: (80 - 40) / 2 puts the avatar at y = 20.
    half.avatar->initFromNib(CGRectMake(15, (KLRecommendCell::kHeight - kRecommendAvatarSide) / 2, kRecommendAvatarSide, kRecommendAvatarSide));
    half.avatar->setContentMode(UIViewContentModeScaleAspectFill);
    half.top = alloc<UILabel>();
    // The text starts 8 points after the avatar (15 + 40 + 8 = 63) and, in a 187-point half, is
    // 117 wide, ending 7 points before the edge.
    half.top->initFromNib(CGRectMake(63, 20, width - 70, 20));
    half.top->setFont(UIFont::systemFontOfSize(14));
    half.top->setTextColor(KLPalette::textMain());
    half.bottom = alloc<NQSelectableLabel>();
    half.bottom->initFromNib(CGRectMake(63, 42, width - 70, 18));
    half.bottom->setFont(UIFont::systemFontOfSize(13));
    half.bottom->setTextColor(KLPalette::accent());
    // Both casts give the list one element type, which its deduction needs, as the two labels are
    // of different classes.
    for (const auto& label : {std::static_pointer_cast<UILabel>(half.top), std::static_pointer_cast<UILabel>(half.bottom)}) {
        label->setNumberOfLines(1);
        label->setLineBreakMode(NSLineBreakByTruncatingTail);
    }
    half.view->addSubview(half.avatar);
    half.view->addSubview(half.top);
    half.view->addSubview(half.bottom);
    parent->addSubview(half.view);
    return half;
}

[[maybe_unused]] const bool kRecommendCellNibRegistered = [] {
    platform::registerNib(KLRecommendCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLRecommendCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLRecommendCell::kHeight));
        const auto left = recommendHalf(cell->contentView(), 0, 187);
        // The halves cover 0 to 187 and 188 to 375, which leaves one point between them.
        const auto right = recommendHalf(cell->contentView(), 188, 187);
        cell->leftView = left.view;
        cell->leftImageView = left.avatar;
        cell->leftTopLabel = left.top;
        cell->leftBottomLabel = left.bottom;
        cell->rightView = right.view;
        cell->rightImageView = right.avatar;
        cell->rightTopLabel = right.top;
        cell->rightBottomLabel = right.bottom;
        return std::vector<id>{cell};
    });
    return true;
}();

// A null or unreadable post still overwrites the avatar and both texts, with the male placeholder
// and empty strings, so a reused cell keeps nothing of its former post.
void fillRecommendHalf(const PostDictionary& post, const std::shared_ptr<UIImageView>& avatar, const std::shared_ptr<UILabel>& top,
                       const std::shared_ptr<NQSelectableLabel>& bottom) {
    auto record = post ? PostEntity::postWithDictionary(*post) : nullptr;
    if (avatar) {
        const bool female = record && record->isAuthorFemale();
        const std::string url = record && record->post_user_info ? record->post_user_info->logourl : std::string();
        UIImageView_WebCache::setImageWithURL(avatar, url, UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour"));
    }
    if (top) top->setText(record ? record->destinationShortAddress() : std::string());
    if (bottom) {
        const std::string topic = record ? record->topicText() : std::string();
        // The old ranges go before the text changes, since they were measured on the former topic.
        bottom->setSelectableRanges({});
        bottom->setText(topic);
        // The length comes from the attributed string, not from topic.size(), which counts UTF-8
        // bytes: "#周末出游#" has 6 characters but 14 bytes.
        bottom->setSelectableRange(NSMakeRange(0, NSAttributedString::attributedStringWithString(topic)->length()));
    }
}

}  // namespace

void KLRecommendCell::configCellWithLeftPostEntityAndRightPostEntity(const PostDictionary& left, const PostDictionary& right) {
    fillRecommendHalf(left, leftImageView.lock(), leftTopLabel.lock(), leftBottomLabel.lock());
    // Decided by the pointer alone: a right post that is present but unreadable still counts as
    // two and shows an empty half.
    const bool two = right != nullptr;
    auto avatar = rightImageView.lock();
    auto top = rightTopLabel.lock();
    auto bottom = rightBottomLabel.lock();
    if (two) fillRecommendHalf(right, avatar, top, bottom);
    // Set in both directions, because a reused cell may have been hidden before. With one post the
    // right half keeps its old content, unseen.
    if (avatar) avatar->setHidden(!two);
    if (top) top->setHidden(!two);
    if (bottom) bottom->setHidden(!two);
}

void KLRecommendCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    for (const auto& weak : {leftImageView, rightImageView}) {
        if (auto avatar = weak.lock()) {
            // Half the width makes a circle, 20 for the 40-point avatar; masking is what clips the
            // picture to it.
            avatar->layer()->setCornerRadius(avatar->bounds().size.width / 2);
            avatar->layer()->setMasksToBounds(true);
        }
    }
}
