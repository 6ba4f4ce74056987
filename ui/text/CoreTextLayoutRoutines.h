#pragma once
// Plain layout routines shared by the views that draw attributed text with Core Text
// themselves (the folding display view, the touch lookup, the attributed label).

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/CoreText.h"

// A label's alignment as Core Text numbers it: left stays, centre and right swap their
// numbers, anything above right (justified, natural) is natural.
CTTextAlignment textAlignmentForCoreText(long labelAlignment);
// Line-break modes 0...5 as they are; any other value is word wrapping.
CTLineBreakMode lineBreakModeForCoreText(long lineBreakMode);
// A rectangle mirrored top to bottom within bounds: (x, bounds max y - rect max y, w, h).
CGRect flipRectInBounds(const CGRect& rect, const CGRect& bounds);
// The rectangle of a line drawn at an origin, in Core Text's y-up space: (origin x,
// origin y - descent, typographic width, ascent + descent).
CGRect lineBoundsRect(const CTLineRef& line, CGPoint lineOrigin);
// The rectangle of a run of a line drawn at the line's origin: (origin x + the line's offset
// for the run's first character, origin y - descent, run width, ascent + descent).
CGRect runBoundsRect(const CTLineRef& line, const CTRunRef& run, CGPoint lineOrigin);
// The line's or run's characters meet the range in at least one character.
bool lineOverlapsRange(const CTLineRef& line, NSRange range);
bool runOverlapsRange(const CTRunRef& run, NSRange range);
