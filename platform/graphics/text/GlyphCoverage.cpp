/*
 * Finds the characters Pango had no glyph for and notes them in the innermost record open on the
 * calling thread. Records are linked through outer_ into a per-thread stack, so they must close in
 * reverse order of opening, on the thread that opened them.
 */
#include "platform/graphics/text/GlyphCoverage.h"

#include <pango/pango.h>

#include <cstdio>

namespace platform {

namespace {
thread_local UncoveredCharacterRecord* t_innermost = nullptr;
}  // namespace

UncoveredCharacterRecord::UncoveredCharacterRecord() : outer_(t_innermost) { t_innermost = this; }

UncoveredCharacterRecord::~UncoveredCharacterRecord() { t_innermost = outer_; }

bool recordingUncoveredCharacters() { return t_innermost != nullptr; }

void noteUncoveredCharacter(char32_t c) {
    if (!t_innermost) return;
    if (t_innermost->characters_.find(c) == std::u32string::npos) t_innermost->characters_.push_back(c);
}

void collectUncoveredGlyphs(const PangoGlyphString* glyphs, std::u32string& out) {
    if (!glyphs) return;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyph glyph = glyphs->glyphs[i].glyph;
        // Pango's unknown glyph carries the character it stands for.
        if (glyph == PANGO_GLYPH_EMPTY || glyph == PANGO_GLYPH_INVALID_INPUT || !(glyph & PANGO_GLYPH_UNKNOWN_FLAG)) continue;
        // Clearing the flag leaves the code point: 0x1001F310 gives U+1F310.
        const char32_t c = static_cast<char32_t>(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
        if (out.find(c) == std::u32string::npos) out.push_back(c);
    }
}

void noteUncoveredGlyphs(const PangoGlyphString* glyphs) {
    if (!t_innermost) return;
    std::u32string found;
    collectUncoveredGlyphs(glyphs, found);
    for (char32_t c : found) noteUncoveredCharacter(c);
}

std::string codePointName(char32_t c) {
    char buffer[16];
    // Pads to at least four digits, so 0x41 gives "U+0041". Even eight digits need only 11 bytes
    // with the terminator.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace platform
