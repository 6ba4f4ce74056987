/*
 * Builds a private fontconfig configuration, Pango font map and measuring context for the
 * fonts.conf path in force, and answers metric, family and file queries from them. Queries that
 * touch the setup take textLock() and go through setup(), which finds or makes the entry for the
 * current path, so callers need no initialisation step. The two warm-ups fix that path on the
 * calling thread, then run the same measuring and drawing on a worker to fill caches later frames
 * read. The table of setups is shared under the lock, while the path override belongs to each
 * thread.
 */
#include "platform/graphics/text/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"

namespace platform {

const char* const kPinnedFontFiles[2] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
};

namespace {

struct FontSetup {
    std::uint64_t id = 0;
    std::string configPath;     // the file loaded; empty when the files were added directly
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    // Kept inside the setup, so metrics measured under one fonts.conf are not returned under
    // another.
    std::map<std::pair<int, int>, PinnedFontMetrics> metrics;  // (face, size in Pango units)

    // Released in reverse order of creation: the context was made from the map, and the map was
    // given the config.
    ~FontSetup() {
        if (context) g_object_unref(context);
        if (fontMap) g_object_unref(fontMap);
        if (config) FcConfigDestroy(config);
    }
};

// One setup per fonts.conf path asked for, never destroyed: layouts made with a setup may
// still be held by views, and tests switching between resource folders reuse them.
struct Setups {
    std::map<std::string, FontSetup*> byPath;
    // Changed together with currentPath, since setup() trusts the pair to skip the map lookup.
    FontSetup* current = nullptr;
    std::string currentPath;
};

Setups& setups() {
    // Held through a pointer that is not freed, so no static destructor takes the table away from
    // a worker still running at process exit.
    static auto* all = new Setups();
    return *all;
}

// The path a worker loading faces ahead was given: it never reads the settings, which the main
// thread may change, or destroy as the process exits, meanwhile.
thread_local const std::string* givenPath = nullptr;

// An explicit file wins over the resources folder: with only resourcesRoot set to "/app" the
// result is "/app/fonts.conf". An empty result sends loadConfig() straight to the pinned files.
std::string configuredPath() {
    if (givenPath) return *givenPath;
    const PlatformSettings& s = settings();
    if (!s.fontConfigFile.empty()) return s.fontConfigFile;
    if (!s.resourcesRoot.empty()) return s.resourcesRoot + "/fonts.conf";
    return {};
}

FcConfig* loadConfig(const std::string& path, std::string& loadedPath) {
    FcConfig* config = FcConfigCreate();
    // The error_code overload turns a failed file check into false, where the plain one would
    // throw.
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec) &&
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) &&
        FcConfigBuildFonts(config)) {
        loadedPath = path;
        return config;
    }
    // A failed parse may leave the config partly filled, so the fallback starts from a new, empty
    // one.
    FcConfigDestroy(config);
    logProblem("fonts: no usable fonts.conf at \"" + path + "\"; adding the pinned font files directly");
    config = FcConfigCreate();
    for (const char* file : kPinnedFontFiles) {
        // A file that cannot be added is only logged; the setup is still made, with whatever fonts
        // did load.
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file))) {
            logProblem(std::string("fonts: cannot add ") + file);
        }
    }
    FcConfigBuildFonts(config);
    // The empty path is how fontConfigPathInUse() tells the fallback from a loaded fonts.conf.
    loadedPath.clear();
    return config;
}

// Returns the setup for the path in force, making it on first use. The caller holds textLock(),
// because the table and the current entry are changed here without further locking.
FontSetup& setup() {
    Setups& all = setups();
    const std::string path = configuredPath();
    if (all.current && all.currentPath == path) return *all.current;
    // A path seen before gets its old setup back, with the same id and cached metrics, so
    // switching between two paths reloads nothing.
    if (auto it = all.byPath.find(path); it != all.byPath.end()) {
        all.current = it->second;
        all.currentPath = path;
        return *all.current;
    }

    auto* fresh = new FontSetup();
    // Taken before the new entry is added: the first setup gets 1, the second 2. Entries are not
    // removed, so ids do not repeat.
    fresh->id = all.byPath.size() + 1;
    fresh->config = loadConfig(path, fresh->configPath);
    // The FreeType backend gives a fontconfig-based map, which the cast and the config call below
    // require.
    fresh->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Set before the map loads a font, as it would otherwise look fonts up in the default
    // fontconfig configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fresh->fontMap), fresh->config);
    fresh->context = pango_font_map_create_context(fresh->fontMap);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // The context keeps its own copy of the options, which is why they can be destroyed right
    // after.
    pango_cairo_context_set_font_options(fresh->context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(fresh->context, FALSE);
    pango_context_set_language(fresh->context, pango_language_from_string("zh-cn"));
    pango_context_set_base_dir(fresh->context, PANGO_DIRECTION_LTR);

    all.byPath.emplace(path, fresh);
    all.current = fresh;
    all.currentPath = path;
    return *fresh;
}

}  // namespace

