// The version check: the numeric comparison, what each reply gives (the record, the flag, the
// completion), the update dialog's shape and buttons, and which update addresses are opened.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/store/KLVersionUpdateManager.h"
#include "core/util/Version.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/app/KLVersionUpdateController.h"
#include "shell/app/ZBUpdateVersionAlertView.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/NetworkTest.h"

namespace {

// Builds a record from literal JSON through the same fromDictionary that the dialog tests use;
// malformed JSON makes parse throw, which fails the test.
std::shared_ptr<Version> versionOf(const char* json) { return Version::fromDictionary(nlohmann::ordered_json::parse(json)); }

TEST(VersionTest, ComparesRunsOfDigitsAsNumbersAndMissingTextsAsEqual) {
    struct Row {
        std::optional<std::string> a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"4.4.0", "4.4.0", 0}, {"4.10.0", "4.9.2", 1}, {"4.10", "4.9.5", 1}, {"4.4", "4.4.0", -1},
        {"4.3.10", "4.4.0", -1}, {"5.0", "4.99.99", 1}, {"4.4.0.1", "4.4.0", 1}, {std::nullopt, "4.4.0", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a.value_or("(missing)") + " vs " + row.b);
        EXPECT_EQ(Version::compareVersions(row.a, row.b), row.order);
    }
    // Here last means the installed version is not below "version", and force means it is below
    // "minversion". In the fourth row 4.9.5 is below 4.9.6, so the update is forced; in the
    // second, 4.4.0 equals the minimum, so an update exists but is optional. The row with neither
    // version text compares as equal on both counts, giving last and no force.
    struct Record {
        const char* json;
        const char* installed;
        bool last, force;
    } const records[] = {
        {R"({"version":"4.4.0","minversion":"4.0.0"})", "4.4.0", true, false},
        {R"({"version":"4.5.0","minversion":"4.4.0"})", "4.4.0", false, false},
        {R"({"version":"9.9.0","minversion":"9.0.0"})", "4.4.0", false, true},
        {R"({"version":"4.10","minversion":"4.9.6"})", "4.9.5", false, true},
        {R"({"description":"无版本"})", "4.4.0", true, false},
    };
    for (const Record& r : records) {
        auto version = versionOf(r.json);
        ASSERT_TRUE(version) << r.json;
        EXPECT_EQ(version->isLastVersionThan(r.installed), r.last) << r.json;
        EXPECT_EQ(version->isForceUpdateThan(r.installed), r.force) << r.json;
    }
    // Pins which JSON key feeds which field: "description" goes to content, "download" to
    // updateUrl and "minversion" to miniVersion.
    auto full = versionOf(R"({"version":"9.9.0","minversion":"4.0","description":"更快","download":"https://d.example/k","size":"20M"})");
    EXPECT_EQ(full->content, "更快");
    EXPECT_EQ(full->updateUrl, "https://d.example/k");
    EXPECT_EQ(full->miniVersion, "4.0");
    EXPECT_EQ(full->size, "20M");
    EXPECT_FALSE(full->isLastVersion()) << "the bundle is 4.4.0";
}

class VersionCheckTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        KLHttpClient::setHostRecord("127.0.0.1:9", NSDate::date().timeIntervalSince1970() + 86400);
    }
    // Turns the asynchronous check into a plain call by running until the completion fires. The
    // answered flag is separate from the result because a failed check also completes, with a null
    // record. The completion captures locals by reference, so it must not fire after this method
    // has returned.
    std::shared_ptr<Version> check(bool& answered) {
        std::shared_ptr<Version> got;
        answered = false;
        KLVersionUpdateManager::sharedManager()->checkVersion([&](const std::shared_ptr<Version>& v) {
            got = v;
            answered = true;
        });
        runUntil([&] { return answered; });
        return got;
    }
};

TEST_F(VersionCheckTest, EachReplySetsTheFlagTheRecordAndTheCompletion) {
    // A reply with code 0 yields a record even when it names no version, as in the third row; its
    // latestVersion is then empty and the check counts as done. Code 3 gives no record although
    // its body carries "9.0.0". Only the 4.5.0 reply yields a record and still leaves the flag
    // false, since the bundle is 4.4.0 and the user has yet to answer.
    struct Case {
        const char* body;  // nullptr: the transport fails
        bool version;      // the completion gets a record
        bool checked;
        const char* current;  // the latest version kept afterwards
    } const cases[] = {
        {R"({"code":0,"version":"4.4.0","minversion":"4.0.0"})", true, true, "4.4.0"},
        {R"({"code":0,"version":"4.5.0","minversion":"4.0.0","description":"更快"})", true, false, "4.5.0"},
        {R"({"code":0,"message":"已是最新"})", true, true, "(none)"},
        {R"({"code":3,"message":"no","version":"9.0.0"})", false, false, "(none)"},
        {nullptr, false, false, "(none)"},
    };
    auto manager = KLVersionUpdateManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body ? c.body : "transport");
        // Each rule serves a single request, so one row's reply cannot answer the next row's
        // check.
        auto rule = &scripted().on("POST", "*Common/getVersion*").times(1).whenBodyContains("mobiletype=1");
        if (c.body) {
            rule->reply(200, c.body);
        } else {
            rule->fail(-1009);
        }
        // The flag starts opposite to the expected value, so a row passes only if the reply really
        // wrote it. The 4.5.0 row, for example, starts at true and must end at false.
        manager->setHasChecked(!c.checked);
        bool answered = false;
        auto version = check(answered);
        ASSERT_TRUE(answered);
        EXPECT_EQ(version != nullptr, c.version);
        EXPECT_EQ(manager->hasChecked(), c.checked);
        if (c.version) {
            // The manager must keep the very object it passed to the completion, not an equal
            // copy.
            EXPECT_EQ(manager->currentVersion(), version);
            EXPECT_EQ(version->latestVersion.value_or("(none)"), c.current);
        }
    }
    // The last two rows fail, so the record kept is still the third row's, which has no version
    // text. Clearing it on failure would break the first assertion, and storing the refused
    // "9.0.0" would break the second.
    ASSERT_TRUE(manager->currentVersion());
    EXPECT_FALSE(manager->currentVersion()->latestVersion) << "a failure keeps the last good record";
}

