/*
 * Storyboards are definitions held by name in a registry: scenes with factories, segues, contained
 * scenes and prototype cells, filled in through chained calls. A UIStoryboard carries just a name
 * and looks its definition up at each instantiation. Both instantiation methods and both ways of
 * running segues meet in instantiate(), which builds a controller together with the scenes it
 * contains. Segues, embeds and prototype cells start from a live controller instead, and sceneOf()
 * leads from its recorded origin back to the scene. A second map remembers the order in which
 * scenes were registered, for listing them.
 */
#include "platform/uikit/controllers/UIStoryboard.h"

#include <algorithm>
#include <map>

#include "platform/uikit/controllers/StoryboardCatalog.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/table/UITableView.h"

KELO_CLASS(UIStoryboardSegue) {
    cls.readonly("identifier", &Self::identifier);
    cls.readonly("sourceViewController", &Self::sourceViewController);
    cls.readonly("destinationViewController", &Self::destinationViewController);
}

void UIStoryboardSegue::initWithIdentifier(const std::string& identifier,
                                           const std::shared_ptr<UIViewController>& source,
                                           const std::shared_ptr<UIViewController>& destination) {
    identifier_ = identifier;
    source_ = source;
    destination_ = destination;
}

std::shared_ptr<UIStoryboardSegue> UIStoryboardSegue::segueWithIdentifier(
    const std::string& identifier, const std::shared_ptr<UIViewController>& source,
    const std::shared_ptr<UIViewController>& destination) {
    auto segue = alloc<UIStoryboardSegue>();
    segue->initWithIdentifier(identifier, source, destination);
    return segue;
}

namespace {

// The storyboard's own segue kinds.
class PushSegue : public UIStoryboardSegue {
public:
    // A source that is itself a navigation controller pushes onto its own stack; any other source
    // uses the one it sits in. Without either, the segue logs and does nothing.
    void perform() override {
        auto source = sourceViewController();
        auto nav = std::dynamic_pointer_cast<UINavigationController>(source);
        if (!nav && source) nav = source->navigationController();
        if (!nav) {
            platform::log::warn("push segue {}: {} is not in a navigation controller", identifier(),
                                source ? source->className() : std::string("(nil)"));
            return;
        }
        nav->pushViewController(destinationViewController(), true);
    }
};

class ModalSegue : public UIStoryboardSegue {
public:
    void perform() override {
        if (auto source = sourceViewController()) source->presentViewController(destinationViewController(), true);
    }
};

// Values are shared pointers so that a caller such as instantiate() keeps the definition alive
// while factories run, even if one of them unregisters the storyboard.
std::map<std::string, std::shared_ptr<platform::StoryboardDefinition>, std::less<>>& definitions() {
    static std::map<std::string, std::shared_ptr<platform::StoryboardDefinition>, std::less<>> defs;
    return defs;
}

// Identifiers of each storyboard's scenes with factories, in first registration order (the
// definitions keep their scenes private).
std::map<std::string, std::vector<std::string>, std::less<>>& sceneOrder() {
    static std::map<std::string, std::vector<std::string>, std::less<>> order;
    return order;
}

std::shared_ptr<platform::StoryboardDefinition> definitionNamed(const std::string& name) {
    auto it = definitions().find(name);
    return it == definitions().end() ? nullptr : it->second;
}

// Builds one scene: factory, origin, initFromStoryboard, contained scenes, then awakeFromNib. The
// recursion finishes each contained controller first, so a container wakes after its contents are
// awake and in place. Null comes back for an unknown storyboard or scene, or when the factory
// makes nothing.
UIViewControllerRef instantiate(const std::string& storyboard, const std::string& identifier, int depth = 0) {
    auto def = definitionNamed(storyboard);
    if (!def) return nullptr;
    // A scene that (through others) holds itself would never end.
    if (depth > 16) {
        platform::log::warn("storyboard {}: scene {} holds itself", storyboard, identifier);
        return nullptr;
    }
    const auto* scene = def->findScene(identifier);
    // A scene can exist without a factory, because adding a segue, view or cell to an unknown
    // identifier creates an empty one. It counts as missing here.
    if (!scene || !scene->factory) {
        platform::log::warn("storyboard {} has no scene {}", storyboard, identifier);
        return nullptr;
    }
    auto controller = scene->factory();
    if (!controller) {
        platform::log::warn("storyboard {}: scene {} made no controller", storyboard, identifier);
        return nullptr;
    }
    // The origin is set before either hook runs, so initFromStoryboard and awakeFromNib both work
    // on a controller that knows its scene.
    controller->setStoryboardOrigin(storyboard, identifier);
    controller->initFromStoryboard();
    std::vector<UIViewControllerRef> contents;
    for (const auto& destination : scene->contents) {
        // A contained scene that fails is left out and the others close up, so three listed tabs
        // with a broken second one give two tabs.
        if (auto made = instantiate(storyboard, destination, depth + 1)) contents.push_back(made);
    }
    if (!scene->contents.empty()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) {
            // A navigation controller takes a single root: the first scene that could be made,
            // with further ones ignored. If none could, its stack is left as the factory set it
            // up.
            if (!contents.empty()) nav->setViewControllers({contents.front()}, false);
        } else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
            tabs->setViewControllers(contents, false);
        } else {
            platform::log::warn("storyboard {}: scene {} is no navigation or tab bar controller to hold scenes",
                                storyboard, identifier);
        }
    }
    controller->awakeFromNib();
    return controller;
}