std::recursive_mutex& textLock() {
    // Recursive because holders call functions that lock again: prepareCommonFaces() holds it
    // around pinnedFontMetrics() and pinnedPangoContext().
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

PangoContext* pinnedPangoContext() {
    std::lock_guard lock(textLock());
    return setup().context;
}

std::uint64_t fontSetupGeneration() {
    std::lock_guard lock(textLock());
    return setup().id;
}

PangoFontDescription* newPinnedFontDescription(PinnedFace face, double pointSize) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kPinnedFontFamily);
    pango_font_description_set_weight(desc, face == PinnedFace::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, PANGO_STYLE_NORMAL);
    // Zero, negative, infinite and NaN sizes all become 0, so Pango never receives them. A size of
    // 17 is passed on as 17 * 1024 = 17408 units.
    const double size = std::isfinite(pointSize) && pointSize > 0 ? pointSize : 0;
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    return desc;
}

std::span<const CommonFace> commonFaces() {
    // Static storage, so the returned span stays valid after the call.
    static constexpr CommonFace kFaces[] = {
        {PinnedFace::Bold, 17}, {PinnedFace::Regular, 17}, {PinnedFace::Regular, 16}, {PinnedFace::Bold, 12},
        {PinnedFace::Regular, 14}, {PinnedFace::Regular, 13}, {PinnedFace::Regular, 12}};
    return kFaces;
}

namespace {

// Laid out and drawn once at the scale: the glyph images and the line breaker's data made,
// which the first labels drawn would otherwise make. The caller holds textLock().
void drawSample(const std::string& text, PinnedFace face, double pointSize, double drawnAtScale) {
    const UIFontRef font = face == PinnedFace::Bold ? UIFont::boldSystemFontOfSize(pointSize) : UIFont::systemFontOfSize(pointSize);
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, font);
    TextLayoutOptions options;
    // Wide enough for a run of 24 characters one em wide to stay on one line up to about 41 points
    // (1000 / 24).
    options.width = 1000;
    const TextLayoutRef sample = textLayout(NSAttributedString(text, attributes), options);
    // The added point keeps the image from having no area when the text measures zero. If no
    // context can be made, drawing is skipped.
    if (const CGContextRef context = makeImageContext(CGSizeMake(sample->usedRect().size.width + 1, sample->usedRect().size.height + 1),
                                                      false, drawnAtScale))
        drawTextLayout(context, sample, CGPointZero);
}

}  // namespace

void prepareCommonFaces(double drawnAtScale) {
    if (warmUpStarted(WarmUp::CommonFaces)) return;
    // The capture is evaluated here, on the calling thread, so the settings are read before the
    // worker starts.
    warmUp(WarmUp::CommonFaces, [path = configuredPath(), drawnAtScale] {
        givenPath = &path;
        constexpr const char* kSample = "可洛拼车，我在北门。Kelo 0123456789:-|";
        for (const CommonFace& common : commonFaces()) {
            std::lock_guard lock(textLock());
            // Called for its side effect: the result stays in the setup's metrics cache.
            pinnedFontMetrics(common.face, common.pointSize);
            // Shaping a sample reads the tables every text needs (character map, advances).
            PangoLayout* layout = pango_layout_new(pinnedPangoContext());
            PangoFontDescription* desc = newPinnedFontDescription(common.face, common.pointSize);
            pango_layout_set_font_description(layout, desc);
            pango_font_description_free(desc);
            pango_layout_set_text(layout, kSample, -1);
            // Pango lays text out lazily; asking for the extents is what makes it shape the
            // sample. The extents themselves are not wanted.
            pango_layout_get_extents(layout, nullptr, nullptr);
            g_object_unref(layout);
            if (drawnAtScale > 0) drawSample(kSample, common.face, common.pointSize, drawnAtScale);
        }
        // Points into the lambda's own copy of the path, so it is cleared before that copy can go
        // away and a later task on this thread read it.
        givenPath = nullptr;
    });
}