class VersionDialogTest : public kelotest::NetworkTest {};

TEST_F(VersionDialogTest, ForcedDialogHasNoCancelAndIsLowerAndTheTextGrowsIt) {
    // Against the 4.4.0 bundle, a minimum of 4.0.0 leaves the update optional and a minimum of
    // 9.0.0 forces it. The description is the same in both, so text height cancels out and the 38
    // points checked below come from the cancel row alone.
    auto optional = ZBUpdateVersionAlertView::initWithVersionDelegate(versionOf(R"({"version":"9.9.0","minversion":"4.0.0","description":"修复"})"), nullptr);
    auto forced = ZBUpdateVersionAlertView::initWithVersionDelegate(versionOf(R"({"version":"9.9.0","minversion":"9.0.0","description":"修复"})"), nullptr);
    ASSERT_TRUE(optional && forced);
    EXPECT_EQ(optional->tag(), ZBUpdateVersionAlertView::kTag);
    EXPECT_FALSE(optional->cancelButton()->isHidden());
    EXPECT_TRUE(forced->cancelButton()->isHidden());
    EXPECT_DOUBLE_EQ(optional->frame().size.height - forced->frame().size.height, 38);
    EXPECT_EQ(optional->desLabel()->text(), "修复");

    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "本次更新修复了若干问题并提升了稳定性。";
    // No "minversion" is given, so the update is not forced and the cancel row stays in the
    // expected height.
    auto tall = ZBUpdateVersionAlertView::initWithVersionDelegate(
        versionOf(("{\"version\":\"9.9.0\",\"description\":\"" + longText + "\"}").c_str()), nullptr);
    const CGFloat width = tall->desLabel()->frame().size.width;
    const CGFloat fitting = std::ceil(tall->desLabel()->sizeThatFits(CGSizeMake(width, 1e6)).height);
    // Makes sure the text really wraps over several lines; with a single line the growth check
    // below would prove little.
    EXPECT_GT(fitting, 40);
    EXPECT_DOUBLE_EQ(tall->frame().size.height, ZBUpdateVersionAlertView::kNibHeight + fitting - 19);
    // Creating the dialog only marks it for layout, so the label keeps its placeholder height
    // until this call.
    tall->layoutIfNeeded();
    EXPECT_GE(tall->desLabel()->frame().size.height, fitting - 1) << "the text is not cut";
}

TEST_F(VersionDialogTest, EveryButtonMarksTheCheckAndOnlySafeAddressesOpen) {
    struct Case {
        std::optional<std::string> address;
        bool opens;
    } const cases[] = {
        {"https://d.kelo.example/app.ipa", true},   {"http://d.kelo.example/", true}, {"itms-apps://itunes.apple.com/app/id1", true},
        {"kelorusomi://login", false},              {"tel:4006785123", false},        {"javascript:alert(1)", false},
        {std::nullopt, false},                      {"", false},
    };
    // The address rule is checked directly first, then the same table is run through the update
    // button.
    for (const Case& c : cases) EXPECT_EQ(KLVersionUpdateController::isOpenableUpdateAddress(c.address), c.opens) << c.address.value_or("(none)");

    auto manager = KLVersionUpdateManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or("(none)"));
        Json record = {{"version", "9.9.0"}};
        // Leaving the key out makes updateUrl empty, which is how a record without a download
        // address reaches the controller.
        if (c.address) record["download"] = *c.address;
        auto controller = alloc<KLVersionUpdateController>();
        controller->initWithVersion(Version::fromDictionary(record));
        ASSERT_EQ(controller->view(), controller->alertView());
        manager->setHasChecked(false);
        // The list of opened addresses carries over between cases, so each case compares against
        // its own starting count.
        const auto before = platform::systemOpenedURLs().size();
        {
            // The expectation exists only for refused addresses and covers just the button press,
            // because the block ends right after it.
            std::optional<kelotest::ExpectProblem> logged;
            if (!c.opens) logged.emplace("update address");
            controller->alertView()->btnAction();
        }
        EXPECT_TRUE(manager->hasChecked());
        const auto opened = platform::systemOpenedURLs();
        EXPECT_EQ(opened.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(opened.back(), *c.address);
        }
    }
    auto controller = alloc<KLVersionUpdateController>();
    // The address is one that would open, so an unchanged count shows that the cancel button, not
    // the address rule, kept it closed.
    controller->initWithVersion(versionOf(R"({"version":"9.9.0","download":"https://d.kelo.example/"})"));
    manager->setHasChecked(false);
    const auto before = platform::systemOpenedURLs().size();
    controller->alertView()->cancelUpdate();
    EXPECT_TRUE(manager->hasChecked());
    EXPECT_EQ(platform::systemOpenedURLs().size(), before) << "cancel opens nothing";
}

}  // namespace