// Null for a controller made outside a storyboard, or whose storyboard or scene is no longer
// registered. The pointer leads into the definition and does not keep it alive, so use it while
// the storyboard stays registered.
const platform::StoryboardDefinition::Scene* sceneOf(const UIViewController& controller) {
    if (!controller.isFromStoryboard()) return nullptr;
    auto storyboard = controller.storyboard();
    if (!storyboard) return nullptr;
    auto def = definitionNamed(storyboard->name());
    return def ? def->findScene(controller.storyboardIdentifier()) : nullptr;
}

}  // namespace

// The name is checked here, yet the definition is not stored. Scenes added or replaced afterwards
// are therefore seen by storyboards already handed out.
std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name, const std::shared_ptr<NSBundle>&) {
    if (!definitionNamed(name)) {
        platform::log::info("no storyboard named {}", name);
        return nullptr;
    }
    return alloc<UIStoryboard>(name);
}

UIViewControllerRef UIStoryboard::instantiateInitialViewController() {
    auto def = definitionNamed(name_);
    // The definition is tested again because the storyboard may have been unregistered since this
    // object was made.
    if (!def || def->initialIdentifier().empty()) {
        platform::log::warn("storyboard {} has no initial scene", name_);
        return nullptr;
    }
    return instantiate(name_, def->initialIdentifier());
}

UIViewControllerRef UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    return instantiate(name_, identifier);
}

