#pragma once
// The pinned font setup under every font and every text layout.
//
// Fonts come only from the bundle's fonts.conf (settings().fontConfigFile, else
// <resourcesRoot>/fonts.conf), loaded into a private fontconfig configuration that backs a
// private Pango font map; the machine's own fontconfig setup is never read, so a font
// installed or missing elsewhere on the machine cannot change a measurement. When no
// fonts.conf can be found the same two files are added directly (see kPinnedFontFiles).
//
// The measuring context: hinting off (Cairo hint style none, hint metrics off), glyph positions
// not rounded, language zh-cn (so the Simplified Chinese face of the collection is chosen).
// Sizes are absolute: one Pango unit is 1/PANGO_SCALE point, no DPI is involved.
//
// Pango is not thread-safe: every call into it (layout, measuring, drawing) holds textLock().

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoFont PangoFont;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// The one family every font name resolves to.
inline constexpr const char* kPinnedFontFamily = "Noto Sans CJK SC";
// The files the pinned family lives in (Debian's fonts-noto-cjk).
extern const char* const kPinnedFontFiles[2];  // regular, bold

enum class WarmUp;

// The faces the pinned family has. Every weight maps to one of them.
enum class PinnedFace { Regular, Bold };

// Metrics of one face at one size, in points, as Pango lays the face out (quantised to
// 1/PANGO_SCALE). descender is negative (below the baseline).
struct PinnedFontMetrics {
    double ascender = 0;
    double descender = 0;
    double leading = 0;
    double capHeight = 0;
    double xHeight = 0;
    double underlinePosition = 0;   // negative: below the baseline
    double underlineThickness = 0;
};

// Serialises every use of Pango and of the font setup.
std::recursive_mutex& textLock();

// The measuring context of the setup in force (made on first use, and made anew when the
// configured fonts.conf path changes). Call with textLock() held; never nullptr.
PangoContext* pinnedPangoContext();

// Identifies the setup in force (one per fonts.conf path); caches keyed by fonts include it.
std::uint64_t fontSetupGeneration();

// A new Pango description of a face at a size (absolute, in points). Free with
// pango_font_description_free.
PangoFontDescription* newPinnedFontDescription(PinnedFace face, double pointSize);

// Metrics of a face at a size (cached).
PinnedFontMetrics pinnedFontMetrics(PinnedFace face, double pointSize);

// The faces the first screens draw in: bar titles (bold 17), labels by default (regular 17),
// chat texts and the chat's input (regular 16), the chat's time tags (bold 12), its cards'
// addresses (regular 14), and what a text view is made and grown in before its own font is
// set (regular 12 and 13). Tests of those screens check that their fonts are among these.
struct CommonFace {
    PinnedFace face;
    double pointSize;
};
std::span<const CommonFace> commonFaces();

// Loads the common faces (the face files, their HarfBuzz and metrics data, their common
// glyphs) as the warm-up CommonFaces (runloop/WarmUp.h): on a worker, once per process, so
// that the first frame does not. Each step holds textLock() only for itself; a frame that
// needs a face first waits for its step rather than loading it again. With a scale, a sample
// of each is also drawn at that scale, so its glyph images are made too. Returns at once.
void prepareCommonFaces(double drawnAtScale = 0);

// Texts to be shown in a face at a size.
struct GlyphTexts {
    PinnedFace face;
    double pointSize;
    std::vector<std::string> texts;
};
// The characters of each set's texts measured and drawn once in its face and size, at the
// scale, as the warm-up `which` (on a worker, once per process), so that the first frame
// showing such texts finds their glyphs made. Each character of a set is drawn once, in runs
// of kGlyphRun, each run holding textLock() only for itself; past kGlyphsAtMost characters a
// set's rest is left to its frames. Bytes that are not UTF-8 are passed over. Returns at once.
inline constexpr std::size_t kGlyphRun = 24;
inline constexpr std::size_t kGlyphsAtMost = 800;
void prepareGlyphs(WarmUp which, std::vector<GlyphTexts> sets, double drawnAtScale);
// The distinct characters of the texts in order of first use, each as its UTF-8 bytes, at
// most `atMost`; bytes that are not UTF-8 (and the replacement character they read as) and
// control characters are left out.
std::vector<std::string> distinctCharacters(const std::vector<std::string>& texts, std::size_t atMost);

// For tests and diagnostics: the fonts.conf in use (empty when the files were added directly),
// the families the setup offers, and the file fontconfig picks for a family name (any name,
// installed on the machine or not, must come back as a pinned file).
std::string fontConfigPathInUse();
std::vector<std::string> availableFontFamilies();
std::string resolvedFontFile(const std::string& family, bool bold);

}  // namespace platform
