// The customer-service entry: its title and question, the scenes the server lists in its order,
// the user named in the request, and a refusal or failure told as a toast with the overlay gone.

#include <gtest/gtest.h>

#include "core/model/UserInfoEntity.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "profile/KLServerChooseViewController.h"
#include "shell/session/GlobalObj.h"
#include "trip/TripTest_test.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// Puts a user with a known cid in place before each test, so the request has someone to name, and
// opens the screen through a real push so that its view loads and the request goes out.
class ServerChooseTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        auto me = alloc<UserInfoEntity>();
        me->cid = triptest::kMe;
        GlobalObj::setUserInfoEntity(me);
    }
    std::shared_ptr<KLServerChooseViewController> open() {
        auto chooser = alloc<KLServerChooseViewController>();
        chooser->init();
        push(chooser);
        // The tests read rows and overlay right after open() returns, so the reply has to be
        // handled by then.
        settle();
        return chooser;
    }
    static std::vector<std::string> rows(const std::shared_ptr<KLServerChooseViewController>& chooser) {
        std::vector<std::string> out;
        auto table = chooser->mainTableView();
        for (NSInteger i = 0; i < table->numberOfRowsInSection(0); ++i) {
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(i, 0));
            out.push_back(cell ? cell->textLabel()->text() : "<none>");
        }
        return out;
    }
};

TEST_F(ServerChooseTest, TheScenesAreListedInTheServersOrder) {
    // The ids run against the list order, 2 before 1, so sorting by "_id" would fail the test. The
    // plain string at the end has to be skipped without leaving an empty row.
    answer("V3/User/getFeedbackTypeList",
           Json{{"code", 0},
                {"list", {{{"_id", 2}, {"name", "支付与钱包"}, {"qa_list", Json::array()}}, {{"_id", 1}, {"name", "订单问题"}}, "not a scene"}}});
    auto chooser = open();
    EXPECT_EQ(chooser->title(), "联系客服");
    expectView("请选择问题发生的场景");
    EXPECT_EQ(rows(chooser), (std::vector<std::string>{"   支付与钱包", "   订单问题"}));
    const auto forms = sent("getFeedbackTypeList");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(param(forms[0], "user_cid"), triptest::kMe);
    EXPECT_FALSE(UIView_Loading::loadingView(chooser->contentView()));
}

TEST_F(ServerChooseTest, ARefusalOrAFailureIsToldAndLeavesNoOverlay) {
    struct Row {
        const char* label;
        int status;
        std::string body;
        bool toastOfServer;
    };
    // The first row is a refusal: HTTP 200, but a non-zero code with a message, which must be
    // toasted word for word. The second fails at HTTP level with an empty body; for it only the
    // appearance of one toast is checked, not its text.
    for (const Row& row : {Row{"refused", 200, Json{{"code", 215}, {"message", "暂无场景"}}.dump(), true},
                           Row{"server error", 500, "", false}}) {
        SCOPED_TRACE(row.label);
        // Each round starts with fresh network rules and an empty navigation stack, so the
        // previous row's answer and screen cannot take part in this one.
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        // The list of shown messages carries over between rows, so the test compares with the
        // count taken just before the request: exactly one more must appear.
        const auto before = KLNotifyViewManager::defaultManager()->shownMessages().size();
        net().on("POST", "*getFeedbackTypeList*").reply(row.status, row.body).header("Content-Type", "text/html");
        auto chooser = open();
        EXPECT_TRUE(rows(chooser).empty());
        EXPECT_FALSE(UIView_Loading::loadingView(chooser->contentView()));
        const auto& shown = KLNotifyViewManager::defaultManager()->shownMessages();
        ASSERT_EQ(shown.size(), before + 1);
        if (row.toastOfServer) {
            EXPECT_EQ(shown.back(), "暂无场景");
        }
    }
}

}  // namespace