namespace platform {

// Finds the scene or appends an empty one, so the builder calls below never fail on an unknown
// identifier. The search is linear and identifiers stay unique, since an entry is added only after
// no match.
StoryboardDefinition::Scene& StoryboardDefinition::sceneNamed(const std::string& identifier) {
    for (auto& [id, scene] : scenes_) {
        if (id == identifier) return scene;
    }
    scenes_.emplace_back(identifier, Scene{});
    return scenes_.back().second;
}

const StoryboardDefinition::Scene* StoryboardDefinition::findScene(const std::string& identifier) const {
    for (const auto& [id, scene] : scenes_) {
        if (id == identifier) return &scene;
    }
    return nullptr;
}

StoryboardDefinition& StoryboardDefinition::scene(const std::string& identifier, SceneFactory factory) {
    // A scene registered again starts afresh: its segues, cells and contents are not doubled.
    Scene& scene = sceneNamed(identifier);
    // The reset also wipes what was added before the first registration. Call scene() first, then
    // sceneView, segue, relationship and prototypeCell for the same identifier.
    scene = Scene{};
    scene.factory = std::move(factory);
    // Registering again keeps the first position: A, B, A lists as A, B.
    auto& order = sceneOrder()[name_];
    if (std::find(order.begin(), order.end(), identifier) == order.end()) order.push_back(identifier);
    return *this;
}

StoryboardDefinition& StoryboardDefinition::scene(const std::string& identifier, const std::string& className) {
    // The class is looked up each time the scene is made, not at registration, so a storyboard may
    // name classes that are registered later. A wrong name or a class that is no view controller
    // shows up as a warning at that point.
    return scene(identifier, [className]() -> UIViewControllerRef {
        Class cls = NSClassFromString(className);
        auto object = cls ? cls->create() : nullptr;
        auto controller = std::dynamic_pointer_cast<UIViewController>(object);
        if (!controller) log::warn("no view controller class named {}", className);
        return controller;
    });
}

StoryboardDefinition& StoryboardDefinition::sceneView(const std::string& identifier, SceneViewBuilder builder) {
    sceneNamed(identifier).view = std::move(builder);
    return *this;
}

StoryboardDefinition& StoryboardDefinition::initialScene(const std::string& identifier) {
    // The identifier is not checked here; an unknown one comes to light when the initial scene is
    // instantiated.
    initial_ = identifier;
    return *this;
}

StoryboardDefinition& StoryboardDefinition::segue(const std::string& scene, const std::string& identifier,
                                                  SegueKind kind, const std::string& destination) {
    // Segues are appended without a check for duplicates. When two in a scene share an identifier,
    // performStoryboardSegue uses the later one.
    sceneNamed(scene).segues.push_back(SegueDef{identifier, kind, destination, nullptr, nullptr});
    return *this;
}

StoryboardDefinition& StoryboardDefinition::customSegue(const std::string& scene, const std::string& identifier,
                                                        const std::string& destination, SegueFactory factory) {
    sceneNamed(scene).segues.push_back(SegueDef{identifier, SegueKind::Custom, destination, std::move(factory), nullptr});
    return *this;
}

StoryboardDefinition& StoryboardDefinition::customSegue(const std::string& scene, const std::string& identifier,
                                                        const std::string& destination,
                                                        const std::string& segueClassName) {
    // Wraps the class name in a factory, so both forms of custom segue take the same path in
    // makeSegue. The class is resolved each time the segue runs, and the result is null if it is
    // not a segue class.
    return customSegue(scene, identifier, destination,
                       [segueClassName](const std::string& id, const UIViewControllerRef& source,
                                        const UIViewControllerRef& dest) -> std::shared_ptr<UIStoryboardSegue> {
                           Class cls = NSClassFromString(segueClassName);
                           auto segue = std::dynamic_pointer_cast<UIStoryboardSegue>(cls ? cls->create() : nullptr);
                           if (!segue) {
                               log::warn("no storyboard segue class named {} for {}", segueClassName, id);
                               return nullptr;
                           }
                           segue->initWithIdentifier(id, source, dest);
                           return segue;
                       });
}

StoryboardDefinition& StoryboardDefinition::embedSegue(const std::string& scene, const std::string& identifier,
                                                       const std::string& destination, EmbedContainer container) {
    // An empty container function is allowed: performEmbedSegues then falls back to the source's
    // own view.
    sceneNamed(scene).segues.push_back(SegueDef{identifier, SegueKind::Embed, destination, nullptr, std::move(container)});
    return *this;
}

StoryboardDefinition& StoryboardDefinition::relationship(const std::string& scene,
                                                         const std::vector<std::string>& destinations) {
    auto& contents = sceneNamed(scene).contents;
    // Repeated calls extend the list. Order matters, as it becomes the tab order, or decides which
    // scene is a navigation controller's root.
    contents.insert(contents.end(), destinations.begin(), destinations.end());
    return *this;
}

StoryboardDefinition& StoryboardDefinition::prototypeCell(const std::string& scene, const std::string& reuseIdentifier,
                                                          const std::string& cellClassName) {
    sceneNamed(scene).prototypeCells.emplace_back(reuseIdentifier, cellClassName);
    return *this;
}

// Returns the existing definition when the name is known, so several places can add to one
// storyboard and nothing already in it is cleared.
StoryboardDefinition& registerStoryboard(const std::string& name) {
    auto& slot = definitions()[name];
    if (!slot) slot = std::make_shared<StoryboardDefinition>(name);
    return *slot;
}

void unregisterStoryboard(const std::string& name) {
    // Both maps must be cleared together. Otherwise a storyboard registered later under this name
    // would inherit the old scene order.
    definitions().erase(name);
    sceneOrder().erase(name);
}

// Storyboards come sorted by name, as the map holds them, and scenes within each in registration
// order. Those without a usable factory are skipped, so what is listed can be passed to
// instantiation.
std::vector<StoryboardScene> storyboardScenes() {
    std::vector<StoryboardScene> scenes;
    for (const auto& [name, def] : definitions()) {
        auto order = sceneOrder().find(name);
        if (order == sceneOrder().end()) continue;
        for (const auto& identifier : order->second) {
            const auto* scene = def->findScene(identifier);
            if (!scene || !scene->factory) continue;
            scenes.push_back({name, identifier, identifier == def->initialIdentifier()});
        }
    }
    return scenes;
}

bool storyboardExists(const std::string& name) { return definitionNamed(name) != nullptr; }

// An unknown storyboard or scene and a scene without a view builder all give an empty function, so
// test the result before calling it.
SceneViewBuilder storyboardSceneViewBuilder(const std::string& storyboard, const std::string& scene) {
    if (storyboard.empty()) return nullptr;
    auto def = definitionNamed(storyboard);
    const auto* s = def ? def->findScene(scene) : nullptr;
    return s ? s->view : nullptr;
}

namespace {

// Only a custom factory can make this return null. Its segue is returned as it is, because the
// factory receives the identifier and both controllers and does its own set-up; the other kinds
// are initialised at the end.
std::shared_ptr<UIStoryboardSegue> makeSegue(const StoryboardDefinition::SegueDef& def,
                                             const UIViewControllerRef& source,
                                             const UIViewControllerRef& destination) {
    std::shared_ptr<UIStoryboardSegue> segue;
    switch (def.kind) {
        case SegueKind::Push: segue = alloc<PushSegue>(); break;
        case SegueKind::Modal: segue = alloc<ModalSegue>(); break;
        case SegueKind::Custom:
            if (def.factory) return def.factory(def.identifier, source, destination);
            segue = alloc<UIStoryboardSegue>();
            break;
        // A plain segue is enough for an embed: it carries the two controllers to prepareForSegue,
        // and performEmbedSegues does the placing itself.
        case SegueKind::Embed: segue = alloc<UIStoryboardSegue>(); break;
    }
    segue->initWithIdentifier(def.identifier, source, destination);
    return segue;
}

}  // namespace

namespace {

// Walks the whole tree under a non-null view. A prototype cell is not tied to a particular list,
// so each table gets all the table cell classes and each collection view all the collection cell
// classes. The subclass test keeps a class from being registered with the wrong kind of list.
void registerCellsIn(const UIViewRef& view, const std::vector<std::pair<std::string, Class>>& cells) {
    if (auto table = std::dynamic_pointer_cast<UITableView>(view)) {
        for (const auto& [identifier, cls] : cells) {
            if (cls->isSubclassOfClass(classOf<UITableViewCell>())) table->registerClassForCellReuseIdentifier(cls, identifier);
        }
    } else if (auto collection = std::dynamic_pointer_cast<UICollectionView>(view)) {
        for (const auto& [identifier, cls] : cells) {
            if (cls->isSubclassOfClass(classOf<UICollectionViewCell>())) {
                collection->registerClassForCellWithReuseIdentifier(cls, identifier);
            }
        }
    }
    for (const auto& sub : view->subviews()) registerCellsIn(sub, cells);
}

}  // namespace

// Works only once the view is loaded: viewIfLoaded does not trigger loading, and without a view
// the call returns with nothing registered. A cell class that cannot be found is logged and the
// remaining ones still go in.
void registerPrototypeCells(UIViewController& controller) {
    const auto* scene = sceneOf(controller);
    auto view = controller.viewIfLoaded();
    if (!scene || scene->prototypeCells.empty() || !view) return;
    std::vector<std::pair<std::string, Class>> cells;
    for (const auto& [identifier, className] : scene->prototypeCells) {
        if (Class cls = NSClassFromString(className)) {
            cells.emplace_back(identifier, cls);
        } else {
            log::warn("storyboard {}: no cell class named {} for {}", controller.storyboard()->name(), className,
                      identifier);
        }
    }
    registerCellsIn(view, cells);
}

// Runs each embed segue of the source's scene in the order defined. One whose destination cannot
// be made is skipped without stopping the rest.
void performEmbedSegues(UIViewController& source) {
    const auto* scene = sceneOf(source);
    if (!scene) return;
    auto me = source.self<UIViewController>();
    const std::string storyboard = source.storyboard()->name();
    for (const auto& def : scene->segues) {
        if (def.kind != SegueKind::Embed) continue;
        auto destination = instantiate(storyboard, def.destination);
        if (!destination) continue;
        auto segue = makeSegue(def, me, destination);
        // Comes before destination->view() is asked for, so the source can hand over data before
        // this function brings in the destination's view.
        source.prepareForSegue(segue, nullptr);
        source.addChildViewController(destination);
        UIViewRef container = def.container ? def.container(source) : nullptr;
        // With no container and no loaded view, the destination still becomes a child but its view
        // is not placed.
        if (!container) container = source.viewIfLoaded();
        if (container) {
            UIViewRef view = destination->view();
            // The bounds are in the container's own coordinates, which is what a subview's frame
            // needs. An unscrolled container at (20, 100) of size 300 by 200 gives (0, 0, 300,
            // 200), and the flexible mask keeps it filled when the container is resized.
            view->setFrame(container->bounds());
            view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            container->addSubview(view);
        }
        // Closes the sequence begun by addChildViewController, once the view is in its container.
        destination->didMoveToParentViewController(me);
    }
}

// False means no such segue, a refusal by the source, or a destination or segue that could not be
// made. True means perform() was called, which for a push outside a navigation controller still
// shows nothing.
bool performStoryboardSegue(UIViewController& source, const std::string& identifier,
                            const std::shared_ptr<NSObject>& sender, bool askFirst) {
    const auto* scene = sceneOf(source);
    const StoryboardDefinition::SegueDef* def = nullptr;
    if (scene) {
        for (const auto& s : scene->segues) {
            // The loop runs on after a match, so the last segue with the identifier wins.
            if (s.identifier == identifier) def = &s;
        }
    }
    if (!def) {
        log::warn("{} has no segue with the identifier {}", source.className(), identifier);
        return false;
    }
    // Asked before the destination is built, so a refusal creates no controller. With askFirst
    // false the source is not consulted.
    if (askFirst && !source.shouldPerformSegueWithIdentifier(identifier, sender)) return false;
    auto me = source.self<UIViewController>();
    auto destination = instantiate(source.storyboard()->name(), def->destination);
    if (!destination) return false;
    auto segue = makeSegue(*def, me, destination);
    if (!segue) return false;
    // The source gets to configure the destination before perform() puts it on screen.
    source.prepareForSegue(segue, sender);
    segue->perform();
    return true;
}

}  // namespace platform
