// The SMS composer stand-in: presented with its texts, finished by the user's buttons or by
// code, recorded, and the delegate told once.

#include <gtest/gtest.h>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"

namespace {

// Plays the app's part: it notes the result and dismisses the composer from inside the callback,
// so the next present() finds the root free. A second callback for the same composer would show up
// as an extra entry in results.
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
    // Sets the texts and the delegate before presenting, and commits before handing the composer
    // back. A test may call it again once the previous composer has finished, because the delegate
    // has dismissed that one by then.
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
    // The fixture owns the delegate, since the composer holds it through a weak_ptr. Without this
    // owner it would be gone before a composer finishes.
    std::shared_ptr<ComposerTestDelegate> delegate = alloc<ComposerTestDelegate>();
};

TEST_F(MessageComposerTest, TheUserSendsOrCancels) {
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    // The setting belongs to the process, not to one composer, so it is put back to true before
    // the test goes on.
    platform::messageui::setCanSendText(false);
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());
    platform::messageui::setCanSendText(true);

    auto composer = present();
    EXPECT_EQ(platform::messageui::activeComposer(), composer);
    EXPECT_EQ(composer->navigationBar()->displayedTitle(), "新信息");
    // The bar's "发送" sends.
    auto send = composer->topViewController()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(send);
    // Goes through the button's own target and action, so the wiring of the bar is tested and not
    // just finishWithResult.
    send->action().invoke(*send->target());
    EXPECT_EQ(delegate->results, std::vector<MessageComposeResult>{MessageComposeResultSent});
    EXPECT_EQ(platform::messageui::activeComposer(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    composer->finishWithResult(MessageComposeResultFailed);  // finished already: nothing
    EXPECT_EQ(delegate->results.size(), 1u);

    auto second = present();
    second->finishWithResult(MessageComposeResultCancelled);
    auto all = platform::messageui::composedMessages();
    // Two records, not three: the Failed call on the finished composer left none, so the sent
    // message and the cancelled one remain, in that order.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].body, "KL4821");
    EXPECT_EQ(all[0].recipients, std::vector<std::string>{"10690000"});
    EXPECT_EQ(all[0].result, MessageComposeResultSent);
    EXPECT_EQ(all[1].result, MessageComposeResultCancelled);
    EXPECT_EQ(platform::messageui::resultNamed("failed"), MessageComposeResultFailed);
    EXPECT_EQ(platform::messageui::resultNamed("maybe"), std::nullopt);
}

// The page's texts sit below the bar, and the carrier hears what was sent (only that), before the
// delegate does.
TEST_F(MessageComposerTest, TheTextsStartBelowTheBarAndASentMessageGoesToTheCarrier) {
    std::vector<platform::messageui::ComposedMessage> carried;
    std::vector<std::size_t> toldBefore;
    platform::messageui::setCarrier([&](const platform::messageui::ComposedMessage& message) {
        carried.push_back(message);
        // Notes how many results the delegate had when the carrier ran. The cancelled composer
        // below accounts for 1; had the delegate heard of the sent message first, this would be 2.
        toldBefore.push_back(delegate->results.size());
    });
    auto composer = present();
    // Converting to a null view gives window coordinates, as in UIKit, so the bar and the labels
    // are measured in the same space.
    const UIView* screen = nullptr;
    auto bar = composer->navigationBar();
    const CGFloat barBottom = CGRectGetMaxY(bar->convertRectToView(bar->bounds(), screen));
    UIViewRef page = composer->topViewController()->view();
    std::vector<UIViewRef> labels;
    for (const auto& v : page->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(v)) {
            labels.push_back(label);
            const CGRect inWindow = label->convertRectToView(label->bounds(), screen);
            EXPECT_GE(inWindow.origin.y, barBottom) << label->text();
        }
    }
    // Keeps the loop above from passing merely because it found no labels.
    ASSERT_EQ(labels.size(), 2u);
    composer->finishWithResult(MessageComposeResultCancelled);
    EXPECT_TRUE(carried.empty());
    present()->finishWithResult(MessageComposeResultSent);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(toldBefore, std::vector<std::size_t>{1}) << "the carrier first, then the delegate";
    EXPECT_EQ(carried[0].body, "KL4821");
    EXPECT_EQ(carried[0].recipients, std::vector<std::string>{"10690000"});
    EXPECT_EQ(delegate->results.back(), MessageComposeResultSent);
}

// A script plays the user with "sms.finish": it waits for a composer to be on screen.
TEST_F(MessageComposerTest, TheDriverCommandFinishesTheComposerOnScreen) {
    // With no composer on screen a known result name is answered with pending, while an unknown
    // name or a missing argument is an error straight away.
    EXPECT_TRUE(platform::runDriverCommand("sms.finish", {"sent"}).pending);
    EXPECT_TRUE(platform::runDriverCommand("sms.finish", {"delivered"}).error);
    EXPECT_TRUE(platform::runDriverCommand("sms.finish", {}).error);
    const std::pair<const char*, MessageComposeResult> results[] = {
        {"sent", MessageComposeResultSent}, {"cancelled", MessageComposeResultCancelled}, {"failed", MessageComposeResultFailed}};
    for (const auto& [name, result] : results) {
        // Each round needs a composer of its own, because a finished one ignores further results.
        present();
        auto answer = platform::runDriverCommand("sms.finish", {name});
        EXPECT_FALSE(answer.error) << name;
        // For the first round this is "sent to 10690000: KL4821": the name as given, the
        // recipient, then the body.
        EXPECT_EQ(answer.output, std::string(name) + " to 10690000: KL4821");
        ASSERT_FALSE(delegate->results.empty());
        EXPECT_EQ(delegate->results.back(), result) << name;
        commit();
    }
    EXPECT_EQ(delegate->results.size(), 3u);
    EXPECT_TRUE(platform::runDriverCommand("sms.finish", {"sent"}).pending) << "none on screen any more";
}

}  // namespace
