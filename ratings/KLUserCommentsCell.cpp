/*
 * Lays out and fills one review row: avatar, name, gender, stars, text, date, answer line and an
 * optional action bar. The nib is built in code and registered under its name; the content view
 * owns the subviews while the cell refers to them weakly. The configure methods take either JSON
 * or entity records, set the role and the height of the bar area, and end in
 * updateCellWithAvatarUrl, which fills the views. That method reads isJudgingMe_ and fromMessage_,
 * so both must be right before it runs. Button taps are passed on to the delegate together with
 * the cell.
 */
#include "ratings/KLUserCommentsCell.h"

#include <cmath>

#include "core/model/ReviewBackEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIScreen.h"
#include "ratings/KLCommentsSocialActionView.h"
#include "ratings/KLReviewItem.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/media/KLImageViewForCheck.h"

KELO_CLASS(KLUserCommentsCell) {}

namespace {

// In the order top, left, bottom, right: 7 above and below the answer, 5 at its sides.
constexpr UIEdgeInsets kFeedbackInsets{7, 5, 7, 5};

// A line count of 0 lets the label wrap over as many lines as the text needs.
std::shared_ptr<KLLabel> commentsLabel(CGFloat fontSize, const UIColorRef& colour, long lines) {
    auto label = alloc<KLLabel>();
    label->initFromNib(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(colour);
    label->setNumberOfLines(lines);
    return label;
}

// A null result is allowed: the code that later changes these constraints checks for it first.
NSLayoutConstraintRef firstLayoutConstraint(const cb::ConstraintRef& constraint) {
    return constraint && !constraint->layoutConstraints().empty() ? constraint->layoutConstraints().front() : nullptr;
}

// A value that is not an object, a missing key and a value that is not a string all give an empty
// text, so callers need no checks of their own.
std::string jsonText(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts the number 1 as well as the string "1". Fractions are cut off, so 1.9 gives 1; text that
// does not start with a number, a missing key or another type gives 0.
long jsonInteger(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || it == object.end()) return 0;
    if (it->is_number()) return static_cast<long>(it->get<double>());
    if (it->is_string()) return std::atol(it->get<std::string>().c_str());
    return 0;
}

std::string answerText(const Json& item) {
    // jsonText also copes with a "review_back" that is null or no object, so such a review counts
    // as unanswered.
    return item.is_object() && item.contains("review_back") ? jsonText(item["review_back"], "content") : std::string();
}

// Registers the nib during static initialisation, so a table or a measuring caller can load it by
// name afterwards.
[[maybe_unused]] const bool kUserCommentsCellNibRegistered = [] {
    platform::registerNib(KLUserCommentsCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLUserCommentsCell>();
        // Just a starting size; fittingHeightForWidth or the table sets the real one.
        cell->initFromNib(CGRectMake(0, 0, 375, 140));
        auto content = cell->contentView();

        auto avatar = alloc<KLImageViewForCheck>();
        avatar->initFromNib(CGRectMake(15, 15, 40, 40));
        content->addSubview(avatar);
        cb::make(avatar, [](cb::Maker& m) {
            m.left().top().equalToSuperview().offset(15);
            m.size().equalTo(CGSizeMake(40, 40));
        });
        auto name = commentsLabel(14, KLPalette::textMain(), 1);
        content->addSubview(name);
        cb::make(name, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(avatar).right()).offset(10);
            m.top().equalToSuperview().offset(15);
            m.height().equalTo(20);
        });
        auto gender = alloc<UIImageView>();
        gender->initFromNib(CGRectMake(0, 0, 12, 12));
        content->addSubview(gender);
        cb::make(gender, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(name).right()).offset(4);
            m.centerY().equalTo(name);
            m.size().equalTo(CGSizeMake(12, 12));
        });
        auto score = alloc<UILabel>();
        score->initFromNib(CGRectZero);
        score->setFont(UIFont::systemFontOfSize(12));
        score->setTextColor(KLPalette::textPlaceholder());
        score->setTextAlignment(NSTextAlignmentRight);
        content->addSubview(score);
        cb::make(score, [&](cb::Maker& m) {
            m.right().equalToSuperview().offset(-15);
            m.centerY().equalTo(name);
            // Keeps the gender icon, and with it the name, at least 8 points from the score.
            // Without this a long name could run underneath it.
            m.left().greaterThanOrEqualTo(cb::attr(gender).right()).offset(8);
        });
        auto text = commentsLabel(14, KLPalette::textMain(), 0);
        content->addSubview(text);
        // No height is set here or for the answer below, so both labels grow with their text and
        // push down what follows.
        cb::make(text, [&](cb::Maker& m) {
            m.left().equalTo(name);
            m.right().equalToSuperview().offset(-15);
            m.top().equalTo(cb::attr(name).bottom()).offset(6);
        });
        auto date = alloc<UILabel>();
        date->initFromNib(CGRectZero);
        date->setFont(UIFont::systemFontOfSize(12));
        date->setTextColor(KLPalette::textPlaceholder());
        content->addSubview(date);
        cb::make(date, [&](cb::Maker& m) {
            m.left().equalTo(name);
            m.top().equalTo(cb::attr(text).bottom()).offset(6);
            m.height().equalTo(16);
        });
        auto more = UIButton::buttonWithType(UIButtonTypeCustom);
        more->setTitle("•••", UIControlStateNormal);
        more->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        more->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        content->addSubview(more);
        cb::make(more, [&](cb::Maker& m) {
            m.right().equalToSuperview().offset(-10);
            m.centerY().equalTo(date);
            m.size().equalTo(CGSizeMake(36, 24));
        });
        auto feedback = commentsLabel(13, KLPalette::textSecondary(), 0);
        feedback->setBackgroundColor(KLPalette::pageBackground());
        content->addSubview(feedback);
        // Kept because the gap above the answer is switched between 10 and 0 as answers come and
        // go.
        cb::ConstraintRef feedbackTop;
        cb::make(feedback, [&](cb::Maker& m) {
            m.left().equalTo(name);
            m.right().equalToSuperview().offset(-15);
            feedbackTop = m.top().equalTo(cb::attr(date).bottom()).offset(10);
        });
        auto container = alloc<UIView>();
        container->initFromNib(CGRectZero);
        container->setBackgroundColor(UIColor::clearColor());
        // The action bar stays in the container once it is added, so clipping is what hides the
        // part that does not fit when the area is made smaller.
        container->setClipsToBounds(true);
        content->addSubview(container);
        cb::ConstraintRef barHeight;
        cb::make(container, [&](cb::Maker& m) {
            m.left().right().equalToSuperview();
            m.top().equalTo(cb::attr(feedback).bottom()).offset(10);
            // Closes the vertical chain from the top of the content through name, text, date,
            // answer and bar to the bottom. Without it the content would have no height of its own
            // to measure.
            m.bottom().equalToSuperview();
            barHeight = m.height().equalTo(KLUserCommentsCell::kBarAreaPlain);
        });

        // Assigned after the views were added to the content view, which keeps them alive; the
        // cell's own references to them are weak.
        cell->lastPersonAvatarImageView = avatar;
        cell->genderImageView = gender;
        cell->lastPersonCommentNameLabel = name;
        cell->scoreLabel = score;
        cell->lastCommentLabel = text;
        cell->lastCommentDateLabel = date;
        cell->lastCommentFeedBackLabel = feedback;
        cell->feedBackLabelTopSpaceConstraint = firstLayoutConstraint(feedbackTop);
        cell->socialActionConstainerView = container;
        cell->socialActionViewHeightConstraint = firstLayoutConstraint(barHeight);
        cell->moreButton = more;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLUserCommentsCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    isJudgingMe_ = false;
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    if (auto feedback = lastCommentFeedBackLabel.lock()) feedback->setEdgeInsets(kFeedbackInsets);
    if (auto more = moreButton.lock()) {
        more->addTarget(self(), SEL("moreButtonClickHandler:", &KLUserCommentsCell::moreButtonClickHandler),
                        UIControlEventTouchUpInside);
    }
}

void KLUserCommentsCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (auto avatar = lastPersonAvatarImageView.lock()) {
        // Half the height turns the square avatar into a circle, 20 for a side of 40. It is done
        // at layout time because the radius follows the current bounds.
        avatar->layer()->setCornerRadius(avatar->bounds().size.height / 2);
        avatar->setClipsToBounds(true);
    }
}

// Measures the row for a given width, so the cell has to be filled first. It changes the cell's
// frame, which makes it suited to a cell kept for measuring.
CGFloat KLUserCommentsCell::fittingHeightForWidth(CGFloat width) {
    CGRect frame = this->frame();
    frame.size.width = width;
    setFrame(frame);
    // The content view gets the width directly, without waiting for a layout pass of the cell.
    contentView()->setFrame(CGRectMake(0, 0, width, frame.size.height));
    const CGSize size = contentView()->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                   UILayoutPriorityFittingSizeLevel);
    return std::ceil(size.height);
}

// Turns "20260105083000" into "01-05 08:30". An empty or unreadable time gives an empty text,
// which leaves the date label blank.
std::string KLUserCommentsCell::commentDateText(const std::string& serverTime) {
    NSDateFormatter parser;
    parser.setDateFormat("yyyyMMddHHmmss");
    auto date = parser.dateFromString(serverTime);
    if (!date) return {};
    NSDateFormatter shown;
    shown.setDateFormat("MM-dd HH:mm");
    return shown.stringFromDate(*date);
}

