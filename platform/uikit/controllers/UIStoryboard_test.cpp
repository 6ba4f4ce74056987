// Storyboards and nibs by name: lookups (unknown names give nil and a log line), the storyboard
// creation path before the view loads, segue order (destination, prepare, perform) for each kind,
// embedded children, nib top-level objects with their owner and awakeFromNib.

#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/StoryboardCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/table/UITableView.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

// Neither class adds anything; the type itself is the mark. A dynamic cast on a dequeued cell then
// tells whether the class named in prototypeCell was made or just a plain cell. Both are
// registered by name because a prototype cell is given as a string.
class PrototypeTableCell : public UITableViewCell {};
class PrototypeItemCell : public UICollectionViewCell {};
KELO_CLASS(PrototypeTableCell) {}
KELO_CLASS(PrototypeItemCell) {}

namespace {

using kelotest::CallbackLog;
using Strings = std::vector<std::string>;

// One log for all scenes and segues, made on first use, so that callbacks of different objects can
// be compared in order. It outlives a single test, so tests clear it before the part they check.
std::shared_ptr<CallbackLog>& sharedLog() {
    static auto log = std::make_shared<CallbackLog>();
    return log;
}

// A screen that adds the storyboard callbacks to those its base class records. Entries begin with
// the controller's title, as in "list.shouldPerform refused", so the title has to be set before
// the first callback runs.
class Scene : public kelotest::RecordingViewController {
public:
    void initFromStoryboard() override { record("initFromStoryboard"); }
    void awakeFromNib() override { record("awakeFromNib"); }
    void prepareForSegue(const UIStoryboardSegueRef& segue, const std::shared_ptr<NSObject>& sender) override {
        // Reads the destination's title, so the destination must exist when this is called. With
        // identifier "edit" and a sender the text is "prepareForSegue edit to carInfoEdit with
        // sender"; a null sender drops the last two words.
        record("prepareForSegue " + segue->identifier() + " to " + segue->destinationViewController()->title() +
               (sender ? " with sender" : ""));
    }
    bool shouldPerformSegueWithIdentifier(const std::string& identifier, const std::shared_ptr<NSObject>&) override {
        // Recorded before the answer is given, so a log without this entry proves the question was
        // not asked.
        record("shouldPerform " + identifier);
        return identifier != "refused";
    }
};

// Scenes are titled after their identifier so the log names them.
platform::SceneFactory scene(const std::string& title) {
    // The title is captured by value because the factory runs long after this call has returned.
    // Title and log are set here, not by the test, since initFromStoryboard and awakeFromNib run
    // as soon as the factory hands the object over and already record.
    return [title] {
        auto c = alloc<Scene>();
        c->setTitle(title);
        c->log = sharedLog();
        return c;
    };
}

// A segue whose perform shows nothing and leaves both controllers where they are, so a test sees
// just the calls around it. The fixture reaches it in two ways: through a factory lambda and
// through its class name.
class LoggingSegue : public UIStoryboardSegue {
public:
    void perform() override {
        sharedLog()->add("custom perform " + sourceViewController()->title() + " -> " +
                         destinationViewController()->title());
    }
};

}  // namespace

// The anonymous namespace is closed before this line and reopened after it, so the macro expands
// at global scope. The registration is what lets customSegue find the class from the string
// "LoggingSegue".
KELO_CLASS(LoggingSegue) {}

