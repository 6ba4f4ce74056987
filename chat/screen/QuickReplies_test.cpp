// Quick replies: the own-phrase file (order, equal phrases, limits, a damaged file, a cid that
// is no plain name), the editor (server phrases first, the hour's cache, adding up to five,
// deleting own phrases only) and the add screen (first character, the 30-unit cut, the counter,
// saving alone or through the editor).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "chat/ChatTest_test.h"
#include "chat/screen/ChatUtils+QuickChat.h"
#include "chat/screen/KLCommonMsgAddViewController.h"
#include "chat/screen/KLCommonMsgEditViewController.h"
#include "chat/screen/KLCommonMsgView.h"
#include "core/store/KLStorePaths.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIControl.h"
#include "ui/KLBarButtonItem.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

using namespace ChatUtils_QuickChat;

// Collects choices from both the editor and the list view in one vector, in the order they arrive,
// so a test can check either route the same way.
class QuickPhraseRecorder : public KLCommonMsgEditViewControllerDelegate, public KLCommonMsgViewDelegate {
public:
    void didSelectQuickMsgInViewController(const std::string& phrase, const std::shared_ptr<KLCommonMsgEditViewController>&) override {
        chosen.push_back(phrase);
    }
    void commonMsgViewSelected(const std::string& phrase) override { chosen.push_back(phrase); }
    std::vector<std::string> chosen;
};

// Each test starts logged in as "me" with an empty home screen at the root of a navigation
// controller, from which editors are presented and add screens pushed. The helpers reach the
// phrase file directly, so tests can compare what is stored with what the screens show.
class QuickRepliesTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn("me");
        nav = alloc<KLBaseNavigationController>();
        auto home = alloc<KLBaseController>();
        home->init();
        nav->initWithRootViewController(home);
        window->setRootViewController(nav);
        ui.settle();
    }
    void TearDown() override {
        nav.reset();
        ChatTest::TearDown();
    }

    // Built here from the documents directory rather than taken from quickChatFilePath, so the
    // path tests have something independent to compare with.
    static std::string folder() { return NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), "chat"); }
    // A missing file reads as empty text, so a caller that needs the file must check for it
    // separately.
    static std::string fileText() {
        auto data = platform::readFile(quickChatFilePath());
        return data ? std::string(data->bytes(), data->bytes() + data->length()) : std::string();
    }
    // The folder is created first because a test may write before any phrase was saved. A failed
    // ASSERT_TRUE leaves only this helper; the calling test goes on.
    static void writeFile(const std::string& path, const std::string& text) {
        NSFileManager::defaultManager()->createDirectoryAtPath(folder(), true);
        ASSERT_TRUE(platform::writeFile(path, text.data(), text.size(), true));
    }
    // Builds the server's answer with ids counted from 1: one phrase "a" gives {"list": [{"id": 1,
    // "content": "a"}]}.
    static nlohmann::json phrases(std::initializer_list<const char*> texts) {
        nlohmann::json list = nlohmann::json::array();
        int id = 1;
        for (const char* text : texts) list.push_back({{"id", id++}, {"content", text}});
        return {{"list", list}};
    }
    // Opens the editor as it is shown: modally, in a navigation controller of its own.
    std::shared_ptr<KLCommonMsgEditViewController> openEditor() {
        auto editor = alloc<KLCommonMsgEditViewController>();
        editor->init();
        editor->setDelegate(recorder);
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(editor);
        nav->presentViewController(wrapper, false);
        ui.settle();
        return editor;
    }
    // Holds the messages shown so far, so tests read the last one or compare the count before and
    // after a step.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }

    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<QuickPhraseRecorder> recorder = std::make_shared<QuickPhraseRecorder>();
};

