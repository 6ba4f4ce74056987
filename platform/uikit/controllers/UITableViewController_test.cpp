// Table view controllers: the table as the view (made, or taken from a scene), the controller as
// its data source and delegate, the first appearance's reload, the selection cleared on every
// appearance, and editing handed to the table.

#include "platform/uikit/controllers/UITableViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/UIKitTest.h"

namespace {

// A list whose row count a test can change without telling the table, and which counts how often
// its view loads.
class Rows : public UITableViewController {
public:
    NSInteger rows = 5;
    int rowQuestions = 0;
    int loads = 0;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override {
        ++rowQuestions;
        return rows;
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        return cell;
    }
    void viewDidLoad() override { ++loads; }
};

// Has no behaviour of its own; it serves to be recognised by its address.
class OtherDelegate : public NSObject, public UITableViewDelegate {};

class TableControllerTest : public kelotest::UIKitTest {
protected:
    // Gives a controller whose view is not loaded yet, so each test chooses when loading happens.
    std::shared_ptr<Rows> make(UITableViewStyle style = UITableViewStylePlain) {
        auto c = alloc<Rows>();
        c->initWithStyle(style);
        return c;
    }
    void TearDown() override {
        // Storyboards are registered by name outside the fixture, so the entry has to go before
        // another test runs.
        platform::unregisterStoryboard("Tables");
        UIKitTest::TearDown();
    }
};

TEST_F(TableControllerTest, ItsViewIsATableOfItsStyleThatAsksTheController) {
    for (const auto style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        auto c = make(style);
        EXPECT_FALSE(c->isViewLoaded());
        // The accessor alone must trigger the load; the count of 1 below shows that asking for the
        // view afterwards does not load it again.
        auto table = c->tableView();  // loads the view
        ASSERT_TRUE(table);
        EXPECT_EQ(c->viewIfLoaded(), table);
        EXPECT_EQ(c->loads, 1);
        EXPECT_EQ(table->style(), style);
        EXPECT_EQ(table->frame(), UIScreen::mainScreen()->bounds());
        // The controller inherits from several bases, so its data source part may have another
        // address than the object itself; the cast makes the two pointers comparable.
        EXPECT_EQ(table->dataSource().get(), static_cast<UITableViewDataSource*>(c.get()));
        EXPECT_EQ(table->delegate().get(), static_cast<UITableViewDelegate*>(c.get()));
    }
    // Plain init is the plain style; the table does not keep its controller alive.
    auto plain = alloc<UITableViewController>();
    plain->init();
    auto table = plain->tableView();
    EXPECT_EQ(table->style(), UITableViewStylePlain);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    // Drops the only strong reference to the controller while the table lives on. The data source
    // then reads as null, so the table neither owned the controller nor kept a dangling pointer to
    // it.
    plain.reset();
    EXPECT_EQ(table->dataSource(), nullptr);
}

TEST_F(TableControllerTest, SceneViewsGiveTheTableOrAreFilledByOne) {
    auto connected = alloc<OtherDelegate>();
    platform::registerStoryboard("Tables")
        .scene("list", [] { return alloc<Rows>(); })
        .sceneView("list",
                   [connected](UIViewController&) -> UIViewRef {
                       auto table = alloc<UITableView>();
                       // Grouped, while the scene's controller has the plain style by default, so
                       // the style tells whose table is in use.
                       table->initWithFrameStyle(CGRectMake(0, 0, 375, 600), UITableViewStyleGrouped);
                       table->setTag(7);
                       table->setDelegate(connected);  // connected in the scene: kept
                       return table;
                   })
        .scene("plain", [] { return alloc<Rows>(); })
        .sceneView("plain", [](UIViewController&) -> UIViewRef {
            auto view = alloc<UIView>();
            view->initWithFrame(CGRectMake(0, 0, 375, 500));
            return view;
        });
    auto storyboard = UIStoryboard::storyboardWithName("Tables", nullptr);

    auto list = std::dynamic_pointer_cast<Rows>(storyboard->instantiateViewControllerWithIdentifier("list"));
    ASSERT_TRUE(list);
    // The tag proves that this is the scene's own table and not one the controller made.
    EXPECT_EQ(list->tableView()->tag(), 7);
    EXPECT_EQ(list->tableView()->style(), UITableViewStyleGrouped);
    // The scene connected a delegate but no data source: the gap is filled with the controller and
    // the connected delegate stays, each decided separately.
    EXPECT_EQ(list->tableView()->dataSource().get(), static_cast<UITableViewDataSource*>(list.get()));
    EXPECT_EQ(list->tableView()->delegate().get(), static_cast<UITableViewDelegate*>(connected.get()));

    // A scene whose view is no table keeps its view; a table fills it.
    auto plain = std::dynamic_pointer_cast<Rows>(storyboard->instantiateViewControllerWithIdentifier("plain"));
    ASSERT_TRUE(plain);
    auto view = plain->view();
    auto table = plain->tableView();
    ASSERT_TRUE(table);
    EXPECT_NE(UIViewRef(table), view);
    EXPECT_EQ(table->superview(), view);
    // The table takes the size of the scene's view, 500 high, and not that of the screen.
    EXPECT_EQ(table->frame(), CGRectMake(0, 0, 375, 500));
    // Both view() and tableView() were called, yet the view loaded once.
    EXPECT_EQ(plain->loads, 1);
}

TEST_F(TableControllerTest, FirstAppearanceReloadsAndEveryAppearanceClearsTheSelection) {
    auto list = make();
    list->setTitle("list");
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(list);
    auto table = list->tableView();
    // Makes the table ask for its count before it has appeared, so that there is an old answer of
    // 5 for the reload to replace.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    list->rows = 8;
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);  // the table keeps what it was told
    window->setRootViewController(nav);
    commit();
    EXPECT_EQ(table->numberOfRowsInSection(0), 8);  // the appearance reloaded the table

