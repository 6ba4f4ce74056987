#pragma once
// Characters no font of the app's font setup covers. Pango draws each as a box holding its
// code point in hex; on the phone the system's fallback fonts would draw it. Every drawing of
// text notes the boxes it draws into the innermost open record of its thread, so whoever draws
// (a layer's display) can tell which of its characters came out as boxes.

#include <string>

typedef struct _PangoGlyphString PangoGlyphString;

namespace platform {

// Opens a record for its lifetime; records nest (the innermost takes the notes).
class UncoveredCharacterRecord {
public:
    UncoveredCharacterRecord();
    ~UncoveredCharacterRecord();
    UncoveredCharacterRecord(const UncoveredCharacterRecord&) = delete;
    UncoveredCharacterRecord& operator=(const UncoveredCharacterRecord&) = delete;

    // Each character drawn as a box, once, in the order first drawn.
    const std::u32string& characters() const { return characters_; }

private:
    friend void noteUncoveredCharacter(char32_t c);
    UncoveredCharacterRecord* outer_;
    std::u32string characters_;
};

// Whether a record is open on this thread (drawing need not look for boxes otherwise).
bool recordingUncoveredCharacters();
// Notes a character drawn as a box into the innermost record; nothing without one.
void noteUncoveredCharacter(char32_t c);

// The characters of shaped glyphs that got no font's glyph, appended to `out` once each.
void collectUncoveredGlyphs(const PangoGlyphString* glyphs, std::u32string& out);
// Notes them into the innermost record (drawing shaped glyphs).
void noteUncoveredGlyphs(const PangoGlyphString* glyphs);

// "U+1F310" for a code point.
std::string codePointName(char32_t c);

}  // namespace platform
