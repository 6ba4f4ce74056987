#pragma once
// Names one folder registers and another opens by a string. A folder registers classes
// (KELO_CLASS), storyboards and their scenes (registerStoryboard(...).scene(...)) and nibs
// (registerNib(...), or matching's registerBuiltNib<View>(...)); another folder that needs one
// of them goes through a link or the checked list (shell/links), never through a literal of its
// own, so that a rename in the owner fails here instead of opening nothing.
//
// A class name is distinctive: a literal equal to it, to a key by which the script hooks find
// it by its stem (".KLOrderInfoGK", ".OrderInfoGK" for "KLOrderInfoGKController"; ".KLPurseView",
// ".KLPurse" for "KLPurseViewController") or to a scene's key ("KLPurse.KLPurseVC") counts
// wherever it stands. Storyboard, scene and nib names are often plain words ("Account",
// "address", "Pay") that are also keys of replies and records: one counts only as an argument
// of a call that opens one by name (a function whose name starts with "instantiate", ends in
// "Identifier", or holds "Scene"/"scene", "Storyboard"/"storyboard" or "Nib") or as a field of
// a KLSceneName initialiser (by position or by the field's name, ".identifier = "), also further
// down the call's statement, wrapped ("std::string(...)"), as an arm of a "?:", after arguments
// with calls of their own, after a comment, with an encoding prefix (u8"..."), built of literal
// pieces joined by "+", or held in a constant of the opener's own folder. Comments are read as
// blank: a name inside one opens nothing. The app makes no screen from a key:
// only the script hooks do (shell/routing/KLScreenCatalog.h).
//
// The scan reads text, not values: a name held in a local variable or an array and handed to an
// opener later is beyond it.

#include <string>
#include <vector>

#include "tests/layers/AppLayers.h"

namespace layers {

// One production source of an app folder, its path relative to the root ("home/KLHome.cpp").
struct SourceText {
    std::string path;
    std::string text;
};

struct OwnedName {
    std::string name;
    std::string kind;  // "class", "storyboard", "scene", "scene key" ("Storyboard.scene") or "nib"
    std::string folder;
    bool operator==(const OwnedName&) const = default;
};

struct ForeignName {
    std::string file;
    int line = 0;
    std::string literal;
    std::string owner;
    std::string kind;
};

// The names the sources register, each with its folder. A scene or a nib registered through a
// constant ("Class::kNibName", "kName") takes the constant's text, found in Class.h, in the
// file itself, its header, or else the one of that name in its folder.
std::vector<OwnedName> registeredNames(const std::vector<SourceText>& sources);
// The literals in one folder's sources that name another folder's registered name, in order.
// The checked list and the links (shell/links/) hold such names by design and are not read.
std::vector<ForeignName> foreignNames(const std::vector<SourceText>& sources, const std::vector<OwnedName>& owned);
// The production sources of the table's folders (tests and test support left out), in path order.
std::vector<SourceText> readAppSources(const std::string& root, const AppTable& table);

}  // namespace layers
