// The review cell: the four fills (texts, orange prefixes, "回复了我", bar heights 50/15/0, the
// more button), the answer button's states, the date, and taps reaching only a delegate that
// answers them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "ratings/KLCommentsSocialActionView.h"
#include "ratings/KLUserCommentsCell.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/media/KLImageViewForCheck.h"

namespace {


// The two parties differ in every field a fill may pick, so an assertion shows which source was
// used. The passenger's name is "小王" while reviewee_user_nickname is "乘客小王", the genders are 1 and
// 2, and only the driver has a bigLogourl.
Json reviewItem() {
    return {{"id", 41},
            {"ride_id", 8823},
            {"score", 4},
            {"content", "车很干净"},
            {"create_time", "20260105083000"},
            {"reviewee_user_nickname", "乘客小王"},
            {"passenger_info", {{"cid", "p1"}, {"name", "小王"}, {"logourl", "http://x/p.jpg"}, {"gender", 1}}},
            {"driver_info", {{"cid", "d1"}, {"name", "老李"}, {"logourl", "http://x/d.jpg"}, {"bigLogourl", "http://x/D.jpg"}, {"gender", 2}}},
            {"review_closed", false}};
}

// Keeps the callbacks in the order they arrive. Each overridden callback is paired with its
// implements...() returning true, because the base class answers false and the cell asks before it
// calls.
class Taps : public KLUserCommentsCellDelegate, public NSObject {
public:
    std::vector<std::string> seen;
    void moreButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { seen.push_back("more"); }
    void shareButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { seen.push_back("share"); }
    void feedbackButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { seen.push_back("feedback"); }
    bool implementsMoreButtonDidClick() const override { return true; }
    bool implementsShareButtonDidClick() const override { return true; }
    bool implementsFeedbackButtonDidClick() const override { return true; }
    // No go-judge: that tap does nothing.
};

class CommentsCellTest : public kelotest::UIKitTest {
protected:
    // Goes through the nib so that the outlets and constraints the tests read are connected. A
    // missing or differently typed first object records a failure and returns null. EXPECT is used
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    std::shared_ptr<KLUserCommentsCell> makeCell() {
        auto objects = UINib::nibWithNibName(KLUserCommentsCell::kNibName, nullptr)->instantiateWithOwner(nullptr, {});
        auto cell = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserCommentsCell>(objects.front());
        EXPECT_TRUE(cell);
        return cell;
    }
    // Reads the attributed text when there is one and the plain text otherwise, so the comparison
    // works whichever way the line was set or emptied.
    static std::string feedbackText(const KLUserCommentsCell& cell) {
        auto label = cell.lastCommentFeedBackLabel.lock();
        return label->attributedText() ? label->attributedText()->string() : label->text();
    }
    // How many leading characters of the answer line are orange.
    static std::size_t orangePrefix(const KLUserCommentsCell& cell) {
        auto text = cell.lastCommentFeedBackLabel.lock()->attributedText();
        if (!text || text->length() == 0) return 0;
        NSRange range{};
        // The call writes the extent of the attribute run at index 0 into range. For "我的回复：谢谢"
        // with only "我" in the accent colour the run is one character long, so the result is 1; a
        // first run in another colour gives 0.
        Value colour = text->attributeAtIndex(NSForegroundColorAttributeName, 0, &range);
        auto c = std::dynamic_pointer_cast<UIColor>(colour.object());
        return c && c->isEqual(KLPalette::accent().get()) ? range.length : 0;
    }
};

// Role 2 takes the passenger as author and role 1 the driver. The list rows expect the name from
// reviewee_user_nickname, the one-review rows the name inside passenger_info or driver_info, which
// is why "乘客小王" turns into "小王" or "老李" further down the table.
TEST_F(CommentsCellTest, TheFourFillsShowTheirTextsPrefixesAndBars) {
    Json answered = reviewItem();
    // The presence of review_back is what makes an item answered; reviewItem() itself has none.
    answered["review_back"] = {{"content", "谢谢"}};
    struct Case {
        const char* what;
        std::function<void(KLUserCommentsCell&)> fill;
        std::string name, stars, text, feedback;
        std::size_t orange;
        CGFloat bar;
        bool moreHidden;
    } const cases[] = {
        {"list, about me, answered", [&](KLUserCommentsCell& c) { c.configCellWithJudgementRoleTypeIsJudingMe(answered, 2, true); },
         "乘客小王", "给了4星评价", "车很干净", "我的回复：谢谢", 1, 50, false},
        {"list, another user's", [&](KLUserCommentsCell& c) { c.configCellWithJudgementRoleTypeIsJudingMe(answered, 1, false); },
         "乘客小王", "给了4星评价", "车很干净", "Ta的回复：谢谢", 2, 15, true},
        {"list, unanswered", [&](KLUserCommentsCell& c) { c.configCellWithJudgementRoleTypeIsJudingMe(reviewItem(), 2, true); },
         "乘客小王", "给了4星评价", "车很干净", "", 0, 50, false},
        {"one review about me", [&](KLUserCommentsCell& c) {
             // The flag is on before the fill runs. Compared with the first row, which is also
             // about the user and also has the bar of 50, this one expects the more button hidden.
             c.setFromMessage(true);
             c.configCellWithMessageJudgementRoleTypeIsJudingMe(answered, 2, true);
         },
         "小王", "给了4星评价", "车很干净", "我的回复：谢谢", 1, 50, true},
        {"an answer to my review", [&](KLUserCommentsCell& c) {
             // Here the two texts change places: the answer "谢谢" becomes the main text and the
             // review "车很干净" moves to the line below. No bar area is left, not even the 15 points
             // of a list row.
             c.setFromMessage(true);
             c.configCellWithMessageJudgementRoleTypeIsJudingMe(answered, 1, false);
         },
         "老李", "回复了我", "谢谢", "我的评价：车很干净", 1, 0, true},
        {"my review not answered yet", [&](KLUserCommentsCell& c) {
             // Without review_back the main text is empty, but the lower line still holds the
             // user's own review, so its spacing stays at 10.
             c.setFromMessage(true);
             c.configCellWithMessageJudgementRoleTypeIsJudingMe(reviewItem(), 1, false);
         },
         "老李", "回复了我", "", "我的评价：车很干净", 1, 0, true},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh cell, so a flag such as fromMessage or a text from an earlier row
        // cannot influence the next one.
        auto cell = makeCell();
        ASSERT_TRUE(cell);
        c.fill(*cell);
        EXPECT_EQ(cell->lastPersonCommentNameLabel.lock()->text(), c.name) << c.what;
        EXPECT_EQ(cell->scoreLabel.lock()->text(), c.stars) << c.what;
        EXPECT_EQ(cell->lastCommentLabel.lock()->text(), c.text) << c.what;
        EXPECT_EQ(feedbackText(*cell), c.feedback) << c.what;
        EXPECT_EQ(orangePrefix(*cell), c.orange) << c.what;
        // The gap above the answer line has to collapse together with the line, otherwise an
        // unanswered review would keep 10 points of blank space.
        EXPECT_EQ(cell->feedBackLabelTopSpaceConstraint->constant(), c.feedback.empty() ? 0 : 10) << c.what;
        EXPECT_EQ(cell->socialActionViewHeightConstraint->constant(), c.bar) << c.what;
        EXPECT_EQ(cell->moreButton.lock()->isHidden(), c.moreHidden) << c.what;
        // From "20260105083000" the year and the seconds are dropped: month 01, day 05, hour 08,
        // minute 30.
        EXPECT_EQ(cell->lastCommentDateLabel.lock()->text(), "01-05 08:30") << c.what;
    }
}

// One cell is filled three times on purpose: as in a reused table cell, each fill must replace the
// icon, avatar and score left by the one before.
TEST_F(CommentsCellTest, AuthorAvatarPlaceholderAndGenderFollowTheRole) {
    auto cell = makeCell();
    ASSERT_TRUE(cell);
    cell->configCellWithJudgementRoleTypeIsJudingMe(reviewItem(), 2, false);  // passenger author, male, no big avatar
    EXPECT_EQ(cell->genderImageView.lock()->image(), UIImage::imageNamed("icon_male"));
    EXPECT_EQ(cell->lastPersonAvatarImageView.lock()->imageUrl(), "http://x/p.jpg");
    cell->configCellWithJudgementRoleTypeIsJudingMe(reviewItem(), 1, false);  // driver author, female, big avatar
    EXPECT_EQ(cell->genderImageView.lock()->image(), UIImage::imageNamed("icon_female"));
    EXPECT_EQ(cell->lastPersonAvatarImageView.lock()->imageUrl(), "http://x/D.jpg");
    Json zero = reviewItem();
    // Zero is a real score and must appear as a number, not be taken for a missing one.
    zero["score"] = 0;
    cell->configCellWithJudgementRoleTypeIsJudingMe(zero, 1, false);
    EXPECT_EQ(cell->scoreLabel.lock()->text(), "给了0星评价");
    // Ten digits end after the hour, so there are no minutes to show and the result is empty
    // instead of a partial date.
    EXPECT_EQ(KLUserCommentsCell::commentDateText("2026010508"), "");
}

// An answer takes precedence over closing: the row that is both closed and answered reads "已回复",
// not "回复超时".
TEST_F(CommentsCellTest, TheAnswerButtonTellsClosedAnsweredOrOpen) {
    struct Case {
        bool closed;
        bool answered;
        const char* title;
        const char* image;
        bool grey;
    } const cases[] = {
        {false, false, "回复", "icon_comment", false},
        {true, false, "回复超时", "icon_comment_gray", true},
        {false, true, "已回复", "icon_comment_gray", true},
        {true, true, "已回复", "icon_comment_gray", true},
    };
    auto bar = alloc<KLCommentsSocialActionView>();
    bar->initWithFrame(CGRectMake(0, 0, 375, 35));
    EXPECT_EQ(bar->shareBtn->titleForState(UIControlStateNormal), "分享");
    EXPECT_EQ(bar->goJudgeBtn->titleForState(UIControlStateNormal), "去评价");
    // The three buttons share the width equally: 375 / 3 = 125, so the third one starts at 250.
    EXPECT_DOUBLE_EQ(bar->feedbackBtn->frame().origin.x, 250);
    for (const Case& c : cases) {
        Json item = reviewItem();
        item["review_closed"] = c.closed;
        // The content is empty on purpose. For the button the existence of review_back is enough
        // to count as answered, whereas the cell draws no answer line for an empty text.
        if (c.answered) item["review_back"] = {{"content", ""}};
        bar->setJudgement(item);
        EXPECT_EQ(bar->feedbackBtn->titleForState(UIControlStateNormal), c.title);
        EXPECT_EQ(bar->feedbackBtn->imageForState(UIControlStateNormal), UIImage::imageNamed(c.image));
        EXPECT_TRUE(bar->feedbackBtn->titleColorForState(UIControlStateNormal)->isEqual(
            (c.grey ? KLPalette::separator() : KLPalette::rgb(132, 132, 132)).get()));
        // Grey is only a look: the button stays enabled in all four states, so its taps are still
        // sent.
        EXPECT_TRUE(bar->feedbackBtn->isEnabled());
    }
}

TEST_F(CommentsCellTest, RecordAndUserFillsTakeTheRolesReviewAndFallBackOnlyWhenAsked) {
    auto review = RideDriverReviewEntity::fromJSONString(
        R"({"score": 5, "content": "准时", "create_time": "20260105083000", "reviewee_user_nickname": "小王",
            "passenger_info": {"gender": 1, "logourl": "p"}, "driver_info": {"gender": 2}, "review_back": {"content": ""}})");
    ASSERT_TRUE(review);
    auto cell = makeCell();
    cell->configCellWithRideDriverReviewEntityRoleType(review, 2);
    // A profile's review list has no bar area at all, unlike the all-reviews list, which keeps 15
    // points below a review that is not about the user.
    EXPECT_EQ(cell->socialActionViewHeightConstraint->constant(), 0);
    EXPECT_EQ(cell->genderImageView.lock()->image(), UIImage::imageNamed("icon_male"));
    EXPECT_EQ(feedbackText(*cell), "");  // an empty answer is no answer line
    EXPECT_EQ(cell->feedBackLabelTopSpaceConstraint->constant(), 0);
    // The text wraps at 280 points, which is 95 less than a width of 375.
    EXPECT_EQ(cell->lastCommentLabel.lock()->preferredMaxLayoutWidth(), 375 - 95);

