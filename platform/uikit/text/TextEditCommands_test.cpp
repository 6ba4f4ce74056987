// The edit menu's commands on text inputs: which apply in which state, and what each does to
// the text, the selection and the pasteboard through the edit pipeline.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/text/UITextView.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIKitTest.h"

namespace {

// The field's expected and actual maps are both filled from this list, so a command left out here
// would go unchecked in the table of cases.
const std::vector<std::string> kCommands = {"cut:", "copy:", "paste:", "select:", "selectAll:", "delete:"};

// Stands in for the app's side of the edit pipeline: it logs each edit the field asks about and
// answers with `allow`, so one test can drive the accepted and the refused path.
class Gate : public NSObject, public UITextFieldDelegate {
public:
    bool allow = true;
    std::vector<std::pair<NSRange, std::string>> asks;
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef&, NSRange range,
                                                                                const std::string& text) override {
        // Logged before the answer is given, so a refused edit leaves its trace as well.
        asks.emplace_back(range, text);
        return allow;
    }
};

// Gives each test a fresh field holding "hello world", with a recording delegate and a counter of
// editing-changed events. Tests act through `run` and then read the field, `gate`, `changedEvents`
// and the general pasteboard.
class EditCommandsTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        field = addView<UITextField>(CGRectMake(20, 100, 300, 40));
        gate = alloc<Gate>();
        field->setDelegate(gate);
        // Counts the events a user's edit sends. The copy and selection test expects zero without
        // a reset although `setText` has run several times, so it also relies on text set from
        // code sending none.
        field->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++changedEvents; },
                         UIControlEventEditingChanged);
        field->setText("hello world");
    }
    // Tells two states apart: nullopt removes the items, while "" stores a string that happens to
    // be empty. The table of cases has one of each.
    static void setPasteboard(std::optional<std::string> text) {
        auto board = UIPasteboard::generalPasteboard();
        if (text) board->setString(*text);
        else board->setItems({});
    }
    // The commands the field would take now.
    std::map<std::string, bool> performable() const {
        std::map<std::string, bool> out;
        for (const auto& name : kCommands) out[name] = field->canPerformAction(SEL(name), nullptr);
        return out;
    }
    // Finds the command by selector name in the menu's standard list and invokes it on the field
    // directly, without asking `canPerformAction` first. The fatal assertions here leave only this
    // helper, so a calling test goes on to its own checks after a failure.
    void run(const std::string& name) {
        const auto& commands = UIMenuController::standardCommands();
        for (const auto& c : commands) {
            if (c.action.name() == name) {
                ASSERT_TRUE(c.action.invoke(*field, Value()));
                return;
            }
        }
        FAIL() << "no command " << name;
    }

    std::shared_ptr<UITextField> field;
    std::shared_ptr<Gate> gate;
    int changedEvents = 0;
};

