#pragma once
// Storyboards by name, from a registry each subsystem fills at start-up (there are no
// storyboard files): a storyboard is a set of scenes (identifier -> factory of the scene's
// controller, optionally the scene's view), one of them the initial scene, and the segues
// leaving each scene.
//
//     platform::registerStoryboard("CarInfo")
//         .scene("carInfoEdit", [] { return alloc<KLCarInfoEditController>(); })
//         .initialScene("carInfoEdit")
//         .segue("carInfoEdit", "edit", platform::SegueKind::Push, "carInfoDetail");
//
// A scene's factory only makes the object; the storyboard then marks it as coming from the
// storyboard, runs its initFromStoryboard (the platform's initWithCoder path) and its
// awakeFromNib. storyboardWithName gives nil (and logs) for a name nobody registered, which is
// how callers test whether a storyboard exists; an unknown identifier gives nil too.
//
// Segues: performSegueWithIdentifier makes the destination scene's controller, then a segue
// object of the kind (push: onto the source's navigation controller; modal: presented by the
// source; custom: an object of the scene's segue class, whose perform does what it likes;
// embed: the destination becomes a child of the source when the source's view loads), calls
// the source's prepareForSegue, then the segue's perform.
//
// Prototype cells (prototypeCell) are registered on the scene's tables and collection views
// when its view loads, so the scene's code dequeues them by identifier.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/controllers/UIStoryboardSegue.h"
#include "platform/uikit/controllers/UIViewController.h"

class NSBundle;

class UIStoryboard : public NSObject {
public:
    // nullptr (and a log line) when no storyboard has the name. The bundle is not used: every
    // storyboard lives in the registry.
    static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name,
                                                            const std::shared_ptr<NSBundle>& bundle);

    const std::string& name() const { return name_; }
    // nullptr when the storyboard has no initial scene.
    UIViewControllerRef instantiateInitialViewController();
    // nullptr (and a log line) for an unknown identifier.
    UIViewControllerRef instantiateViewControllerWithIdentifier(const std::string& identifier);

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

namespace platform {

enum class SegueKind { Push, Modal, Custom, Embed };

using SceneFactory = std::function<UIViewControllerRef()>;
// Builds a scene's root view for its controller (called by the default loadView).
using SceneViewBuilder = std::function<UIViewRef(UIViewController& owner)>;
using SegueFactory = std::function<std::shared_ptr<UIStoryboardSegue>(
    const std::string& identifier, const UIViewControllerRef& source, const UIViewControllerRef& destination)>;
// Finds the view an embedded controller's view goes into (nullptr: the source's root view).
using EmbedContainer = std::function<UIViewRef(UIViewController& source)>;

class StoryboardDefinition {
public:
    explicit StoryboardDefinition(std::string name) : name_(std::move(name)) {}

    StoryboardDefinition& scene(const std::string& identifier, SceneFactory factory);
    // The scene's controller made by class name through the class registry.
    StoryboardDefinition& scene(const std::string& identifier, const std::string& className);
    StoryboardDefinition& sceneView(const std::string& identifier, SceneViewBuilder builder);
    StoryboardDefinition& initialScene(const std::string& identifier);
    StoryboardDefinition& segue(const std::string& scene, const std::string& identifier, SegueKind kind,
                                const std::string& destination);
    StoryboardDefinition& customSegue(const std::string& scene, const std::string& identifier,
                                      const std::string& destination, SegueFactory factory);
    // A custom segue of a registered UIStoryboardSegue subclass, by name (an unknown name is
    // logged when the segue is asked for, and nothing is performed).
    StoryboardDefinition& customSegue(const std::string& scene, const std::string& identifier,
                                      const std::string& destination, const std::string& segueClassName);
    StoryboardDefinition& embedSegue(const std::string& scene, const std::string& identifier,
                                     const std::string& destination, EmbedContainer container = nullptr);
    // The scenes a container scene holds from the start (a storyboard's relationship segues):
    // the root screen of a navigation controller scene, the tabs of a tab bar controller scene.
    // They are made with the container, before its awakeFromNib.
    StoryboardDefinition& relationship(const std::string& scene, const std::vector<std::string>& destinations);
    // A prototype cell of the scene: when the scene's view loads (before viewDidLoad), the cell
    // class (by name) is registered under the reuse identifier on every table of the view for
    // a table cell class, on every collection view for a collection cell class.
    StoryboardDefinition& prototypeCell(const std::string& scene, const std::string& reuseIdentifier,
                                        const std::string& cellClassName);

    const std::string& name() const { return name_; }

    struct SegueDef {
        std::string identifier;
        SegueKind kind = SegueKind::Push;
        std::string destination;
        SegueFactory factory;
        EmbedContainer container;
    };
    struct Scene {
        SceneFactory factory;
        SceneViewBuilder view;
        std::vector<SegueDef> segues;
        std::vector<std::pair<std::string, std::string>> prototypeCells;  // identifier, class name
        std::vector<std::string> contents;                                // relationship destinations
    };
    const Scene* findScene(const std::string& identifier) const;
    const std::string& initialIdentifier() const { return initial_; }

private:
    Scene& sceneNamed(const std::string& identifier);

    std::string name_;
    std::string initial_;
    std::vector<std::pair<std::string, Scene>> scenes_;
};

// The definition of a storyboard, started when none has the name. Several subsystems may add
// scenes to one storyboard, each from its own registration; a scene registered again (scene())
// replaces the earlier one whole, and the last initialScene() wins.
StoryboardDefinition& registerStoryboard(const std::string& name);
void unregisterStoryboard(const std::string& name);
bool storyboardExists(const std::string& name);

// For the controller layer: the view builder of a controller's scene (empty when none), the
// embed segues run at view loading, and a segue by identifier (shouldPerform asked when
// askFirst; unknown identifiers are logged). Returns whether the segue was performed.
SceneViewBuilder storyboardSceneViewBuilder(const std::string& storyboard, const std::string& scene);
void performEmbedSegues(UIViewController& source);
void registerPrototypeCells(UIViewController& controller);
bool performStoryboardSegue(UIViewController& source, const std::string& identifier,
                            const std::shared_ptr<NSObject>& sender, bool askFirst);
// A segue a control of the scene triggers: asks shouldPerformSegueWithIdentifier first.
inline bool triggerSegue(UIViewController& source, const std::string& identifier,
                         const std::shared_ptr<NSObject>& sender) {
    return performStoryboardSegue(source, identifier, sender, true);
}

}  // namespace platform
