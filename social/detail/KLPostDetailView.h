#pragma once
// The header of the post detail: one post in full (no three-line cut), the author with his
// marks, the time, the destination ("北京·北京西站"; "还没想好" and disabled without one), the
// orange topic before the text (the topic is the label's selectable range), up to six photos,
// the place of posting, "距我" and the distance, and the reply and like buttons. The detail
// screen wires the buttons, the avatar and the text itself; photo taps reach the delegate with
// the tapped view (its tag is the photo's index).
//
// Photo grid as on the cards: one 140-point box, else 70-point boxes on a 75-point pitch, two a
// row for exactly four photos and three otherwise. getHeight measures the text at the screen
// width less 81 and adds the author block, the place block, the photo block, 10 and the
// buttons' 20.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"
#include "social/feed/KLPostAuthorHeader.h"

class NQSelectableLabel;
class NSAttributedString;
class PostEntity;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UITapGestureRecognizer;

class KLPostDetailViewDelegate {
public:
    virtual ~KLPostDetailViewDelegate() = default;
    virtual void imageViewTouched(const std::shared_ptr<UIImageView>& imageView) { (void)imageView; }
};

class KLPostDetailView : public UIView {
public:
    static constexpr const char* kNibName = "KLPostDetailView";
    static constexpr CGFloat kTextLeft = 66;
    static constexpr CGFloat kRightMargin = 15;
    static constexpr CGFloat kUserInfoHeight = 64;
    static constexpr CGFloat kButtonWidth = 50;
    static constexpr CGFloat kButtonHeight = 20;
    static constexpr CGFloat kPreviewSide = 140;
    static constexpr CGFloat kPreviewPitch = 145;

    // The first view of the layout file, as wide as the screen.
    static std::shared_ptr<KLPostDetailView> initPostView();

    void setPostEntity(const std::shared_ptr<PostEntity>& post);
    const std::shared_ptr<PostEntity>& postEntity() const { return postEntity_; }
    CGFloat getHeight() const;
    // A post whose photos are images at hand (not yet uploaded): 140-point boxes three a row,
    // the place label under them, no buttons.
    void previewWithEntityImages(const std::shared_ptr<PostEntity>& post, const std::vector<std::shared_ptr<UIImage>>& images);
    void imageTapped(const std::shared_ptr<UITapGestureRecognizer>& tap);

    std::shared_ptr<UIView> userInfoView, bgImgsView, postInfoView, bottomView;
    std::shared_ptr<UIImageView> userIcon, userSex, verifiedDriver;
    std::shared_ptr<UILabel> userName, timeLabel, postLocationLab, distanceLab;
    std::shared_ptr<UIButton> wantToBtn, destLocation, zanBtn, commentBtn;
    std::shared_ptr<NQSelectableLabel> contentLabel;
    std::vector<std::string> imgArray, bigImgArray;
    std::vector<std::shared_ptr<UIImageView>> groupImgArr;
    // The layout constants of the post shown.
    CGFloat postLocationHeight = 0, postInfoViewHeight = 25, imgViewSpace = 10;
    std::weak_ptr<KLPostDetailViewDelegate> delegate;

    void buildLayout(CGFloat width);

private:
    KLPostAuthorHeader authorHeader_;
    void configUIWithPostEntity();
    void setupImageGroupView();
    void layoutViews();
    CGFloat textHeight() const;
    std::shared_ptr<UIImageView> addPhotoView(const CGRect& frame, long tag);
    // The photo block's height for the thumbnails held (0 without).
    CGFloat photoBlockHeight() const;

    std::shared_ptr<PostEntity> postEntity_;
    std::shared_ptr<NSAttributedString> measuredText_;
    // Set by a preview: the block's height and the place label's own frame.
    bool preview_ = false;
    CGFloat previewBlockHeight_ = 0;
};
