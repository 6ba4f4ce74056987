// The SMS composer stand-in: presented with its texts, finished by the user's buttons or by
// code, recorded, and the delegate told once.

#include <gtest/gtest.h>

#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "tests/support/UIKitTest.h"

namespace {

class ComposerTestDelegate : public NSObject, public MFMessageComposeViewControllerDelegate {
public:
    void messageComposeViewControllerDidFinishWithResult(const std::shared_ptr<MFMessageComposeViewController>& controller,
                                                         MessageComposeResult result) override {
        results.push_back(result);
        controller->dismissViewControllerAnimated(false);
    }
    std::vector<MessageComposeResult> results;
};

class MessageComposerTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = alloc<UIViewController>();
        root->init();
        window->setRootViewController(root);
        commit();
    }
    std::shared_ptr<MFMessageComposeViewController> present() {
        auto composer = alloc<MFMessageComposeViewController>();
        composer->init();
        composer->setBody("KL4821");
        composer->setRecipients({"10690000"});
        composer->setMessageComposeDelegate(delegate);
        root->presentViewController(composer, false);
        commit();
        return composer;
    }
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<ComposerTestDelegate> delegate = alloc<ComposerTestDelegate>();
};

TEST_F(MessageComposerTest, TheUserSendsOrCancels) {
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    platform::messageui::setCanSendText(false);
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());
    platform::messageui::setCanSendText(true);

    auto composer = present();
    EXPECT_EQ(platform::messageui::activeComposer(), composer);
    EXPECT_EQ(composer->navigationBar()->displayedTitle(), "新信息");
    // The bar's "发送" sends.
    auto send = composer->topViewController()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(send);
    send->action().invoke(*send->target());
    EXPECT_EQ(delegate->results, std::vector<MessageComposeResult>{MessageComposeResultSent});
    EXPECT_EQ(platform::messageui::activeComposer(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    composer->finishWithResult(MessageComposeResultFailed);  // finished already: nothing
    EXPECT_EQ(delegate->results.size(), 1u);

    auto second = present();
    second->finishWithResult(MessageComposeResultCancelled);
    auto all = platform::messageui::composedMessages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].body, "KL4821");
    EXPECT_EQ(all[0].recipients, std::vector<std::string>{"10690000"});
    EXPECT_EQ(all[0].result, MessageComposeResultSent);
    EXPECT_EQ(all[1].result, MessageComposeResultCancelled);
    EXPECT_EQ(platform::messageui::resultNamed("failed"), MessageComposeResultFailed);
    EXPECT_EQ(platform::messageui::resultNamed("maybe"), std::nullopt);
}

}  // namespace