// Puts the field and the pasteboard in each state and compares the answers for the whole command
// list at once.
TEST_F(EditCommandsTest, EachCommandAppliesOnlyWhereItMakesSense) {
    struct Case {
        const char* name;
        std::string text;
        NSRange selection;
        std::optional<std::string> pasteboard;
        bool secure;
        bool enabled;
        std::vector<std::string> expected;  // the commands that apply
    };
    // The rows vary one condition after another. A bare caret leaves nothing to cut, copy or
    // delete; an existing selection rules out "select:"; {0, 11} already covers all 11 units of
    // "hello world", so "selectAll:" goes too. In secure text {0, 3} can still be deleted but
    // neither cut nor copied, as both would put it on the pasteboard.
    const std::vector<Case> cases = {
        {"caret only", "hello world", {3, 0}, "x", false, true, {"paste:", "select:", "selectAll:"}},
        {"a word selected", "hello world", {0, 5}, "x", false, true,
         {"cut:", "copy:", "paste:", "selectAll:", "delete:"}},
        {"everything selected, empty pasteboard", "hello world", {0, 11}, std::nullopt, false, true,
         {"cut:", "copy:", "delete:"}},
        {"an empty text on the pasteboard", "hello", {0, 0}, "", false, true, {"select:", "selectAll:"}},
        {"secure text keeps its secret", "secret", {0, 3}, "x", true, true, {"paste:", "selectAll:", "delete:"}},
        {"a disabled field only copies", "hello world", {0, 5}, "x", false, false, {"copy:", "selectAll:"}},
        {"an empty field", "", {0, 0}, "x", false, true, {"paste:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left the field disabled, so it is enabled for the set-up and
        // gets this row's state only after text and selection are in place. The text goes in
        // before the selection because the range is meant for the new text.
        field->setEnabled(true);
        field->setText(c.text);
        field->setSecureTextEntry(c.secure);
        field->setSelectedRange(c.selection);
        field->setEnabled(c.enabled);
        setPasteboard(c.pasteboard);
        std::map<std::string, bool> expected;
        // Starting with false for the whole list makes the comparison fail for a command wrongly
        // offered as well as for one wrongly missing.
        for (const auto& name : kCommands) expected[name] = false;
        for (const auto& name : c.expected) expected[name] = true;
        EXPECT_EQ(performable(), expected);
    }
}

// Runs paste, cut and delete once with a consenting delegate and once with a refusing one. Each
// must ask exactly once; only consent may change the text, move the selection and send one event
// and one notification.
TEST_F(EditCommandsTest, EditingCommandsGoThroughTheDelegateAndReportLikeTyping) {
    struct Case {
        const char* command;
        NSRange selection;
        bool allow;
        std::pair<NSRange, std::string> asked;
        std::string text;
        NSRange selectionAfter;
        std::string pasteboardAfter;
    };
    // Ranges count UTF-16 units: "北京😀" is 1 + 1 + 2 = 4 units, so pasting it at 6 leaves the caret
    // at 10. A refused cut must leave the old pasteboard in place, which means the cut text may be
    // written only after the delegate agrees.
    const std::vector<Case> cases = {
        {"paste:", {6, 5}, true, {{6, 5}, "北京😀"}, "hello 北京😀", {10, 0}, "北京😀"},
        {"paste:", {6, 5}, false, {{6, 5}, "北京😀"}, "hello world", {6, 5}, "北京😀"},
        {"cut:", {0, 6}, true, {{0, 6}, ""}, "world", {0, 0}, "hello "},
        {"cut:", {0, 6}, false, {{0, 6}, ""}, "hello world", {0, 6}, "北京😀"},
        {"delete:", {5, 6}, true, {{5, 6}, ""}, "hello", {5, 0}, "北京😀"},
        {"delete:", {5, 6}, false, {{5, 6}, ""}, "hello world", {5, 6}, "北京😀"},
    };
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.allow ? " allowed" : " refused"));
        field->setText("hello world");
        field->setSelectedRange(c.selection);
        setPasteboard("北京😀");
        gate->allow = c.allow;
        // The log and the counter are reset after the set-up calls, just before the command, so
        // that what is checked below comes from the command alone.
        gate->asks.clear();
        changedEvents = 0;
        // Created inside the loop, so its count starts from zero for each row.
        kelotest::NotificationRecorder changes(UITextFieldTextDidChangeNotification, field);
        run(c.command);
        // Fatal on purpose: `front()` on an empty log would be undefined behaviour.
        ASSERT_EQ(gate->asks.size(), 1u);
        // The question carries the range as it was before the edit and the text to put there; for
        // cut and delete that text is empty.
        EXPECT_EQ(gate->asks.front(), c.asked);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->selectedRange(), c.selectionAfter);
        EXPECT_EQ(UIPasteboard::generalPasteboard()->string().value_or(""), c.pasteboardAfter);
        EXPECT_EQ(changedEvents, c.allow ? 1 : 0);
        EXPECT_EQ(changes.count(), c.allow ? 1u : 0u);
    }
}