void KLUserCommentsCell::setBarAreaHeight(CGFloat height) {
    if (socialActionViewHeightConstraint) socialActionViewHeightConstraint->setConstant(height);
}

// Adds the bar the first time a row needs it and keeps it for later reuse of the cell. If the
// container is gone, socialActionView stays null, which is why callers check it afterwards.
void KLUserCommentsCell::ensureActionBar() {
    if (socialActionView) return;
    auto container = socialActionConstainerView.lock();
    if (!container) return;
    socialActionView = alloc<KLCommentsSocialActionView>();
    socialActionView->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kActionBarHeight));
    container->addSubview(socialActionView);
    // The three buttons share one handler, which tells them apart by the sender.
    for (const auto& button : {socialActionView->shareBtn, socialActionView->goJudgeBtn, socialActionView->feedbackBtn}) {
        button->addTarget(self(), SEL("socialActionBtnClickHandler:", &KLUserCommentsCell::socialActionBtnClickHandler),
                          UIControlEventTouchUpInside);
    }
}

void KLUserCommentsCell::configCellWithJudgementRoleTypeIsJudingMe(const Json& judgement, long roleType,
                                                                    bool isJudingMe) {
    roleType_ = roleType;
    // Set before the update at the end, which chooses the answer's prefix and the visibility of
    // the more button by it.
    isJudgingMe_ = isJudingMe;
    const auto author = KLReviewItem::author(judgement, roleType);
    if (isJudingMe) {
        setBarAreaHeight(kBarAreaWithActions);
        ensureActionBar();
        if (socialActionView) socialActionView->setJudgement(judgement);
    } else {
        // A reused cell may still have the taller area from an earlier row, so the height is set
        // in both branches.
        setBarAreaHeight(kBarAreaPlain);
    }
    // Only 1 selects the male pictures; any other value, including the 0 of a missing gender,
    // selects the female ones.
    const long gender = jsonInteger(author, "gender");
    updateCellWithAvatarUrl(jsonText(author, "logourl"), jsonText(author, "bigLogourl"),
                            gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour",
                            jsonText(judgement, "reviewee_user_nickname"), KLReviewItem::score(judgement),
                            jsonText(judgement, "content"), jsonText(judgement, "create_time"), answerText(judgement), gender);
}

// The variant for message lists. It does not set fromMessage_, so that flag has to be in place
// already for the "回复了我" wording to appear.
void KLUserCommentsCell::configCellWithMessageJudgementRoleTypeIsJudingMe(const Json& judgement, long roleType,
                                                                           bool isJudingMe) {
    roleType_ = roleType;
    isJudgingMe_ = isJudingMe;
    const auto author = KLReviewItem::author(judgement, roleType);
    std::string text = jsonText(judgement, "content");
    std::string feedback = answerText(judgement);
    if (isJudingMe) {
        setBarAreaHeight(kBarAreaWithActions);
        ensureActionBar();
        if (socialActionView) socialActionView->setJudgement(judgement);
    } else {
        setBarAreaHeight(0);
        // Here the other person's answer is the news, so it becomes the main text and the user's
        // own review moves to the answer line. With content "准时" and answer "谢谢", the row shows
        // "谢谢" above "我的评价：准时" when fromMessage_ is set.
        std::swap(text, feedback);
    }
    const long gender = jsonInteger(author, "gender");
    updateCellWithAvatarUrl(jsonText(author, "logourl"), jsonText(author, "bigLogourl"),
                            gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour", jsonText(author, "name"),
                            KLReviewItem::score(judgement), text, jsonText(judgement, "create_time"), feedback, gender);
    // Must come after the update, which would show the button again when isJudgingMe_ is true.
    if (auto more = moreButton.lock()) more->setHidden(true);
}