namespace {

// Registers one storyboard that has a segue of each kind. Most leave "list"; the embed segue
// belongs to "detail", so a panel is made whenever a detail screen loads its view, but not when
// the screen is merely created.
class StoryboardTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        sharedLog()->clear();
        // "refused" has a valid destination, so nothing but the scene's own answer can stop it.
        // "broken" names an unregistered segue class, which registration accepts; the name matters
        // only once the segue is performed.
        platform::registerStoryboard("CarInfo")
            .scene("list", scene("list"))
            .scene("carInfoEdit", scene("carInfoEdit"))
            .scene("detail", scene("detail"))
            .scene("panel", scene("panel"))
            .initialScene("list")
            .segue("list", "edit", platform::SegueKind::Push, "carInfoEdit")
            .segue("list", "refused", platform::SegueKind::Push, "carInfoEdit")
            .segue("list", "modal", platform::SegueKind::Modal, "detail")
            .customSegue("list", "carinfo", "detail",
                         [](const std::string& id, const UIViewControllerRef& source, const UIViewControllerRef& dest) {
                             // The factory has to run initWithIdentifier itself: prepareForSegue
                             // and perform both read the identifier or the controllers from the
                             // segue, and a segue fresh from alloc has none.
                             auto segue = alloc<LoggingSegue>();
                             segue->initWithIdentifier(id, source, dest);
                             return segue;
                         })
            .embedSegue("detail", "embed", "panel")
            .customSegue("list", "searchpoisegue", "detail", "LoggingSegue")
            .customSegue("list", "broken", "detail", "NoSuchSegue");
    }
    void TearDown() override {
        // The registry outlives the fixture, and registering a name again adds to what is there,
        // so the storyboard is removed after each test.
        platform::unregisterStoryboard("CarInfo");
        UIKitTest::TearDown();
    }
};

