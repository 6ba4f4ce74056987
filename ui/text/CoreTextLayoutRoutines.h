#pragma once
// Plain layout routines shared by the views that draw attributed text with Core Text
// themselves (the folding display view, the touch lookup, the attributed label).

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/CoreText.h"

// The rectangle of a line drawn at an origin, in Core Text's y-up space: (origin x,
// origin y - descent, typographic width, ascent + descent).
CGRect lineBoundsRect(const CTLineRef& line, CGPoint lineOrigin);
