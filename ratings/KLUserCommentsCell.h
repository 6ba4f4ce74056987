#pragma once
// One received review (nib "KLUserCommentsCell", registered by every list as "commentsCell"):
// the author's avatar (a tap enlarges it), gender icon and name, the star line, the text, its
// date ("MM-dd HH:mm") and the answer line below. A review about the current user
// (isJudgingMe) also shows the action bar ("分享", "去评价", "回复") and the more button (an
// appeal). The cell only reports taps, to a delegate that may answer any of them.
//
// Four fills: a review item of the all-reviews list, the one-review screen's item (an answer
// to the user's own review shows as "回复了我" with "我的评价：" below), a RideDriverReviewEntity
// of a profile's review list, and a UserSimpleEntity's latest review in a role.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/table/UITableViewCell.h"

class KLCommentsSocialActionView;
class KLImageViewForCheck;
class KLLabel;
class KLUserCommentsCell;
class NSLayoutConstraint;
class RideReviewEntity;
class RideDriverReviewEntity;
class UIButton;
class UIImageView;
class UILabel;
class UserSimpleEntity;

class KLUserCommentsCellDelegate {
public:
    virtual ~KLUserCommentsCellDelegate() = default;
    // Each optional: a delegate answers the ones it implements (implements...() says which).
    virtual void moreButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) {}
    virtual void shareButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) {}
    virtual void goJudgeButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) {}
    virtual void feedbackButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) {}
    virtual bool implementsMoreButtonDidClick() const { return false; }
    virtual bool implementsShareButtonDidClick() const { return false; }
    virtual bool implementsGoJudgeButtonDidClick() const { return false; }
    virtual bool implementsFeedbackButtonDidClick() const { return false; }
};

class KLUserCommentsCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLUserCommentsCell";
    static constexpr const char* kReuseIdentifier = "commentsCell";
    // Heights of the action bar's area: with the bar, below a review not about the user, none.
    static constexpr CGFloat kBarAreaWithActions = 50;
    static constexpr CGFloat kBarAreaPlain = 15;
    static constexpr CGFloat kActionBarHeight = 35;

    void awakeFromNib() override;
    void layoutSubviews() override;

    void configCellWithJudgementRoleTypeIsJudingMe(const Json& judgement, long roleType, bool isJudingMe);
    void configCellWithMessageJudgementRoleTypeIsJudingMe(const Json& judgement, long roleType, bool isJudingMe);
    void configCellWithRideDriverReviewEntityRoleType(const std::shared_ptr<RideDriverReviewEntity>& review, long roleType);
    void configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user, long roleType);
    void updateCellWithAvatarUrl(const std::string& avatarUrl, const std::string& bigAvatarUrl,
                                 const std::string& placeholderImageName, const std::string& reviewPersonNickName,
                                 long score, const std::string& reviewContent, const std::string& commentDate,
                                 const std::string& feedback, long gender);

    void moreButtonClickHandler(const id& sender);
    void socialActionBtnClickHandler(const id& sender);

    // The height the cell's constraints give it at that width, as configured now.
    CGFloat fittingHeightForWidth(CGFloat width);

    // "MM-dd HH:mm" of a "yyyyMMddHHmmss" text; empty when it is none.
    static std::string commentDateText(const std::string& serverTime);

    bool isJudgingMe() const { return isJudgingMe_; }
    void setIsJudgingMe(bool on) { isJudgingMe_ = on; }
    bool fromMessage() const { return fromMessage_; }
    void setFromMessage(bool on) { fromMessage_ = on; }
    bool ignoreCheckRole() const { return ignoreCheckRole_; }
    void setIgnoreCheckRole(bool on) { ignoreCheckRole_ = on; }
    long roleType() const { return roleType_; }
    const std::shared_ptr<UserSimpleEntity>& userEntity() const { return userEntity_; }
    std::shared_ptr<KLUserCommentsCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLUserCommentsCellDelegate>& delegate) { delegate_ = delegate; }

    std::weak_ptr<KLImageViewForCheck> lastPersonAvatarImageView;
    std::weak_ptr<UIImageView> genderImageView;
    std::weak_ptr<KLLabel> lastPersonCommentNameLabel;
    std::weak_ptr<UILabel> scoreLabel;
    std::weak_ptr<KLLabel> lastCommentLabel;
    std::weak_ptr<UILabel> lastCommentDateLabel;
    std::weak_ptr<KLLabel> lastCommentFeedBackLabel;
    std::shared_ptr<NSLayoutConstraint> feedBackLabelTopSpaceConstraint;
    std::weak_ptr<UIView> socialActionConstainerView;
    std::shared_ptr<NSLayoutConstraint> socialActionViewHeightConstraint;
    std::weak_ptr<UIButton> moreButton;
    std::shared_ptr<KLCommentsSocialActionView> socialActionView;

private:
    void fillFromRecord(const std::shared_ptr<RideReviewEntity>& review, const std::shared_ptr<UserSimpleEntity>& author);
    void setBarAreaHeight(CGFloat height);
    void ensureActionBar();
    void setFeedbackLine(const std::string& prefix, std::size_t colouredCharacters, const std::string& text);
    void clearFeedbackLine();

    bool isJudgingMe_ = false;
    bool fromMessage_ = false;
    bool ignoreCheckRole_ = false;
    long roleType_ = 0;
    std::shared_ptr<UserSimpleEntity> userEntity_;
    std::weak_ptr<KLUserCommentsCellDelegate> delegate_;
};