// Walks one file through its whole life, so each step depends on the phrases left by the one
// before: three saved, a fourth added, one deleted, then two more to reach the limit.
TEST_F(QuickRepliesTest, TheOwnPhraseFile) {
    // The result is optional: no stored phrases to read gives no value rather than an empty list.
    EXPECT_FALSE(loadQuickChatMsgs()) << "no folder";
    NSFileManager::defaultManager()->createDirectoryAtPath(folder(), true);
    EXPECT_FALSE(loadQuickChatMsgs()) << "no file";
    EXPECT_EQ(quickChatFilePath(), NSPath::stringByAppendingPathComponent(folder(), "me.json"));

    // Saved within one instant (the clock stands still): two members all the same.
    saveCustomQuickChat("早");
    saveCustomQuickChat("晚");
    saveCustomQuickChat("早");
    EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"早", "晚", "早"}));
    auto file = platform::parseJson(fileText());
    ASSERT_TRUE(file && file->is_object());
    // Names in a JSON object are unique, so three members show that saves at the same instant did
    // not overwrite each other, not even the two with equal text.
    EXPECT_EQ(file->size(), 3u);
    EXPECT_NE(fileText().find("\n  \""), std::string::npos) << "pretty-printed";
    char firstKey[64];
    // "%f" writes six decimals, so 500000000 seconds becomes "500000000.000000", the form of the
    // names written by hand further down.
    std::snprintf(firstKey, sizeof firstKey, "%f", NSDate::date().timeIntervalSinceReferenceDate());
    EXPECT_TRUE(file->contains(firstKey)) << "named by the moment of saving: " << fileText();
    EXPECT_FALSE(hasQuickChatMsgsReachMax());

    // Later saves come later, whatever the member order of the file.
    advance(10);
    saveCustomQuickChat("中");
    EXPECT_EQ(loadQuickChatMsgs()->back(), "中");

    // The first equal member goes; a phrase not there changes nothing.
    deleteCustomQuickChat("早");
    EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"晚", "早", "中"}));
    // The raw text is compared, so even a rewrite that merely changed the layout or the member
    // names would be noticed.
    const std::string before = fileText();
    deleteCustomQuickChat("没有");
    EXPECT_EQ(fileText(), before);

    // Three phrases remain after the deletion, so this save makes four and the next one five, the
    // first count that reaches the limit.
    saveCustomQuickChat("五");
    EXPECT_FALSE(hasQuickChatMsgsReachMax()) << "4";
    saveCustomQuickChat("六");
    EXPECT_TRUE(hasQuickChatMsgsReachMax()) << "more than 4";

    // A member that is not text is no phrase.
    writeFile(quickChatFilePath(), R"({"500000000.000000": "文字", "500000001.000000": 3})");
    // The number 3 is skipped while the text beside it still loads, so one odd member does not
    // spoil the file.
    EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"文字"}));
}

// Covers both kinds of damage: text that does not parse, and valid JSON whose top level is an
// array instead of an object. In both cases the old bytes must survive next to the new file.
TEST_F(QuickRepliesTest, ADamagedFileIsKeptAsideAndSavingStartsAnew) {
    for (const char* damaged : {"不是 JSON", R"(["一个数组"])"}) {
        SCOPED_TRACE(damaged);
        // Removes the copy left by the previous round; otherwise the final comparison could read a
        // stale file.
        NSFileManager::defaultManager()->removeItemAtPath(quickChatFilePath() + ".bad");
        writeFile(quickChatFilePath(), damaged);
        EXPECT_FALSE(loadQuickChatMsgs());
        saveCustomQuickChat("新的");
        EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"新的"}));
        auto kept = platform::readFile(quickChatFilePath() + ".bad");
        ASSERT_TRUE(kept);
        EXPECT_EQ(std::string(kept->bytes(), kept->bytes() + kept->length()), damaged);
    }
}

// The id contains path separators and parent steps. Used unchanged as a file name it would lead
// out of the folder, so the name must come from KLStorePaths::folderName.
TEST_F(QuickRepliesTest, ACidThatIsNoPlainNameStaysInTheChatFolder) {
    logIn("../../Library/x");
    const std::string path = quickChatFilePath();
    EXPECT_EQ(NSPath::stringByDeletingLastPathComponent(path), folder());
    EXPECT_EQ(NSPath::lastPathComponent(path), KLStorePaths::folderName("../../Library/x") + ".json");
    // Saving shows that the derived name also works as a real file, not just as a string.
    saveCustomQuickChat("你好");
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(path));
}

