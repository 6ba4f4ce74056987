#pragma once
// The scenes every registered storyboard can make, for tools that walk all screens (a
// screenshot gallery, a check that each scene opens). Read from the storyboard registry at
// the time of the call, so scenes registered later by any subsystem are listed without a
// list of their own to keep.

#include <string>
#include <vector>

namespace platform {

struct StoryboardScene {
    std::string storyboard;
    std::string identifier;
    bool initial = false;  // the storyboard's initial scene
};

// Storyboards by name; each one's scenes in the order they were first registered. Scenes
// that only segues or cells named, without a factory, are left out.
std::vector<StoryboardScene> storyboardScenes();

}  // namespace platform