    const auto row = NSIndexPath::indexPathForRowInSection(2, 0);
    // Each pass selects a row, covers the list with a pushed screen and comes back. The list has
    // appeared before, so no reload takes part and the flag alone decides what happens to the
    // selection.
    for (const bool clears : {true, false}) {
        SCOPED_TRACE(clears ? "clears" : "keeps");
        list->setClearsSelectionOnViewWillAppear(clears);
        table->selectRowAtIndexPath(row, false, UITableViewScrollPositionNone);
        auto detail = alloc<UIViewController>();
        detail->init();
        nav->pushViewController(detail, false);
        // Nothing is cleared on the way out, so a change seen after the pop comes from the list's
        // viewWillAppear.
        EXPECT_EQ(table->indexPathForSelectedRow(), row);  // leaving keeps it
        nav->popViewControllerAnimated(false);
        EXPECT_EQ(table->indexPathForSelectedRow(), clears ? std::nullopt : std::optional<NSIndexPath>(row));
        // In the pass that keeps the selection the row is still selected here; this leaves the
        // table clean for what follows.
        table->deselectRowAtIndexPath(row, false);
    }
}

TEST_F(TableControllerTest, EditingReachesTheTable) {
    auto list = make();
    auto table = list->tableView();
    list->setEditing(true, false);
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(table->isEditing());
    // The form with one argument must end in the same override, or the table would stay in editing
    // mode while the controller left it.
    list->setEditing(false);
    EXPECT_FALSE(list->isEditing());
    EXPECT_FALSE(table->isEditing());
}

// A form whose every row holds a text field.
class Form : public UITableViewController {
public:
    // Held by the form and not just by the cells, so a test can reach a field by its row number.
    std::vector<std::shared_ptr<UITextField>> fields;
    // Twenty rows of 44 points are 880, more than the 667 of the screen, so the table has room to
    // scroll.
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return 20; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) override {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "");
        // The index is not checked: the fields must exist before the table asks for its first
        // cell, which is why viewDidLoad makes them all.
        auto field = fields[std::size_t(indexPath.row())];
        field->setFrame(CGRectMake(10, 5, 300, 34));
        cell->contentView()->addSubview(field);
        return cell;
    }
    void viewDidLoad() override {
        for (int i = 0; i < 20; ++i) {
            auto field = alloc<UITextField>();
            field->initWithFrame(CGRectMake(10, 5, 300, 34));
            fields.push_back(field);
        }
    }
};

TEST_F(TableControllerTest, TheKeyboardMakesRoomAndShowsTheRowBeingEdited) {
    auto form = alloc<Form>();
    form->init();
    window->setRootViewController(form);
    commit();
    auto table = form->tableView();
    // Later checks compare with these insets, so they hold whatever the table started with.
    const UIEdgeInsets before = table->contentInset();
    ASSERT_TRUE(form->fields[13]->becomeFirstResponder());  // row 13: 572..616, under the keyboard
    commit();
    // The keyboard is 216 high, so its top edge lies at 451.
    const CGFloat keyboardTop = 667 - 216;
    EXPECT_EQ(table->contentInset().bottom, before.bottom + 216);
    EXPECT_EQ(table->scrollIndicatorInsets().bottom, before.bottom + 216);
    const CGRect row = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(13, 0));
    // Subtracting the offset turns content coordinates into a position on screen. The row ends at
    // 616, so the offset must be at least 616 - 451 = 165.
    EXPECT_LE(CGRectGetMaxY(row) - table->contentOffset().y, keyboardTop);
    // The other limit: scrolling must not push the row out past the top.
    EXPECT_GE(CGRectGetMinY(row) - table->contentOffset().y, before.top);

    // Focus moving to another row keeps the keyboard: no room is added twice.
    ASSERT_TRUE(form->fields[17]->becomeFirstResponder());
    commit();
    // Still 216 and not 432: a keyboard frame already accounted for changes nothing.
    EXPECT_EQ(table->contentInset().bottom, before.bottom + 216);
    // Goes to the very end, which the keyboard's room has moved 216 points further down. Once that
    // room is gone this offset lies beyond the content, so hiding has to bring it back.
    table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));

    // The keyboard goes: so does the room, and the offset comes back within the content.
    ASSERT_TRUE(form->fields[17]->resignFirstResponder());
    commit();
    advance(1);
    // Compares all four edges, so the room must be taken away exactly and no other side may have
    // moved.
    EXPECT_EQ(table->contentInset(), before);
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
}

}  // namespace