TEST_F(StoryboardTest, LookupByNameAndIdentifier) {
    // The capture has to exist before the lookup, or the line logged for the unknown name would be
    // missed.
    platform::log::ScopedLogCapture logs;
    EXPECT_EQ(UIStoryboard::storyboardWithName("Nowhere", nullptr), nullptr);
    EXPECT_TRUE(logs->contains("Nowhere"));

    auto board = UIStoryboard::storyboardWithName("CarInfo", nullptr);
    ASSERT_NE(board, nullptr);
    auto edit = board->instantiateViewControllerWithIdentifier("carInfoEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), "carInfoEdit");
    EXPECT_TRUE(edit->isFromStoryboard());
    EXPECT_EQ(edit->storyboard()->name(), "CarInfo");
    EXPECT_EQ(board->instantiateInitialViewController()->title(), "list");
    // A fresh controller each time.
    EXPECT_NE(board->instantiateViewControllerWithIdentifier("carInfoEdit"), edit);

    // Lines from the lookups above could contain "carInfoEdit" and so also match the shorter text
    // searched for below. The name without its last letter shows that identifiers are matched
    // whole, not by prefix.
    logs->clear();
    EXPECT_EQ(board->instantiateViewControllerWithIdentifier("carInfoEdi"), nullptr);
    EXPECT_TRUE(logs->contains("carInfoEdi"));
}

// The catalog lists what each storyboard can make: scenes in registration order, the initial
// one marked, a scene registered again once, and nothing for names only segues mention.
TEST_F(StoryboardTest, CatalogListsTheScenesThatCanBeMade) {
    // The catalog covers all registered storyboards, so the helper keeps those of one and marks
    // the initial scene with a star, as in "list*".
    auto listed = [](const std::string& storyboard) {
        std::vector<std::string> out;
        for (const auto& s : platform::storyboardScenes()) {
            if (s.storyboard == storyboard) out.push_back(s.identifier + (s.initial ? "*" : ""));
        }
        return out;
    };
    EXPECT_EQ(listed("CarInfo"), (std::vector<std::string>{"list*", "carInfoEdit", "detail", "panel"}));

    // "ghost" has a segue but no factory, so it cannot be made and is not listed. "second" is
    // registered twice yet keeps its first place, and the star goes to "first", which is not at
    // the front: the result is "second", "first*".
    platform::registerStoryboard("Extra")
        .segue("ghost", "go", platform::SegueKind::Push, "second")
        .scene("second", scene("second"))
        .scene("first", scene("first"))
        .scene("second", scene("second again"))
        .initialScene("first");
    EXPECT_EQ(listed("Extra"), (std::vector<std::string>{"second", "first*"}));
    platform::unregisterStoryboard("Extra");
    EXPECT_TRUE(listed("Extra").empty());
}

// A navigation or tab bar controller scene comes holding its scenes, made from the storyboard
// (with their own init path and segues), before its own awakeFromNib.
class WrapperNavigation : public UINavigationController {
public:
    // Stays 0 if awakeFromNib runs before the container is given its scenes, so the value tells
    // the two orders apart.
    std::size_t screensAtAwake = 0;
    void awakeFromNib() override { screensAtAwake = viewControllers().size(); }
};

TEST_F(StoryboardTest, ContainerScenesHoldTheirScenes) {
    // The relationships nest: "tabs" holds "nameGenderWraper", which in turn holds "nameGender".
    // Three are edge cases: "missing" is never registered, "loop" names itself, and "plain" is
    // given contents although it is not a container.
    platform::registerStoryboard("Account")
        .scene("nameGenderWraper", [] { return alloc<WrapperNavigation>(); })
        .scene("nameGender", scene("nameGender"))
        .scene("tabs", "UITabBarController")
        .scene("loop", [] { return alloc<WrapperNavigation>(); })
        .scene("plain", scene("plain"))
        .relationship("nameGenderWraper", {"nameGender"})
        .relationship("tabs", {"nameGenderWraper", "plain", "missing"})
        .relationship("loop", {"loop"})
        .relationship("plain", {"nameGender"})
        .segue("nameGender", "edit", platform::SegueKind::Push, "plain");
    auto board = UIStoryboard::storyboardWithName("Account", nullptr);
    platform::log::ScopedLogCapture logs;

    auto wrapper = std::dynamic_pointer_cast<WrapperNavigation>(board->instantiateViewControllerWithIdentifier("nameGenderWraper"));
    ASSERT_NE(wrapper, nullptr);
    // One screen was already on the stack when awakeFromNib ran.
    EXPECT_EQ(wrapper->screensAtAwake, 1u);
    auto root = wrapper->topViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->title(), "nameGender");
    EXPECT_EQ(root->navigationController(), wrapper);
    EXPECT_EQ(root->storyboardIdentifier(), "nameGender");
    // The wrapper goes into the window so that the push below runs as a real transition.
    window->setRootViewController(wrapper);
    root->performSegueWithIdentifier("edit", nullptr);  // the root's own segues work
    advance(0.35);
    EXPECT_EQ(wrapper->viewControllers().size(), 2u);

    auto tabs = std::dynamic_pointer_cast<UITabBarController>(board->instantiateViewControllerWithIdentifier("tabs"));
    ASSERT_NE(tabs, nullptr);
    // Of the three destinations two remain, in the order given: the navigation controller first,
    // then "plain". A destination that cannot be made does not spoil the container.
    ASSERT_EQ(tabs->viewControllers().size(), 2u);  // the missing scene is left out (logged)
    EXPECT_NE(std::dynamic_pointer_cast<WrapperNavigation>(tabs->viewControllers()[0]), nullptr);
    EXPECT_EQ(tabs->viewControllers()[1]->title(), "plain");
    EXPECT_TRUE(logs->contains("missing"));

    // A scene holding itself ends; a plain screen holds nothing.
    EXPECT_NE(board->instantiateViewControllerWithIdentifier("loop"), nullptr);
    // Making "loop" means making its content, which is "loop" again. The log line shows that the
    // cycle was noticed and cut, while the outer controller was still returned.
    EXPECT_TRUE(logs->contains("holds itself"));
    auto plain = board->instantiateViewControllerWithIdentifier("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->childViewControllers().empty());
    platform::unregisterStoryboard("Account");
}

// Two subsystems add scenes to one storyboard, in either order; a scene registered again
// replaces the earlier one whole (its segues are not doubled).
TEST_F(StoryboardTest, SeveralRegistrationsShareOneStoryboard) {
    // "next" points to "form", which is registered in the following statement. A segue stores its
    // destination as a name and looks it up when performed, so subsystems may register in either
    // order.
    platform::registerStoryboard("Shared").scene("login", scene("login")).initialScene("login")
        .segue("login", "next", platform::SegueKind::Push, "form");
    platform::registerStoryboard("Shared").scene("form", scene("form"));
    auto board = UIStoryboard::storyboardWithName("Shared", nullptr);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->instantiateInitialViewController()->title(), "login");
    EXPECT_EQ(board->instantiateViewControllerWithIdentifier("form")->title(), "form");

    // Replacing the scene also drops its segues, so "next" is added again. The initial scene is
    // kept as an identifier and needs no new call.
    platform::registerStoryboard("Shared").scene("login", scene("login again"))
        .segue("login", "next", platform::SegueKind::Push, "form");
    // This board was fetched before the scene was replaced, yet it makes the new controller: a
    // UIStoryboard holds just its name and reads the registry when asked for a scene.
    auto login = board->instantiateInitialViewController();
    EXPECT_EQ(login->title(), "login again");
    // A push segue works on the source's navigation controller, so the login screen needs one
    // around it.
    auto navigation = alloc<UINavigationController>();
    navigation->initWithRootViewController(login);
    window->setRootViewController(navigation);
    login->performSegueWithIdentifier("next", nullptr);
    advance(0.35);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);  // one segue, one push

    platform::unregisterStoryboard("Shared");
    EXPECT_FALSE(platform::storyboardExists("Shared"));
}

