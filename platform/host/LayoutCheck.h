#pragma once
// A check of the view tree as it is on the screen now, for layout faults a person would see:
//
// - TextCut: a label whose text needs more room than its frame gives. The text is laid out as
//   the label draws it (line limit, break mode, insets, a shrinking font); it is cut when its
//   line is taller than the box of a label that clips to it (one that does not draws the line
//   whole, centred over its top and bottom edges, and the overlap and clipping checks judge
//   the ink standing over them), when a line runs past the box's width (clipping), when lines
//   are left out with no "…" (wrapping modes just stop), or when the frame holds fewer lines
//   than the label's own line limit and the text needs ("…" or not). Beyond that, a
//   truncation that shows "…" (head, middle, tail) is the label's own: no finding, but for
//   titles (next).
// - TitleCut: a control shows its whole title: a button's or a segment's title, or a title of
//   the navigation bar, cut by its own "…"; and a one-line text cut by its own "…" while its
//   row leaves it the room the whole text needs (beside it, in the view that holds it, past a
//   margin as wide as the narrower one it keeps now).
// - TooWide: a view laid out wider than the view that holds it, whose part past that view's
//   sides shows on the screen. The outermost such view is named, not what it holds. A scroll
//   view's content is wide by design, a holder of no size only places what it holds, and a
//   rule of a point (a separator) may run past its row.
// - EmptyImage: an image view on the screen, at least kEmptyImageSide points each way, showing
//   no image: a picture that never came, or a name the bundle lacks. Meant for a screen whose
//   replies and pictures are in. Smaller ones are icons and tags a screen shows in some states
//   only; one whose constraints leave its size to its image is collapsed, not shown.
// - CaptionAlone: a text that ends in a caption with nothing after it: a colon ("出发时间：") with
//   no text or mark right after it on its line or just under it, or a word that leads into a
//   value on the same line ("距我", "距离", "相当于", "￥") with nothing right after it (within
//   two line heights: what stands at the row's far end is another thing's).
// - Overlap: two visible texts drawn over each other; a text and a mark (a control, a picture,
//   drawn content) over each other, unless the mark lies beneath and holds the whole text (a
//   background) or lies beneath an opaque view that does (the text's card); a text partly
//   covered by an opaque view painted over it. A text wholly
//   under a tinted view (a panel, a dimming layer) or partly under the keyboard is hidden
//   and checked no further; the keyboard itself is not checked. A text in a scroll view that the
//   scroll view can bring clear of a mark outside it (a floating button) is no finding.
// - Covered: a visible text or button that has run out of a view holding it where an opaque
//   view painted after it lies beside that view: the neighbour stands where it would show,
//   over it or, when a holder clips, in place of it (a header box too short for what it holds,
//   the map below it). A text or button inside every view holding it under an opaque view is
//   covered on purpose (a panel over it) and not seen.
// - OutsideWindow / ClippedByAncestor: a visible text or mark partly outside its window, or
//   partly cut by an ancestor that clips (other than a scroll view: scrolled content is cut
//   by design). A tab bar's badges are marks of their tab's button.
// - ScrollEndUnreachable: a scroll view whose content's end, scrolled as far as it goes, stays
//   below (right of) what can be seen of it: the window, clipping ancestors, and bars or opaque
//   views painted over its whole width at its bottom. One wholly under a tinted view (a sheet's
//   dimming layer) is not checked.
// - UncoveredBand: rows of the key window between the top bars and a visible tab bar that no
//   view covers but the containers of the controllers' views (a controller's view shorter
//   than the room its container gives it).
// - NoGlyph: a view that drew characters no font of the app covers, each a box with its code
//   point where the phone would show the character: anywhere on the screen, the keyboard and
//   what lies under a tinted view included.
//
// Texts are UILabels (a button's title included); marks are controls that draw something,
// image views showing an image, and views drawing content of their own. What lies wholly under
// a tinted view, or partly under the keyboard, is not seen and not checked. Main thread.

#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"

namespace platform {

struct LayoutFinding {
    enum class Kind {
        TextCut, Overlap, OutsideWindow, ClippedByAncestor, ScrollEndUnreachable, UncoveredBand, TitleCut, TooWide, EmptyImage,
        CaptionAlone, NoGlyph, Covered,
    };
    Kind kind = Kind::TextCut;
    // The view's path from its window ("UIWindow/UIView[0]/UILabel[2]": class and place among
    // its siblings) and its rect on the screen (the drawn text of a label).
    std::string path;
    CGRect frame = CGRectZero;
    // The other view of an overlap or a clipping (the ancestor, the covering view), if any.
    std::string otherPath;
    CGRect otherFrame = CGRectNull;
    // What a person reads: the text, the sizes involved.
    std::string detail;
};

const char* layoutFindingKindName(LayoutFinding::Kind kind);

// An image view smaller than this either way is an icon or a tag, not a picture: its emptiness
// is not checked.
inline constexpr CGFloat kEmptyImageSide = 40;

// The findings over every visible window (the band over the key window only).
std::vector<LayoutFinding> checkLayout();

// One JSON array of the findings: kind, path, frame [x, y, w, h], other, otherFrame, detail.
std::string layoutFindingsJson(const std::vector<LayoutFinding>& findings);

}  // namespace platform