    // This user has a review as passenger only. Its author is a driver, so the gender icon
    // expected at the end comes from driver_info.
    auto user = UserSimpleEntity::fromJSONString(
        R"({"as_passenger_last_review": {"score": 3, "content": "乘客准时", "driver_info": {"gender": 1}}})");
    ASSERT_TRUE(user);
    auto strict = makeCell();
    strict->configCellWithUserEntityRoleType(user, 2);  // no driver review: an empty cell
    EXPECT_EQ(strict->lastCommentLabel.lock()->text(), "");
    auto lenient = makeCell();
    // With the role check off, asking for role 2 falls back to the review received in the other
    // role.
    lenient->setIgnoreCheckRole(true);
    lenient->configCellWithUserEntityRoleType(user, 2);
    EXPECT_EQ(lenient->lastCommentLabel.lock()->text(), "乘客准时");
    EXPECT_EQ(lenient->genderImageView.lock()->image(), UIImage::imageNamed("icon_male"));
}

TEST_F(CommentsCellTest, TapsReachOnlyADelegateThatAnswersThem) {
    auto cell = makeCell();
    // The fill must be about the current user, since that is what brings up the action bar whose
    // buttons are tapped below.
    cell->configCellWithJudgementRoleTypeIsJudingMe(reviewItem(), 2, true);
    ASSERT_TRUE(cell->socialActionView);
    // No delegate: nothing happens.
    cell->moreButton.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto taps = alloc<Taps>();
    // The cell holds its delegate weakly, so the local variable is what keeps it alive during the
    // taps.
    cell->setDelegate(taps);
    // Four buttons are tapped but three names are expected: the go-judge tap is dropped because
    // Taps does not claim to implement it.
    for (const auto& button : {cell->moreButton.lock(), cell->socialActionView->shareBtn, cell->socialActionView->goJudgeBtn,
                               cell->socialActionView->feedbackBtn}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    cell->socialActionBtnClickHandler(cell);  // any other sender is ignored
    EXPECT_EQ(taps->seen, (std::vector<std::string>{"more", "share", "feedback"}));
    // The bar is made once and kept.
    auto bar = cell->socialActionView;
    // A second fill of the same kind must reuse the bar, so the pointer is compared and not just
    // the contents.
    cell->configCellWithJudgementRoleTypeIsJudingMe(reviewItem(), 2, true);
    EXPECT_EQ(cell->socialActionView, bar);
}

}  // namespace
