#pragma once
// The author row over a post, the same in the feed's cards and on the post's own page: the
// round portrait, the name followed by the sex and certified-driver marks, the relative time
// at the right, and "想去" with the place the author wants to go.

#include <memory>

#include "platform/uikit/view/UIView.h"
#include "ui/UILabel+Plain.h"

class PostEntity;
class UIColor;
class UIButton;
class UIImageView;
class UILabel;

struct KLPostAuthorHeader {
    static constexpr CGFloat kTextLeft = 66;
    static constexpr CGFloat kRightMargin = 15;

    std::shared_ptr<UIView> view;
    std::shared_ptr<UIImageView> icon, sex, verified;
    std::shared_ptr<UILabel> name, time;
    std::shared_ptr<UIButton> wantTo, destination;

    // The row's views, `height` high across `width`.
    static KLPostAuthorHeader build(CGFloat width, CGFloat height);
    // The author, the time and the destination of `post` ("还没想好" without one); returns
    // whether the post names a destination.
    bool show(const PostEntity& post) const;
    // The name as wide as it reads (leaving room for the time), the marks right after it.
    void layoutName(CGFloat width) const;
    // The row added to a post view and handed to its members of the author row.
    template <class PostView>
    void placeIn(PostView& post) const {
        post.addSubview(view);
        post.userInfoView = view;
        post.userIcon = icon;
        post.userName = name;
        post.userSex = sex;
        post.verifiedDriver = verified;
        post.timeLabel = time;
        post.wantToBtn = wantTo;
        post.destLocation = destination;
    }
};

// A label of the post's views in the system font of `size`, added to `parent`.
// An empty image view added to `parent`.
std::shared_ptr<UIImageView> postViewImage(const UIViewRef& parent);
