// The friend chooser: the friends the server lists, the friend chosen before marked again,
// "确定" only with a friend, the friend and the typed text handed over, "取消" saying nothing.

#include "booking/BookingTest_test.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "social/friends/KLRealmUserInfo.h"
#include "social/KLSelectFriendSegmentController.h"
#include "ui/KLBarButtonItem.h"

namespace bookingtest {
namespace {

// Keeps every delivery in order, so the size of heard tells how often the delegate was called.
class FriendRecorder : public NSObject, public KLSelectFriendSegmentControllerDelegate {
public:
    void selectedFriend(const std::optional<ValueDictionary>& dic) override { heard.push_back(dic); }
    std::vector<std::optional<ValueDictionary>> heard;
};

class FriendChooserTest : public BookingStackTest {
protected:
    // The reply is prepared before a chooser is opened, because loading the screen already
    // requests the friends.
    void SetUp() override {
        BookingStackTest::SetUp();
        logIn();
        answer("/User/getFriends", {{"timestamp", "T1"},
                                    {"friends", nlohmann::json::array({{{"user_info", {{"cid", "c-51"}, {"name", "王五"}}}},
                                                                            {{"user_info", {{"cid", "c-52"}, {"name", "赵六"}}}}})}});
        recorder = alloc<FriendRecorder>();
    }
    // Opens a chooser the way the app does, inside a navigation controller. The delegate and the
    // earlier choice are set before presenting, since viewDidLoad() reads that choice; the waiting
    // afterwards lets the list arrive before the test looks at it.
    std::shared_ptr<KLSelectFriendSegmentController> present(const std::optional<ValueDictionary>& before = std::nullopt) {
        auto chooser = alloc<KLSelectFriendSegmentController>();
        chooser->init();
        chooser->setDelegate(recorder);
        chooser->setSelectFriendInfoDic(before);
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(chooser);
        root->presentViewController(navigation, false, nullptr);
        ui.settle();
        land();
        ui.settle();
        return chooser;
    }
    // Reads the id from an object only, so a friend delivered as a plain dictionary would give ""
    // and fail the comparison.
    static std::string cidOf(const Value& friendInfo) {
        auto object = friendInfo.object();
        return object ? object->valueForKey("cid").stringValue().value_or("") : "";
    }

    std::shared_ptr<FriendRecorder> recorder;
};

// Follows one chooser from no choice to delivery, then feeds the delivered dictionary into a
// second chooser to show that the output of confirm() is valid input for setSelectFriendInfoDic().
TEST_F(FriendChooserTest, TheChosenFriendAndTheTextGoToTheDelegate) {
    auto chooser = present();
    ASSERT_EQ(chooser->friends().size(), 2u) << "the server's friends, synchronised on opening";
    EXPECT_TRUE(shows("王五"));
    EXPECT_FALSE(chooser->confirmItem()->enable()) << "no friend chosen";
    // Called directly, past the disabled button, to reach the guard in confirm(): with selected_
    // at -1 nothing is delivered.
    chooser->confirm();
    EXPECT_TRUE(recorder->heard.empty());

    // The arguments are row 1, then section 0.
    chooser->tableViewDidSelectRowAtIndexPath(chooser->tableView(), NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_TRUE(chooser->confirmItem()->enable());
    chooser->messageField()->setText("一起走吧");
    chooser->confirm();
    ui.settle();
    ASSERT_EQ(recorder->heard.size(), 1u);
    ASSERT_TRUE(recorder->heard[0]);
    // The store lists the newest record first: row 1 is the first friend of the reply.
    EXPECT_EQ(cidOf((*recorder->heard[0])["selectFriendInfo"]), "c-51");
    EXPECT_EQ((*recorder->heard[0])["message"].stringValue(), "一起走吧");
    EXPECT_FALSE(root->presentedViewController()) << "closed";

    // Opened again with that choice: the friend is marked; cancel says nothing.
    auto again = present(recorder->heard[0]);
    // The index was not carried over: the new chooser found c-51 by its id, which is row 1 of the
    // reloaded list.
    EXPECT_EQ(again->selectedIndex(), 1);
    EXPECT_TRUE(again->confirmItem()->enable());
    again->cancel();
    ui.settle();
    // Still the single delivery from the first chooser.
    EXPECT_EQ(recorder->heard.size(), 1u);
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
}  // namespace bookingtest