// Either argument may be null; the row is then filled with empty texts and a score of 0, which
// also wipes what a reused cell showed before. isJudgingMe_ is not touched and stays false from
// awakeFromNib unless a JSON method set it.
void KLUserCommentsCell::fillFromRecord(const std::shared_ptr<RideReviewEntity>& review,
                                        const std::shared_ptr<UserSimpleEntity>& author) {
    setBarAreaHeight(0);
    // Gives the two wrapping labels a line width in advance, so their heights can be worked out
    // before layout. A screen 375 wide gives 280.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 95;
    if (auto text = lastCommentLabel.lock()) text->setPreferredMaxLayoutWidth(width);
    if (auto feedback = lastCommentFeedBackLabel.lock()) feedback->setPreferredMaxLayoutWidth(width);
    const long gender = author ? author->gender : 0;
    updateCellWithAvatarUrl(author ? author->logourl : std::string(), author ? author->bigLogourl : std::string(),
                            gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour",
                            review ? review->reviewee_user_nickname : std::string(), review ? review->score : 0,
                            review ? review->content : std::string(), review ? review->create_time : std::string(),
                            review && review->review_back ? review->review_back->content : std::string(), gender);
}

void KLUserCommentsCell::configCellWithRideDriverReviewEntityRoleType(const std::shared_ptr<RideDriverReviewEntity>& review,
                                                                      long roleType) {
    roleType_ = roleType;
    // With role 2 the passenger is the author, otherwise the driver is. Without a review the
    // author is null too.
    fillFromRecord(review, review ? (roleType == 2 ? review->passenger_info : review->driver_info) : nullptr);
}

void KLUserCommentsCell::configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user, long roleType) {
    userEntity_ = user;
    roleType_ = roleType;
    std::shared_ptr<RideReviewEntity> review;
    std::shared_ptr<UserSimpleEntity> author;
    if (user) {
        // Role 2 shows the last review the user received as a driver, which a passenger wrote;
        // other roles show the reverse.
        const bool asDriver = roleType == 2;
        review = asDriver ? std::static_pointer_cast<RideReviewEntity>(user->as_driver_last_review)
                          : std::static_pointer_cast<RideReviewEntity>(user->as_passenger_last_review);
        bool authorIsPassenger = asDriver;
        // With ignoreCheckRole_ set, a user without a review in the wanted role falls back to the
        // one from the other role.
        if (!review && ignoreCheckRole_) {
            review = asDriver ? std::static_pointer_cast<RideReviewEntity>(user->as_passenger_last_review)
                              : std::static_pointer_cast<RideReviewEntity>(user->as_driver_last_review);
            // The author's side has to flip with the fallback. For role 2 the review found is then
            // one received as a passenger, so its author is in driver_info.
            authorIsPassenger = !asDriver;
        }
        if (review) author = authorIsPassenger ? review->passenger_info : review->driver_info;
    }
    // Called even without a user, so that a reused cell does not keep the previous person's
    // review.
    fillFromRecord(review, author);
}

// colouredCharacters counts from the start of the prefix and must not exceed the length of the
// whole line: 1 colours 我 in "我的回复：", 2 colours Ta in "Ta的回复：".
void KLUserCommentsCell::setFeedbackLine(const std::string& prefix, std::size_t colouredCharacters, const std::string& text) {
    // clearFeedbackLine may have set the gap to 0 for an earlier row, so the gap and the insets
    // are restored each time.
    if (feedBackLabelTopSpaceConstraint) feedBackLabelTopSpaceConstraint->setConstant(10);
    auto label = lastCommentFeedBackLabel.lock();
    if (!label) return;
    label->setEdgeInsets(kFeedbackInsets);
    auto line = NSMutableAttributedString::attributedStringWithString(prefix + text);
    line->addAttribute(NSFontAttributeName, Value(label->font()), NSMakeRange(0, line->length()));
    line->addAttribute(NSForegroundColorAttributeName, Value(label->textColor()), NSMakeRange(0, line->length()));
    // Added last so that it replaces the label's own colour, which the line before gave to the
    // whole text.
    line->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), NSMakeRange(0, colouredCharacters));
    label->setAttributedText(line);
}