// Keeps the order of first use across all texts: "aab" and "bc" with a limit of 3 give "a", "b",
// "c". With a limit of 2 the result ends at "b".
std::vector<std::string> distinctCharacters(const std::vector<std::string>& texts, std::size_t atMost) {
    std::vector<std::string> found;
    std::set<char32_t> seen;
    for (const std::string& text : texts) {
        // Ill-formed bytes read as the replacement character, which is passed over with them.
        const std::u16string units = utf16(text);
        for (std::size_t at = 0; at < units.size() && found.size() < atMost;) {
            // Moves `at` past the character read, one or two units, which is why the loop header
            // has no increment.
            const char32_t character = codePointAt(units, at, &at);
            if (character < 0x20 || character == 0xFFFD || (character >= 0xD800 && character <= 0xDFFF)) continue;
            if (!seen.insert(character).second) continue;
            appendCodePoint(found.emplace_back(), character);
        }
    }
    return found;
}

void prepareGlyphs(WarmUp which, std::vector<GlyphTexts> sets, double drawnAtScale) {
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones.
    if (warmUpStarted(which) || !(drawnAtScale > 0)) return;
    warmUp(which, [path = configuredPath(), sets = std::move(sets), drawnAtScale] {
        givenPath = &path;
        for (const GlyphTexts& set : sets) {
            const std::vector<std::string> characters = distinctCharacters(set.texts, kGlyphsAtMost);
            // Sixty characters are drawn as runs of 24, 24 and 12. Each run is put together before
            // the lock is taken, so the lock covers only the drawing.
            for (std::size_t from = 0; from < characters.size(); from += kGlyphRun) {
                std::string run;
                for (std::size_t i = from; i < std::min(characters.size(), from + kGlyphRun); ++i) run += characters[i];
                std::lock_guard lock(textLock());
                drawSample(run, set.face, set.pointSize, drawnAtScale);
            }
        }
        givenPath = nullptr;
    });
}

PinnedFontMetrics pinnedFontMetrics(PinnedFace face, double pointSize) {
    std::lock_guard lock(textLock());
    FontSetup& s = setup();
    // Rounding to Pango units gives the cache an exact integer key: 12.5 becomes 12800. Sizes that
    // round to the same unit share one entry.
    const int units = static_cast<int>(std::lround((std::isfinite(pointSize) && pointSize > 0 ? pointSize : 0) *
                                                   PANGO_SCALE));
    const auto key = std::make_pair(static_cast<int>(face), units);
    if (auto it = s.metrics.find(key); it != s.metrics.end()) return it->second;

    PinnedFontMetrics m;
    PangoFontDescription* desc = newPinnedFontDescription(face, pointSize);
    // If no font can be loaded, the zeroed metrics are cached too, so the load is not tried again
    // under this setup.
    if (PangoFont* font = pango_font_map_load_font(s.fontMap, s.context, desc)) {
        PangoFontMetrics* pm = pango_font_get_metrics(font, pango_context_get_language(s.context));
        const double ascent = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
        const double descent = pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
        const double height = pango_font_metrics_get_height(pm) / double(PANGO_SCALE);
        m.ascender = ascent;
        m.descender = -descent;
        // What the line height has beyond ascent and descent: height 20, ascent 15 and descent 4
        // leave 1. The floor of 0 covers a height smaller than their sum.
        m.leading = std::max(0.0, height - ascent - descent);
        m.underlinePosition = pango_font_metrics_get_underline_position(pm) / double(PANGO_SCALE);
        m.underlineThickness = pango_font_metrics_get_underline_thickness(pm) / double(PANGO_SCALE);
        pango_font_metrics_unref(pm);
        // Pango scales its HarfBuzz font to the size in Pango units.
        if (hb_font_t* hb = pango_font_get_hb_font(font)) {
            hb_position_t v = 0;
            // A font lacking the metric leaves the field at 0. The HarfBuzz font belongs to the
            // Pango font, so it is not released here.
            if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &v)) m.capHeight = v / double(PANGO_SCALE);
            if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_X_HEIGHT, &v)) m.xHeight = v / double(PANGO_SCALE);
        }
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    s.metrics.emplace(key, m);
    return m;
}

std::string fontConfigPathInUse() {
    std::lock_guard lock(textLock());
    return setup().configPath;
}

std::vector<std::string> availableFontFamilies() {
    std::lock_guard lock(textLock());
    FontSetup& s = setup();
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(s.fontMap, &families, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
    // Only the array is the caller's to free; the families belong to the map, and their names have
    // been copied.
    g_free(families);
    std::sort(names.begin(), names.end());
    return names;
}

std::string resolvedFontFile(const std::string& family, bool bold) {
    std::lock_guard lock(textLock());
    FontSetup& s = setup();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // The configuration's rules go first and the defaults then fill what is still unset;
    // FcFontMatch expects both to have been applied.
    FcConfigSubstitute(s.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(s.config, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && value) {
            // The string belongs to the match, so it is copied before the match is destroyed.
            file = reinterpret_cast<const char*>(value);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace platform