TEST_F(StoryboardTest, StoryboardInitRunsBeforeTheViewLoads) {
    auto edit = UIStoryboard::storyboardWithName("CarInfo", nullptr)->instantiateViewControllerWithIdentifier("carInfoEdit");
    // Called for its side effect: the view is built on first access. The first two expected
    // entries come from making the controller, the third from this call. With no window there are
    // no appearance callbacks.
    edit->view();
    EXPECT_EQ(sharedLog()->texts(),
              (Strings{"carInfoEdit.initFromStoryboard", "carInfoEdit.awakeFromNib", "carInfoEdit.viewDidLoad"}));
}

TEST_F(StoryboardTest, SeguesMakeTheDestinationThenPrepareThenPerform) {
    auto list = UIStoryboard::storyboardWithName("CarInfo", nullptr)->instantiateInitialViewController();
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(list);
    window->setRootViewController(nav);
    // Drops what the list screen recorded while it was created and shown.
    sharedLog()->clear();

    list->performSegueWithIdentifier("edit", list);
    // The destination is complete before prepareForSegue, and its view loads after it, so the
    // source can hand over data that viewDidLoad then uses. The log is read before time advances,
    // so callbacks that wait for the end of the animation are not in it.
    EXPECT_EQ(sharedLog()->texts(),
              (Strings{"carInfoEdit.initFromStoryboard", "carInfoEdit.awakeFromNib",
                       "list.prepareForSegue edit to carInfoEdit with sender", "carInfoEdit.willMove(UINavigationController)",
                       "carInfoEdit.viewDidLoad", "list.viewWillDisappear(animated)",
                       "carInfoEdit.viewWillAppear(animated)"}));
    advance(0.35);
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    sharedLog()->clear();
    // The list screen is now covered by the pushed one, but this perform does not touch the stack.
    // Nothing asks for the detail's view either, so there is no viewDidLoad and no embedded panel
    // in the log.
    list->performSegueWithIdentifier("carinfo", nullptr);
    EXPECT_EQ(sharedLog()->texts(), (Strings{"detail.initFromStoryboard", "detail.awakeFromNib",
                                             "list.prepareForSegue carinfo to detail", "custom perform list -> detail"}));

    // A segue class by name; an unknown class performs nothing.
    sharedLog()->clear();
    // The expected entries equal those of the factory segue above: both forms of customSegue
    // follow the same path once the segue object exists.
    list->performSegueWithIdentifier("searchpoisegue", nullptr);
    EXPECT_EQ(sharedLog()->texts(),
              (Strings{"detail.initFromStoryboard", "detail.awakeFromNib", "list.prepareForSegue searchpoisegue to detail",
                       "custom perform list -> detail"}));
    {
        // The braces end this capture before the later one in the same test begins.
        platform::log::ScopedLogCapture logs;
        sharedLog()->clear();
        list->performSegueWithIdentifier("broken", nullptr);
        EXPECT_TRUE(logs->contains("NoSuchSegue"));
        // The destination is made before the segue class is looked up, so its two creation entries
        // appear even though the segue fails. prepareForSegue is not reached, as there is no segue
        // object to pass.
        EXPECT_EQ(sharedLog()->texts(), (Strings{"detail.initFromStoryboard", "detail.awakeFromNib"}));
    }

    // performSegue does not ask; a segue the scene triggers does.
    sharedLog()->clear();
    EXPECT_FALSE(platform::triggerSegue(*list, "refused", nullptr));
    // The single entry shows that the question comes before any work: after a refusal the
    // destination is not even created.
    EXPECT_EQ(sharedLog()->texts(), Strings{"list.shouldPerform refused"});

    platform::log::ScopedLogCapture logs;
    EXPECT_FALSE(platform::triggerSegue(*list, "nope", nullptr));
    EXPECT_TRUE(logs->contains("nope"));
}

