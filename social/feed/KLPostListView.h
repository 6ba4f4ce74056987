#pragma once
// The post card of every feed: the author (circular avatar with the placeholder by gender, name,
// sex mark, certified-driver mark), the relative time, the place the author wants to go
// ("北京·北京西站", "还没想好" without one), the text led by its orange topic (three lines, then
// "全文"), a grid of up to six photos, the author's own position, "距我" and the distance, and
// the like and reply buttons. The card measures itself: getHeight is the bottom of the
// position area after setPostEntity.
//
// Photo grid: one photo is one 140-point box; two to six are 70-point boxes on a 75-point pitch,
// two a row for exactly four and three a row otherwise, each tagged with its index. The grid
// hangs 10 points under the text when the text fits three lines, else 25 (room for "全文").

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"
#include "social/feed/KLPostAuthorHeader.h"

class NQSelectableLabel;
class PostEntity;
class UIButton;
class UIImageView;
class UILabel;
class UITapGestureRecognizer;
class KLPostListView;

class KLPostListViewDelegate {
public:
    virtual ~KLPostListViewDelegate() = default;
    virtual void imageViewTouchedSender(const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<KLPostListView>& sender) = 0;
};

class KLPostListView : public UIView {
public:
    static constexpr int kDestLocationTag = 333;
    static constexpr CGFloat kTextLeft = 66;
    static constexpr CGFloat kRightMargin = 15;
    static constexpr CGFloat kSinglePhotoSide = 140;
    static constexpr CGFloat kPhotoSide = 70;
    static constexpr CGFloat kPhotoPitch = 75;

    // The first object of the layout resource "KLPostListView", as wide as the screen.
    static std::shared_ptr<KLPostListView> loadFromNib();

    void setPostEntity(const std::shared_ptr<PostEntity>& post);
    const std::shared_ptr<PostEntity>& postEntity() const { return postEntity_; }
    CGFloat getHeight() const;
    // The number of lines the text takes in the label's font at its width.
    long getCacultedStringFromLabel(const std::shared_ptr<UILabel>& label, const std::string& text) const;
    // A grid image's tap: hands the image view and the card to the delegate.
    void browerImage(const std::shared_ptr<UITapGestureRecognizer>& tap);

    // Photo area height by photo count: 140 for one, 70 for two or three, 145 for four to six.
    static CGFloat photoAreaHeight(std::size_t count);
    // The frame of photo `index` of `count` in the grid.
    static CGRect photoFrame(std::size_t index, std::size_t count);

    bool maxLineIs3 = true;
    std::shared_ptr<UIView> userInfoView, bgImgsView, postInfoView, bottomView;
    std::shared_ptr<UIImageView> userIcon, userSex, verifiedDriver;
    std::shared_ptr<UILabel> userName, timeLabel, moreLabel, distanceLab, postLocationLab;
    std::shared_ptr<UIButton> wantToBtn, destLocation, zanBtn, commentBtn;
    std::shared_ptr<NQSelectableLabel> contentLabel;
    std::vector<std::string> imgArray, bigImgArray;
    std::vector<std::shared_ptr<UIImageView>> groupImgArr;
    // The layout constants of the post shown.
    CGFloat postLocationHeight = 0, imgViewSpace = 10, postInfoViewHeight = 25;
    std::weak_ptr<KLPostListViewDelegate> delegate;

    void buildLayout(CGFloat width);

    // Where the bottom bar ends, from the card's right edge: the like and reply buttons stand
    // at its end. A list with a floating publish button keeps the button's column free, so that
    // no card's buttons pass under it; others end at the right margin.
    CGFloat barRightInset() const { return barRightInset_; }
    void setBarRightInset(CGFloat inset);

private:
    KLPostAuthorHeader authorHeader_;
    void layoutCard();

    std::shared_ptr<PostEntity> postEntity_;
    CGFloat barRightInset_ = kRightMargin;
};