// Checks the order of the merged list and the lifetime of the cached server phrases. Requests are
// counted over the whole test, so an unchanged count means the cache answered.
TEST_F(QuickRepliesTest, TheEditorListsTheServersPhrasesThenTheOwnAndCachesAnHour) {
    saveCustomQuickChat("我的一句");
    answer(kQuickChatListPath, phrases({"我到了", "马上到"}));
    auto editor = openEditor();
    EXPECT_EQ(editor->quickChatArr(), (std::vector<std::string>{"我到了", "马上到", "我的一句"}));
    // The count of server phrases marks the border in the merged list: rows 0 and 1 are the
    // server's, row 2 is the user's own.
    EXPECT_EQ(editor->systemChatMsgNum(), 2u);
    // Two server phrases, one own phrase and the add row make 4.
    EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 4);
    EXPECT_TRUE(shows("添加常用语"));
    EXPECT_TRUE(shows("常用语"));
    ASSERT_EQ(sent(kQuickChatListPath).size(), 1u);
    EXPECT_EQ(sent(kQuickChatListPath)[0].at("user_cid"), "me");

    // A phrase row goes to the delegate.
    tap("马上到");
    EXPECT_EQ(recorder->chosen, (std::vector<std::string>{"马上到"}));

    // Within the hour from the cache, after it from the server.
    tap("取消");
    ui.settle();
    // One second short of the hour. The single second added later brings the total to 3600, at
    // which the cache no longer counts as fresh.
    advance(3599);
    auto again = openEditor();
    EXPECT_EQ(again->quickChatArr(), (std::vector<std::string>{"我到了", "马上到", "我的一句"}));
    EXPECT_EQ(sent(kQuickChatListPath).size(), 1u);
    nav->dismissViewControllerAnimated(false);
    ui.settle();
    advance(1);
    openEditor();
    EXPECT_EQ(sent(kQuickChatListPath).size(), 2u);
}

// With nothing to list the add row still stands; with a refusal the server's message is shown and
// the own phrases stay usable.
TEST_F(QuickRepliesTest, TheEditorWithoutPhrasesOrWithARefusal) {
    answer(kQuickChatListPath, {{"list", nlohmann::json::array()}});
    auto empty = openEditor();
    EXPECT_EQ(empty->tableView()->numberOfRowsInSection(0), 1) << "the add row alone";
    nav->dismissViewControllerAnimated(false);
    ui.settle();

    // Clears the network set-up of the first half so that the refusal is the answer the second
    // editor gets.
    net().reset();
    net().install();
    answer(kQuickChatListPath, {{"code", 215}, {"message", "参数错误"}});
    saveCustomQuickChat("留着");
    // Passes the cache hour, so the editor has to ask again and meets the refusal.
    advance(3600);
    auto refused = openEditor();
    EXPECT_EQ(toasts().back(), "参数错误");
    EXPECT_EQ(refused->quickChatArr(), (std::vector<std::string>{"留着"}));
    // No server phrases are counted, so the own phrase in row 0 is not mistaken for one of the
    // server's.
    EXPECT_EQ(refused->systemChatMsgNum(), 0u);
}

// Only own phrases count towards the limit: the list already shows five entries, one from the
// server and four own, and one more may still be added.
TEST_F(QuickRepliesTest, AddingStopsAtFiveOwnPhrases) {
    answer(kQuickChatListPath, phrases({"服务器的"}));
    for (const char* p : {"一", "二", "三", "四"}) saveCustomQuickChat(p);
    auto editor = openEditor();
    tap("添加常用语");
    ui.settle();
    auto add = std::dynamic_pointer_cast<KLCommonMsgAddViewController>(editor->navigationController()->topViewController());
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->textView()->isFirstResponder()) << "the keyboard opens";
    // The trailing tab checks that saving through the editor trims the text, both in its list and
    // in the file.
    type("五\t");
    tap("保存");
    ui.settle();
    EXPECT_EQ(editor->navigationController()->topViewController(), editor);
    EXPECT_EQ(toasts().back(), "添加成功!");
    EXPECT_EQ(editor->quickChatArr().back(), "五") << "trimmed of the tab";
    EXPECT_EQ(loadQuickChatMsgs()->back(), "五");
    // One server phrase, five own phrases and the add row make 7.
    EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 7);

    // Five: the add row answers with the limit and opens nothing.
    advance(3);
    ui.settle();
    tap("添加常用语");
    ui.settle();
    EXPECT_EQ(toasts().back(), "最多只能添加5条常用语，请删除一些后再试吧。");
    EXPECT_EQ(editor->navigationController()->topViewController(), editor);
}

// saveCustomQuickChat itself does not enforce the limit, which is how six phrases get into the
// file here. The editor must show them all and refuse only further ones.
TEST_F(QuickRepliesTest, SixOwnPhrasesAreAllListedAndAddingIsRefused) {
    answer(kQuickChatListPath, {{"list", nlohmann::json::array()}});
    for (const char* p : {"1", "2", "3", "4", "5", "6"}) saveCustomQuickChat(p);
    auto editor = openEditor();
    EXPECT_EQ(editor->quickChatArr().size(), 6u);
    editor->addQuickChat();
    EXPECT_EQ(toasts().back(), "最多只能添加5条常用语，请删除一些后再试吧。");
    // A phrase saved through the editor past the limit is neither listed nor stored.
    auto add = alloc<KLCommonMsgAddViewController>()->initWithChatMsg("七");
    // Calls the add screen's delegate method directly, so the limit is tested at the moment of
    // saving too, not just when the add screen is opened.
    editor->didSaveMsgMessage(add, "七");
    EXPECT_EQ(editor->quickChatArr().size(), 6u);
    EXPECT_EQ(loadQuickChatMsgs()->size(), 6u);
}