// Commands that leave the text alone must neither consult the delegate nor report a change. The
// two final checks cover the whole test, its `setText` calls included.
TEST_F(EditCommandsTest, CopyAndSelectionCommandsAskNobody) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setSelectedRange(NSMakeRange(6, 5));
    run("copy:");
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), std::optional<std::string>("world"));

    struct Case {
        std::string text;
        NSUInteger caret;
        NSRange word;
    };
    // Each row sets a bare caret and names the range "select:" should grow it to. In "a  b" the
    // blanks are units 1 and 2, so caret 2 stands between them and the result is {1, 1}, the first
    // blank.
    const std::vector<Case> words = {
        {"hello world", 2, {0, 5}},
        {"hello world", 5, {0, 5}},   // at a word's end: that word
        {"hello world", 6, {6, 5}},   // at a word's start: that word
        {"hello world", 11, {6, 5}},  // the end of the text
        {"a  b", 2, {1, 1}},          // between blanks: the character before the caret
    };
    for (const Case& c : words) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.caret));
        field->setText(c.text);
        field->setSelectedRange(NSMakeRange(c.caret, 0));
        run("select:");
        EXPECT_EQ(field->selectedRange(), c.word);
    }
    // Still works on the last row's text, "a  b", whose 4 units give {0, 4}; the {1, 1} selected
    // before is replaced.
    run("selectAll:");
    EXPECT_EQ(field->selectedRange(), NSMakeRange(0, 4));
    EXPECT_TRUE(gate->asks.empty());
    EXPECT_EQ(changedEvents, 0);
}

// Pasting while an input method is still composing replaces the marked text and ends the
// composition.
TEST_F(EditCommandsTest, PasteCommitsAComposition) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("去");
    auto keyboard = platform::KeyboardController::shared();
    keyboard->setMarkedText("bei");
    setPasteboard("北京");
    // Only questions asked from the paste onwards are to be compared, not those from setting up
    // the composition.
    gate->asks.clear();
    run("paste:");
    // "去" takes unit 0 and the marked "bei" units 1 to 3, so the paste must ask for {1, 3}. The
    // two pasted characters then end at 3, where the caret is expected.
    EXPECT_EQ(gate->asks, (std::vector<std::pair<NSRange, std::string>>{{{1, 3}, "北京"}}));
    EXPECT_EQ(field->text(), "去北京");
    EXPECT_EQ(field->markedTextRange(), nullptr);
    EXPECT_EQ(field->selectedRange(), NSMakeRange(3, 0));
}

// Checks the menu from its target through to the edit: the titles it shows, the command run by
// title and its closing afterwards. A read-only text view is then asked directly, without the
// menu.
TEST_F(EditCommandsTest, TheMenuOffersWhatTheFocusedInputTakes) {
    auto view = addView<UITextView>(CGRectMake(0, 200, 300, 100));
    view->setText("只读的文字");
    view->setEditable(false);
    // The view has a selection of its own while the field takes the focus, so the menu's titles
    // must come from the field.
    view->setSelectedRange(NSMakeRange(0, 2));
    setPasteboard("x");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setSelectedRange(NSMakeRange(0, 5));
    auto menu = UIMenuController::sharedMenuController();
    menu->setTargetRect(field->bounds(), field);
    menu->setMenuVisible(true);
    std::vector<std::string> titles;
    for (const auto& c : menu->visibleCommands()) titles.push_back(c.title);
    // With "hello" selected and text on the pasteboard, "select:" is the one standard command
    // missing. The vector comparison also fixes the order of the titles.
    EXPECT_EQ(titles, (std::vector<std::string>{"剪切", "拷贝", "粘贴", "全选", "删除"}));
    // Choosing one runs it on the field.
    EXPECT_TRUE(menu->performCommandWithTitle("粘贴"));
    // The pasted "x" replaced the selected {0, 5}, leaving " world" behind it.
    EXPECT_EQ(field->text(), "x world");
    EXPECT_FALSE(menu->isMenuVisible());

    // A read-only text view copies and selects but takes no edit.
    std::map<std::string, bool> viewTakes;
    for (const auto& name : kCommands) viewTakes[name] = view->canPerformAction(SEL(name), nullptr);
    // Paste is refused although the pasteboard holds "x", because the view is not editable.
    // "selectAll:" still applies, as only 2 of the 5 characters are selected.
    EXPECT_EQ(viewTakes, (std::map<std::string, bool>{{"copy:", true}, {"cut:", false}, {"delete:", false},
                                                       {"paste:", false}, {"select:", false}, {"selectAll:", true}}));
}

}  // namespace