TEST_F(StoryboardTest, ModalSeguePresentsAndEmbedSeguesFillTheViewBeforeViewDidLoad) {
    auto list = UIStoryboard::storyboardWithName("CarInfo", nullptr)->instantiateInitialViewController();
    // A modal segue is presented by the source itself, so no navigation controller is needed here.
    window->setRootViewController(list);
    sharedLog()->clear();
    list->performSegueWithIdentifier("modal", nullptr);
    // Lets the presentation finish, so that viewDidAppear has been sent by the time the log is
    // read.
    advance(0.35);
    auto detail = list->presentedViewController();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title(), "detail");
    ASSERT_EQ(detail->childViewControllers().size(), 1u);
    auto panel = detail->childViewControllers().front();
    // The embed segue was registered without a container, so the panel's view goes straight into
    // the detail's root view.
    EXPECT_EQ(panel->view()->superview(), detail->view());
    const Strings texts = sharedLog()->texts();
    // Gives the position of an entry in the log, or texts.size() when it is not found. The left
    // side of each comparison below must therefore be present to pass. The log is copied first so
    // that all positions refer to the same list.
    auto pos = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) - texts.begin(); };
    EXPECT_LT(pos("detail.prepareForSegue embed to panel"), pos("panel.didMove(detail)"));
    EXPECT_LT(pos("panel.didMove(detail)"), pos("detail.viewDidLoad"));
    // The parent is told before the child it contains.
    EXPECT_LT(pos("detail.viewWillAppear(animated)"), pos("panel.viewWillAppear(animated)"));
    // The count catches an embedded child that gets its appearance callback twice, once from its
    // parent and once on its own.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "panel.viewDidAppear(animated)"), 1);
}

// ---- Nibs ---------------------------------------------------------------------------------------

class NibView : public UIView {
public:
    // Not owned: it points to the fixture's list, which must outlive the view. A view without a
    // log stays silent.
    std::vector<std::string>* log = nullptr;
    std::string name;
    void awakeFromNib() override {
        if (log) log->push_back(name + ".awakeFromNib");
    }
};

class Owner : public UIViewController {
public:
    // Plays the outlet that the nib connects; it stays null until the nib is loaded with this
    // controller as owner.
    std::shared_ptr<NibView> header;
};

class NibTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The loader captures the fixture to write to its log, so it must be unregistered before
        // the fixture goes away.
        platform::registerNib("KLHeader", [this](const std::shared_ptr<NSObject>& owner, const ValueDictionary&) {
            auto make = [this](const std::string& name) {
                auto v = alloc<NibView>();
                v->initFromNib(CGRectMake(0, 0, 375, 60));
                v->name = name;
                v->log = &log;
                return v;
            };
            auto header = make("header");
            auto badge = make("badge");
            header->addSubview(badge);
            auto footer = make("footer");
            // The connection is made inside the loader, and only for an owner of this class; for
            // another owner or none the objects are still built.
            if (auto o = std::dynamic_pointer_cast<Owner>(owner)) o->header = header;
            // Added as the last step of the loader. An awakeFromNib entry before it would mean
            // that a view was awakened while its outlets were still unset.
            log.push_back("connected");
            // The badge is left out because it is not a top-level object: it is reached as a
            // subview of the header.
            return std::vector<std::shared_ptr<NSObject>>{header, footer};
        });
    }
    void TearDown() override {
        platform::unregisterNib("KLHeader");
        // Runs after each test of the fixture, including those that never registered this nib, so
        // unregisterNib has to accept an unknown name.
        platform::unregisterNib("Owner");
        UIKitTest::TearDown();
    }
    std::vector<std::string> log;
};

TEST_F(NibTest, TopLevelObjectsInOrderAwakenedAfterTheConnections) {
    auto owner = alloc<Owner>();
    owner->init();
    auto objects = loadNibNamed(nullptr, "KLHeader", owner);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<NibView>(objects[0])->name, "header");
    EXPECT_EQ(std::dynamic_pointer_cast<NibView>(objects[1])->name, "footer");
    EXPECT_EQ(owner->header, objects[0]);
    // Views are awakened from the top down: the header, then its subview the badge, then the
    // footer. The badge gets its call although the loader did not return it.
    EXPECT_EQ(log, (Strings{"connected", "header.awakeFromNib", "badge.awakeFromNib", "footer.awakeFromNib"}));

    platform::log::ScopedLogCapture logs;
    // The registered name is a prefix of this one, so nibs too are matched by their whole name. A
    // failed load gives an empty list, while nibWithNibName gives null.
    EXPECT_TRUE(loadNibNamed(nullptr, "KLHeaderView", owner).empty());
    EXPECT_EQ(UINib::nibWithNibName("KLHeaderView", nullptr), nullptr);
    EXPECT_TRUE(logs->contains("KLHeaderView"));
}

TEST_F(NibTest, ControllersLoadTheNibNamedForThemOrAfterTheirClass) {
    auto named = alloc<Owner>();
    named->initWithNibName("KLHeader", nullptr);
    // The controller passes itself as the nib's owner, which fills its header, and takes the first
    // top-level object as its view. The footer is not used.
    EXPECT_EQ(named->view(), named->header);

    // Registered only now, under the controller's class name. The odd size of 1 by 2 makes the
    // view recognizable by its frame.
    platform::registerNib("Owner", [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto v = alloc<UIView>();
        v->initFromNib(CGRectMake(0, 0, 1, 2));
        return std::vector<std::shared_ptr<NSObject>>{v};
    });
    auto byClass = alloc<Owner>();
    // No nib name is given, so the controller falls back on the nib called after its class.
    byClass->init();
    EXPECT_EQ(byClass->view()->frame(), CGRectMake(0, 0, 1, 2));
}