// The rows are 0 for the server phrase, 1 and 2 for two equal own phrases, and 3 for the add row.
// The equal texts show whether a deletion removes one entry or every match.
TEST_F(QuickRepliesTest, EditingDeletesOwnPhrasesOnly) {
    answer(kQuickChatListPath, phrases({"服务器的"}));
    saveCustomQuickChat("同一句");
    saveCustomQuickChat("同一句");
    auto editor = openEditor();
    const auto& table = editor->tableView();
    // Asks the data source as the table would; no answer counts as not editable.
    auto canEdit = [&](NSInteger row) {
        return table->dataSource()->tableViewCanEditRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, 0)).value_or(false);
    };
    auto style = [&](NSInteger row) {
        return table->delegate()->tableViewEditingStyleForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, 0));
    };
    // Row 1 is an own phrase, so the refusal comes from the mode and not from the kind of row.
    EXPECT_EQ(style(1), UITableViewCellEditingStyleNone) << "no swipe outside edit mode";

    tap("编辑");
    advance(0.3);
    ui.settle();
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(editor->editButton()->titleForState(UIControlStateNormal), "完成");
    EXPECT_EQ(editor->cancelButton()->alpha(), 0);
    auto serverRow = std::dynamic_pointer_cast<KLCommonMsgTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    auto ownRow = std::dynamic_pointer_cast<KLCommonMsgTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
    ASSERT_TRUE(serverRow && ownRow);
    // In edit mode the grey 179 marks the phrase that cannot be deleted, while the own phrase
    // keeps the dark 61.
    EXPECT_TRUE(serverRow->msgLabel()->textColor()->isEqual(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1).get()));
    EXPECT_TRUE(ownRow->msgLabel()->textColor()->isEqual(UIColor::colorWithRed(61 / 255.0, 61 / 255.0, 61 / 255.0, 1).get()));
    EXPECT_FALSE(canEdit(0)) << "a server phrase";
    EXPECT_TRUE(canEdit(1));
    EXPECT_TRUE(canEdit(2));
    EXPECT_FALSE(canEdit(3)) << "the add row";
    EXPECT_EQ(style(1), UITableViewCellEditingStyleDelete);

    // Commits the deletion straight through the data source, without the table's delete button.
    // The list and the file must each lose exactly one of the two equal phrases.
    table->dataSource()->tableViewCommitEditingStyleForRowAtIndexPath(table, UITableViewCellEditingStyleDelete,
                                                                     NSIndexPath::indexPathForRowInSection(2, 0));
    ui.settle();
    EXPECT_EQ(editor->quickChatArr(), (std::vector<std::string>{"服务器的", "同一句"}));
    EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"同一句"})) << "one member of the two";
    // This call goes past the canEdit check on purpose: the commit itself must also refuse a
    // server row.
    table->dataSource()->tableViewCommitEditingStyleForRowAtIndexPath(table, UITableViewCellEditingStyleDelete,
                                                                     NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(editor->quickChatArr().size(), 2u) << "a server phrase is never deleted";

    tap("完成");
    advance(0.3);
    ui.settle();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(editor->cancelButton()->alpha(), 1);
    EXPECT_EQ(editor->editButton()->titleForState(UIControlStateNormal), "编辑");
}

