// The invite code screen against a scripted operator: an empty code handed back at once, a code
// sent as typed and handed back only when accepted, a refusal kept on screen, the way back
// handing nothing.

#include "shell/session/AccountTestFixture_test.h"

#include "certification/KLInviteCodeViewController.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/uikit/text/UITextField.h"

namespace {

// Keeps one entry per call, which tells an empty code handed back, a list with one empty string,
// from no call at all, an empty list.
class RecordingInviteDelegate : public NSObject, public KLInviteCodeViewControllerDelegate {
public:
    void didInviteCodeSubmitBtn(const std::string& code) override { codes.push_back(code); }
    std::vector<std::string> codes;
};

class InviteCodeTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        platform::settings().infoOverrides.emplace_back("com.kelorusomi.Env", "simulator");
        pointServersAt(peer.baseURL());
        auto user = alloc<UserInfoEntity>();
        // The submitted form must carry this id as user_cid.
        user->cid = "C77";
        GlobalObj::setUserInfoEntity(user);
    }
    // Goes through the storyboard instead of alloc, so the scene's registration is tested as well.
    // The check is non-fatal because gtest's fatal ones cannot be used in a function that returns
    // a value.
    std::shared_ptr<KLInviteCodeViewController> open() {
        auto screen = std::dynamic_pointer_cast<KLInviteCodeViewController>(
            UIStoryboard::storyboardWithName(KLInviteCodeViewController::kStoryboard, nullptr)->instantiateInitialViewController());
        EXPECT_TRUE(screen);
        screen->setDelegate(delegate);
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    // The fixture owns the delegate; the screen holds it weakly and would otherwise find none when
    // handing back.
    std::shared_ptr<RecordingInviteDelegate> delegate = alloc<RecordingInviteDelegate>();
};

// Opens a new screen for each row, types, submits, and compares what was sent, what the delegate
// received and which screen is on top.
TEST_F(InviteCodeTest, Answers) {
    struct Row {
        const char* what;
        const char* typed;
        const char* reply;  // nullptr: nothing sent
        bool handedBack;
        const char* toast;
    };
    const Row rows[] = {
        {"empty clears the code", "", nullptr, true, ""},
        {"accepted", "AB123", R"({"code":0,"message":"邀请码有效"})", true, ""},
        {"sent as typed", "ab-12 ", R"({"code":215,"message":"邀请码不存在，请确认后重新输入"})", false,
         "邀请码不存在，请确认后重新输入"},
    };
    // Counts requests over all rows, since the peer's record is not cleared between them. The
    // empty row leaves it unchanged, so it ends at 2.
    std::size_t sentSoFar = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        delegate->codes.clear();
        // The reply is scripted before the click, so it is ready when the request arrives.
        if (row.reply) answer("/User/checkInviteCode", row.reply);
        auto screen = open();
        EXPECT_TRUE(screen->inviteCodeTextField()->isFirstResponder()) << "the keyboard is up";
        screen->inviteCodeTextField()->setText(row.typed);
        screen->clickSubmitBtn();
        if (row.reply) {
            ASSERT_TRUE(waitForRequests("/User/checkInviteCode", ++sentSoFar));
            // The wait above ends when the request has reached the peer; the reply still has to
            // get back to the screen before its effects can be checked.
            settleReplies();
            // The last entry is this row's request, as earlier rows' requests are still in the
            // list.
            const auto form = sent("/User/checkInviteCode").back();
            EXPECT_EQ(form["invite_code"].stringValue(), row.typed);
            EXPECT_EQ(form["user_cid"].stringValue(), "C77");
        }
        ui.settle();
        EXPECT_EQ(delegate->codes, row.handedBack ? std::vector<std::string>{row.typed} : std::vector<std::string>{});
        EXPECT_EQ(nav->topViewController() == screen, !row.handedBack);
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
            EXPECT_EQ(screen->inviteCodeTextField()->text(), row.typed) << "the code stays in the field";
        }
        // A refused code leaves its screen on the stack, so the stack is cleared for the next row.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
    // Compares the total once more, which would show a request sent for the empty code or a code
    // sent twice.
    EXPECT_EQ(peer.requestsTo("/V3/User/checkInviteCode").size(), sentSoFar);
}

// A code is typed first, so that the silence of delegate and server comes from going back and not
// from an empty field.
TEST_F(InviteCodeTest, BackHandsNothing) {
    auto screen = open();
    screen->inviteCodeTextField()->setText("AB123");
    screen->back();
    ui.settle();
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(peer.requestsTo("/V3/User/checkInviteCode").empty());
}

}  // namespace