TEST_F(NibTest, ListsMakeTheirCellsFromTheNibsFirstTopLevelObject) {
    platform::registerNib("KLCarCell", [](const std::shared_ptr<NSObject>& owner, const ValueDictionary&) {
        EXPECT_EQ(owner, nullptr);
        auto cell = alloc<UITableViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 60));
        // The tag marks a cell as built by this loader. The view made after it must be ignored,
        // since a list takes the first object.
        cell->setTag(60);
        auto extra = alloc<UIView>();
        extra->initFromNib(CGRectMake(0, 0, 1, 1));
        return std::vector<std::shared_ptr<NSObject>>{cell, extra};
    });
    auto table = alloc<UITableView>();
    table->initWithFrame(CGRectMake(0, 0, 375, 600));
    table->registerNibForCellReuseIdentifier("KLCarCell", "car");
    auto cell = table->dequeueReusableCellWithIdentifier("car");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->tag(), 60);
    // The loader never sets an identifier; the table gives the cell the one it was registered
    // under.
    EXPECT_EQ(cell->reuseIdentifier(), "car");
    EXPECT_NE(table->dequeueReusableCellWithIdentifier("car"), cell);  // a new one each time
    // TearDown does not know this nib, so the test removes it itself.
    platform::unregisterNib("KLCarCell");
}

TEST_F(StoryboardTest, PrototypeCellsAreRegisteredOnTheScenesListsBeforeViewDidLoad) {
    class Lists : public UIViewController {
    public:
        std::shared_ptr<UITableView> table;
        std::shared_ptr<UICollectionView> grid;
        // Filled inside viewDidLoad, so it is null if the prototype cells were registered any
        // later than that.
        UITableViewCellRef early;
        void viewDidLoad() override { early = table->dequeueReusableCellWithIdentifier("rideCell"); }
    };
    platform::registerStoryboard("Lists")
        .scene("rides", [] { return alloc<Lists>(); })
        .sceneView("rides",
                   [](UIViewController& owner) -> UIViewRef {
                       // The cast holds because this builder belongs to the "rides" scene, whose
                       // factory makes a Lists. The lists must be assigned here, as viewDidLoad
                       // uses the table right afterwards.
                       auto& lists = static_cast<Lists&>(owner);
                       auto root = alloc<UIView>();
                       root->initWithFrame(CGRectMake(0, 0, 375, 667));
                       lists.table = alloc<UITableView>();
                       lists.table->initWithFrame(CGRectMake(0, 0, 375, 300));
                       auto layout = alloc<UICollectionViewFlowLayout>();
                       lists.grid = alloc<UICollectionView>();
                       lists.grid->initWithFrameCollectionViewLayout(CGRectMake(0, 300, 375, 300), layout);
                       root->addSubview(lists.table);
                       auto box = alloc<UIView>();
                       box->initWithFrame(CGRectMake(0, 300, 375, 300));
                       box->addSubview(lists.grid);  // deeper down: found too
                       root->addSubview(box);
                       return root;
                   })
        .prototypeCell("rides", "rideCell", "PrototypeTableCell")
        .prototypeCell("rides", "itemCell", "PrototypeItemCell")
        .prototypeCell("rides", "ghost", "NoSuchCell");
    // The capture starts after registration, so the line about "NoSuchCell" checked below comes
    // from making the scene or loading its view. The unknown class does not keep the other two
    // prototypes from being registered.
    platform::log::ScopedLogCapture logs;
    auto rides = std::dynamic_pointer_cast<Lists>(
        UIStoryboard::storyboardWithName("Lists", nullptr)->instantiateViewControllerWithIdentifier("rides"));
    ASSERT_NE(rides, nullptr);
    // Sets off the whole chain: the scene's builder makes the view, the prototype cells are
    // registered on the lists found in it, then viewDidLoad runs.
    rides->view();
    EXPECT_TRUE(logs->contains("NoSuchCell"));
    EXPECT_NE(std::dynamic_pointer_cast<PrototypeTableCell>(rides->early), nullptr);
    // Each kind of cell goes only to its kind of list.
    EXPECT_EQ(rides->table->dequeueReusableCellWithIdentifier("itemCell"), nullptr);
    auto item = rides->grid->dequeueReusableCellWithReuseIdentifier("itemCell", NSIndexPath::indexPathForItemInSection(0, 0));
    EXPECT_NE(std::dynamic_pointer_cast<PrototypeItemCell>(item), nullptr);
    platform::unregisterStoryboard("Lists");
}

}  // namespace