// The add screen is the root of its own navigation controller here, with no editor below it, so
// saving has to store the phrase and close the modal screen by itself.
TEST_F(QuickRepliesTest, TheAddScreenTypingCountingAndSavingAlone) {
    auto add = alloc<KLCommonMsgAddViewController>()->initWithChatMsg("");
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(add);
    nav->presentViewController(wrapper, false);
    ui.settle();
    EXPECT_EQ(add->charactorLimitLabel()->text(), "0/30");
    // Saving is disabled while the text is empty and enabled once something has been accepted.
    EXPECT_FALSE(add->saveItem()->enable());

    // A space or a line break first is refused; later it stays.
    type(" ");
    type("\n");
    EXPECT_EQ(add->textView()->text(), "");
    type("hi ");
    EXPECT_EQ(add->textView()->text(), "hi ");
    EXPECT_EQ(add->chatMsg(), "hi ");
    EXPECT_EQ(add->charactorLimitLabel()->text(), "3/30");
    EXPECT_TRUE(add->saveItem()->enable());
    // The text is "3/30": index 0 is the typed count, index 2 the first digit of the limit. The
    // count must be orange, while the limit may have another colour or none set.
    auto counter = add->charactorLimitLabel()->attributedText();
    ASSERT_TRUE(counter);
    auto orange = counter->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>();
    ASSERT_TRUE(orange);
    EXPECT_TRUE(orange->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get()));
    auto plain = counter->attributeAtIndex(NSForegroundColorAttributeName, 2).object<UIColor>();
    EXPECT_FALSE(plain && plain->isEqual(orange.get())) << "the 30 is not orange";

    // Alone in its stack: stored as typed, closed.
    tap("保存");
    ui.settle();
    // The trailing space is kept on this path, unlike the tab that is trimmed when saving goes
    // through the editor.
    EXPECT_EQ(loadQuickChatMsgs(), (std::vector<std::string>{"hi "}));
    EXPECT_EQ(toasts().back(), "添加成功!");
    EXPECT_FALSE(nav->presentedViewController());
}

// Runs the same paste through four cases. Length is counted in UTF-16 units, so an emoji counts as
// 2: 29 letters and one emoji make 31, and since a cut at 30 would halve the emoji, all of it goes
// and 29 remain.
TEST_F(QuickRepliesTest, TheThirtyUnitLimit) {
    struct Row {
        const char* what;
        bool fromQuickAdding;
        std::string typed;
        std::string kept;
        // Cutting the text also closes the keyboard; text left whole keeps it open.
        bool keyboardStays;
    };
    const std::string thirty(30, 'a');
    const std::string twentyNine(29, 'b');
    const Row rows[] = {
        {"exactly 30", false, thirty, thirty, true},
        {"31 cut to 30", false, thirty + "c", thirty, false},
        {"an emoji across the limit is not split", false, twentyNine + "😀", twentyNine, false},
        {"31 kept when adding quickly", true, thirty + "c", thirty + "c", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto add = alloc<KLCommonMsgAddViewController>()->initWithChatMsg("");
        // Set before the screen is pushed, so the flag is already in force when the text arrives.
        add->setIsFromQuickAdding(row.fromQuickAdding);
        nav->pushViewController(add, false);
        ui.settle();
        ASSERT_TRUE(add->textView()->isFirstResponder());
        check(ui.paste(row.typed));
        ui.settle();
        EXPECT_EQ(add->textView()->text(), row.kept);
        EXPECT_EQ(add->chatMsg(), row.kept);
        EXPECT_EQ(add->textView()->isFirstResponder(), row.keyboardStays);
        // The counter follows the kept text and may pass the limit: the quick-adding case shows
        // "31/30".
        EXPECT_EQ(add->charactorLimitLabel()->text(), std::to_string(NSString::length(row.kept)) + "/30");
        // Counted before saving, so the check below proves that this save raised the message and
        // not an earlier round.
        const std::size_t before = toasts().size();
        add->saveHandler();
        // Only the quick-adding row gets here: its text was not cut on entry, so the limit is
        // applied when saving.
        if (NSString::length(row.kept) > 30) {
            ASSERT_EQ(toasts().size(), before + 1);
            EXPECT_EQ(toasts().back(), "常用语最多只能输入30个字符哦");
        }
        // Returns to the home screen so that the next row starts from the same stack.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// Unlike the editor, this list leaves own phrases out; the one saved first would make three
// entries if it were merged in.
TEST_F(QuickRepliesTest, TheListViewShowsTheServersPhrases) {
    saveCustomQuickChat("不在这里");
    answer(kQuickChatListPath, phrases({"我到了", "请稍等"}));
    auto list = KLCommonMsgView::initWithView(nullptr);
    list->setCommonMsgDelegate(recorder);
    ui.settle();
    // Stops the test on a wrong count, because row 1 is read below.
    ASSERT_EQ(list->messageList().size(), 2u);
    EXPECT_EQ(list->commonMsgTableView()->numberOfRowsInSection(0), 2);
    auto cell = list->commonMsgTableView()->dataSource()->tableViewCellForRowAtIndexPath(
        list->commonMsgTableView(), NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(cell->textLabel()->text(), "请稍等");
    auto control = alloc<UIControl>();
    control->initWithFrame(CGRectZero);
    // The tag carries the row number: tag 1 selects the second phrase.
    control->setTag(1);
    list->selectedAction(control);
    EXPECT_EQ(recorder->chosen, (std::vector<std::string>{"请稍等"}));
}

}  // namespace
