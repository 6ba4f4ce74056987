// The social side of the links: the friend picker and the friend request form, made as the
// features that offer them ask.

#include <gtest/gtest.h>

#include "core/model/SimpleUserEntity.h"
#include "shell/links/KLLinks.h"
#include "social/friends/KLRequestFriendController.h"
#include "social/friends/KLSelectFriendSegmentController.h"
#include "tests/support/PlatformTest.h"

namespace {

using SocialLinksTest = kelotest::PlatformTest;

// Needs no body, because the delegate interface already has an empty selectedFriend().
class PickedFriend : public NSObject, public KLSelectFriendSegmentControllerDelegate {};

class RequestResult : public NSObject, public KLRequestFriendControllerDelegate {
public:
    // The test compares only the delegate's identity, so a result is ignored.
    void addFriendResult(long) override {}
};

// The link returns a general controller reference, so the cast also proves which screen was made.
// No view is loaded; only the values handed over are compared.
TEST_F(SocialLinksTest, ThePickerKeepsItsDelegateAndTheEarlierChoice) {
    auto delegate = alloc<PickedFriend>();
    const ValueDictionary earlier{{"cid", "F1"}, {"name", "小王"}};
    auto picker = std::dynamic_pointer_cast<KLSelectFriendSegmentController>(
        KLLinks::friendPicker({.delegate = delegate, .selected = earlier}));
    ASSERT_TRUE(picker);
    // The picker holds its delegate weakly; the local variable keeps it alive for this comparison.
    EXPECT_EQ(picker->delegate(), delegate);
    EXPECT_EQ(picker->selectFriendInfoDic(), earlier);

    // A link without a choice has to leave the picker at nullopt, not at an empty dictionary.
    auto fresh = std::dynamic_pointer_cast<KLSelectFriendSegmentController>(KLLinks::friendPicker({.delegate = delegate}));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->selectFriendInfoDic(), std::nullopt);
}

// Sends a fully filled link through the form factory and reads each value back from the form, then
// repeats it with the user alone.
TEST_F(SocialLinksTest, TheRequestFormTakesTheUserTheRideAndTheTexts) {
    auto user = alloc<SimpleUserEntity>();
    user->cid = "D970";
    auto delegate = alloc<RequestResult>();
    auto form = std::dynamic_pointer_cast<KLRequestFriendController>(KLLinks::friendRequestForm(
        {.user = user, .lastRideTime = "2016-07-27 10:36", .title = "加好友", .description = "一起拼过车", .delegate = delegate}));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->userInfo(), user);
    EXPECT_EQ(form->last_ride_time(), "2016-07-27 10:36");
    EXPECT_EQ(form->title(), "加好友");
    EXPECT_EQ(form->descriptionStr(), "一起拼过车");
    EXPECT_EQ(form->requestFriendDelegate(), delegate);

    // With the optional fields left out the form is still made, and its description stays nullopt.
    auto plain = std::dynamic_pointer_cast<KLRequestFriendController>(KLLinks::friendRequestForm({.user = user}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->descriptionStr(), std::nullopt);
}

}  // namespace
