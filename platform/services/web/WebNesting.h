#pragma once
// The nesting bound of a page, applied to its markup before the HTML parser sees it.
//
// The parser (gumbo) checks the open elements at every tag, so its time grows with the square
// of the nesting, and the layout engine recurses once per level: a page of a few hundred
// thousand unclosed <div> would take minutes and then the stack. A browser cuts nesting at a
// safe depth; so does this. The markup is followed as the HTML tokenizer reads it (comments,
// doctypes and the text of script, style, title, textarea and xmp are no tags; once svg, math,
// select or frameset appear, where those rules change, every tag counts), and the open
// elements are followed as the tree builder keeps them: void elements open nothing, an
// element whose end tag may be left out (p, li, dt, dd, option, tr, td, th, ...) closes when
// the next one starts, an end tag closes what the parser would close and nothing when unsure,
// and formatting elements (b, i, a, font, ...) closed by another element's end tag still count
// until their own end tag, since the parser opens them again around later content.
//
// A start tag that would open an element deeper than the bound is left out, and so is its end
// tag: the element's content stays, in the deepest element kept. Nothing else changes.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The deepest nesting of elements a page keeps (a phone's pages rarely go past 40).
inline constexpr int kWebPageMaximumDepth = 256;

// The markup with the tags that go deeper than `maximumDepth` left out; nullopt when none do.
std::optional<std::string> cutWebNesting(std::string_view html, int maximumDepth = kWebPageMaximumDepth);

}  // namespace platform