// Takes the gap, the insets and the text away together. With the text alone removed, the 10 points
// above and the 7 at top and bottom could still leave an empty strip in the row.
void KLUserCommentsCell::clearFeedbackLine() {
    if (feedBackLabelTopSpaceConstraint) feedBackLabelTopSpaceConstraint->setConstant(0);
    auto label = lastCommentFeedBackLabel.lock();
    if (!label) return;
    label->setEdgeInsets(UIEdgeInsets{});
    label->setText("");
}

void KLUserCommentsCell::updateCellWithAvatarUrl(const std::string& avatarUrl, const std::string& bigAvatarUrl,
                                                 const std::string& placeholderImageName,
                                                 const std::string& reviewPersonNickName, long score,
                                                 const std::string& reviewContent, const std::string& commentDate,
                                                 const std::string& feedback, long gender) {
    if (auto avatar = lastPersonAvatarImageView.lock()) {
        UIImageView_WebCache::setImageWithURL(avatar, avatarUrl, UIImage::imageNamed(placeholderImageName));
        // The picture to open falls back to the small address when there is no large one.
        avatar->setImageUrl(bigAvatarUrl.empty() ? avatarUrl : bigAvatarUrl);
        avatar->setRoundedCornerFrom(true);
    }
    if (auto icon = genderImageView.lock()) icon->setImage(UIImage::imageNamed(gender == 1 ? "icon_male" : "icon_female"));
    if (auto name = lastPersonCommentNameLabel.lock()) name->setText(reviewPersonNickName);
    if (auto text = lastCommentLabel.lock()) text->setText(reviewContent);
    if (auto date = lastCommentDateLabel.lock()) date->setText(commentDateText(commentDate));
    auto stars = scoreLabel.lock();
    // Three wordings are possible. A review of me shows my reply, a row outside messages shows the
    // other person's reply, and a message row that is not about me says that they replied and
    // quotes my review.
    if (isJudgingMe_ || !fromMessage_) {
        if (stars) stars->setText(NSString::stringWithFormat("给了%ld星评价", score));
        if (feedback.empty()) clearFeedbackLine();
        else if (isJudgingMe_) setFeedbackLine("我的回复：", 1, feedback);
        else setFeedbackLine("Ta的回复：", 2, feedback);
    } else {
        if (stars) stars->setText("回复了我");
        // Unlike the branch above, this one keeps the line even when the text is empty, so the
        // prefix then stands alone.
        setFeedbackLine("我的评价：", 1, feedback);
    }
    if (auto more = moreButton.lock()) more->setHidden(!isJudgingMe_);
    // The mark has to come first, because updateConstraintsIfNeeded does work only for a view
    // marked as needing it.
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
}

// The delegate is asked whether it handles the tap before it is called, so it may leave out this
// method and the three below.
void KLUserCommentsCell::moreButtonClickHandler(const id&) {
    auto target = delegate();
    if (target && target->implementsMoreButtonDidClick()) target->moreButtonDidClick(self<KLUserCommentsCell>());
}

// Passes on this cell and not the review, so the delegate has to find the review from the cell. A
// tap without a delegate is ignored.
void KLUserCommentsCell::socialActionBtnClickHandler(const id& sender) {
    auto target = delegate();
    if (!target || !socialActionView) return;
    auto me = self<KLUserCommentsCell>();
    // The sender is compared by identity with the buttons of this cell's own bar.
    if (sender == socialActionView->shareBtn) {
        if (target->implementsShareButtonDidClick()) target->shareButtonDidClick(me);
    } else if (sender == socialActionView->goJudgeBtn) {
        if (target->implementsGoJudgeButtonDidClick()) target->goJudgeButtonDidClick(me);
    } else if (sender == socialActionView->feedbackBtn) {
        if (target->implementsFeedbackButtonDidClick()) target->feedbackButtonDidClick(me);
    }
}
