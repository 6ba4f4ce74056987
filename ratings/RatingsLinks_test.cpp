// What the ratings install into the links: the rating screen of a ride, aimed and heard as the
// finished order pages ask, the view of one review, and the complaint form the order pages open.

#include <gtest/gtest.h>

#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLFeedBackViewController.h"
#include "ratings/KLJudgeViewController.h"
#include "ratings/KLRideJudgeView.h"
#include "shell/links/KLLinks.h"
#include "tests/support/PlatformTest.h"

namespace {

using RatingsLinks = kelotest::PlatformTest;

TEST_F(RatingsLinks, TheRatingScreenIsAimedAndItsRatingHeardWhileTheCallerKeepsTheListener) {
    struct Row {
        const char* label;
        long role;
        std::string target;
    };
    const Row rows[] = {{"passenger rating the driver", 1, "3003"}, {"driver, other party unknown", 2, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        int rated = 0;
        std::shared_ptr<NSObject> listener;
        auto screen = std::dynamic_pointer_cast<KLJudgeViewController>(KLLinks::ratingScreen(
            {.rideId = "8812", .role = row.role, .targetCid = row.target, .rated = [&] { ++rated; }, .listener = &listener}));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->rideId(), "8812");
        EXPECT_EQ(screen->userRole(), row.role);
        EXPECT_EQ(screen->judgeTargetCid(), row.target);
        ASSERT_TRUE(listener);
        EXPECT_EQ(screen->judgeObserver(), listener);
        auto observer = std::dynamic_pointer_cast<KLJudgeObserver>(screen->judgeObserver());
        ASSERT_TRUE(observer);
        observer->judgeSuccess();
        EXPECT_EQ(rated, 1);
        // The screen holds it weakly: once the caller lets go, nobody is told.
        observer.reset();
        listener.reset();
        EXPECT_FALSE(screen->judgeObserver());
    }
}

TEST_F(RatingsLinks, AReviewShowsItsText) {
    const Json review = {{"score", 4}, {"content", "车主很准时"}, {"one2one", 1}};
    auto view = std::dynamic_pointer_cast<KLRideJudgeView>(KLLinks::rideReview(320, review));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame().size.width, 320);
    EXPECT_EQ(view->judgeContent()->text(), "车主很准时");
}

TEST_F(RatingsLinks, TheComplaintFormIsAboutTheRideInTheComplainersRole) {
    struct Row {
        const char* label;
        KLComplaintLink link;
        long role;  // as the form keeps it: anything but a driver is a passenger
    };
    const Row rows[] = {
        {"a driver who complained before", {.rideId = 8812, .role = 2, .filed = true}, 2},
        {"a passenger's first complaint", {.rideId = 9007199254740993, .role = 1}, 1},
        {"no role known", {.rideId = 7}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto form = std::dynamic_pointer_cast<KLFeedBackViewController>(KLLinks::complaintForm(row.link));
        ASSERT_TRUE(form);
        EXPECT_EQ(form->ride_id(), row.link.rideId);
        EXPECT_EQ(form->userRole(), row.role);
        EXPECT_EQ(form->isFeedBack(), row.link.filed);
    }
}

}  // namespace
