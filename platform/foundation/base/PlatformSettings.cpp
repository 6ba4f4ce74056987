/*
 * Fills the process-wide settings from layers, where a later one overwrites an earlier one: the
 * JSON settings file, two environment variables for the data and resource folders, then the
 * command line. loadSettings splits the arguments first, because they may name the file, and then
 * hands each name and text to the option table or, for names outside it, to the registered service
 * settings. A rejected value becomes an error text and loading goes on. Values that depend on
 * others are worked out last. Services have to register before loading, or their names count as
 * unknown.
 */
#include "platform/foundation/base/PlatformSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "platform/foundation/text/NumberParsing.h"
#include "platform/foundation/values/Json.h"

namespace platform {

PlatformSettings& settings() {
    static PlatformSettings s;
    return s;
}

void resetSettings() {
    // Assigns into the same object, so references obtained earlier from settings() stay valid and
    // see the defaults. Registered service settings are kept; only their given values go.
    settings() = PlatformSettings{};
}

std::optional<std::string> processEnvironment(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

// Only the leading number counts: "7.1" gives 1047.25, "8.4" gives 1144.17, and 9 or more gives
// 1241.14.
double foundationVersionForSystem(const std::string& systemVersion) {
    std::int64_t major = leadingInteger(systemVersion);
    if (major <= 7) return 1047.25;
    if (major == 8) return 1144.17;
    return 1241.14;
}

namespace {

namespace fs = std::filesystem;

// What one load has seen besides the settings themselves.
struct LoadState {
    // Refers to the live settings, so each accepted value takes effect at once and stays even if a
    // later one is rejected.
    PlatformSettings& s;
    fs::path base;  // relative paths are taken from here (the settings file's folder, or the cwd)
    // Held back until all sources are read, so that an explicit number beats the one derived from
    // the system version, whichever was given first.
    std::optional<double> foundationVersion;
    bool systemVersionSet = false;
};

// Whole-text numbers only: a setting is either understood or reported.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must end exactly at the end of the text, so "12pt" is refused; from_chars also
    // accepts "inf" and "nan", which the finite check turns away.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parsePositive(std::string_view text) {
    auto value = parseNumber(text);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

std::optional<bool> parseFlag(std::string_view text) {
    // Empty text means true because a bare flag such as --in-call reaches this point with an empty
    // value.
    if (text.empty() || text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    return std::nullopt;
}

std::string absolutePath(const LoadState& st, const std::string& path) {
    fs::path p(path);
    if (p.is_relative()) p = st.base / p;
    // Normalizes the text alone, without looking at the disk, so the path need not exist and
    // symbolic links are not resolved.
    return p.lexically_normal().string();
}

// Overwrites all three roots, so a sandbox or device area set earlier is replaced, while one set
// later wins.
void setDataRoot(PlatformSettings& s, const std::string& root) {
    s.dataRoot = root;
    s.sandboxRoot = (fs::path(root) / "sandbox").string();
    s.deviceAreaRoot = (fs::path(root) / "device").string();
}

// Applies one option's value; returns an error text when it cannot be used.
using Apply = std::optional<std::string> (*)(LoadState&, const std::string&);

struct Option {
    const char* name;
    // takesValue reads this too: a null here stops the command line from consuming the next
    // argument as the value.
    const char* argument;  // nullptr for a flag, which may still be given =true / =false
    const char* help;
    Apply apply;
};

// Taking the field as a template argument gives each setting its own plain function, which fits
// the Apply pointer without any captured state.
template <double PlatformSettings::*Field>
std::optional<std::string> setPositive(LoadState& st, const std::string& v) {
    auto n = parsePositive(v);
    if (!n) return "expects a positive number";
    st.s.*Field = *n;
    return std::nullopt;
}

template <std::string PlatformSettings::*Field>
std::optional<std::string> setText(LoadState& st, const std::string& v) {
    if (v.empty()) return "expects a value";
    st.s.*Field = v;
    return std::nullopt;
}

template <std::string PlatformSettings::*Field>
std::optional<std::string> setPath(LoadState& st, const std::string& v) {
    if (v.empty()) return "expects a path";
    st.s.*Field = absolutePath(st, v);
    return std::nullopt;
}

// The order here is the order in the usage text. The lambdas capture nothing, since they have to
// convert to a plain function pointer.
const Option kOptions[] = {
    {"data-dir", "DIR", "the run's data: <DIR>/sandbox and <DIR>/device",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "expects a path";
         setDataRoot(st.s, absolutePath(st, v));
         return std::nullopt;
     }},
    {"sandbox", "DIR", "the app sandbox, apart from the data folder", setPath<&PlatformSettings::sandboxRoot>},
    {"device-area", "DIR", "the device area, apart from the data folder", setPath<&PlatformSettings::deviceAreaRoot>},
    {"resources", "DIR", "the bundle's resources", setPath<&PlatformSettings::resourcesRoot>},
    {"fonts-conf", "FILE", "the fontconfig file (default <resources>/fonts.conf)",
     setPath<&PlatformSettings::fontConfigFile>},
    {"screen", "WxH[@S]", "screen size in points and scale, e.g. 320x568@2",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         std::string_view text(v);
         auto x = text.find('x');
         if (x == std::string_view::npos) return "expects WxH or WxH@S";
         auto at = text.find('@', x);
         auto w = parsePositive(text.substr(0, x));
         // For "320x568@2", x is 3 and at is 7, so the height is the 7 - 3 - 1 = 3 characters from
         // index 4: "568".
         auto h = parsePositive(text.substr(x + 1, at == std::string_view::npos ? text.npos : at - x - 1));
         // Without "@S" the scale already in force is kept.
         std::optional<double> scale = st.s.screenScale;
         if (at != std::string_view::npos) scale = parsePositive(text.substr(at + 1));
         if (!w || !h || !scale) return "expects WxH or WxH@S with positive numbers";
         // Assigned only once all three numbers are valid, so a bad text leaves the screen
         // unchanged.
         st.s.screenWidth = *w;
         st.s.screenHeight = *h;
         st.s.screenScale = *scale;
         return std::nullopt;
     }},
    {"status-bar-height", "PT", "status bar height (40 with the in-call bar)",
     setPositive<&PlatformSettings::statusBarHeight>},
    {"in-call", nullptr, "show the in-call status bar (40 points)",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         auto on = parseFlag(v);
         if (!on) return "expects true or false";
         // Writes the same field as status-bar-height, so whichever of the two is applied last
         // decides.
         st.s.statusBarHeight = *on ? 40 : 20;
         return std::nullopt;
     }},
    {"keyboard-height", "PT", "keyboard height", setPositive<&PlatformSettings::keyboardHeight>},
    {"system-version", "V", "the OS version, e.g. 7.1 (sets the Foundation version to match)",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         if (v.empty() || v[0] < '0' || v[0] > '9') return "expects a version such as 9.1";
         st.s.systemVersion = v;
         // Only marks that a version was given; the matching Foundation version is worked out at
         // the end of loadSettings.
         st.systemVersionSet = true;
         return std::nullopt;
     }},
    {"foundation-version", "N", "NSFoundationVersionNumber, e.g. 1047.25",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         auto n = parsePositive(v);
         if (!n) return "expects a positive number";
         st.foundationVersion = *n;
         return std::nullopt;
     }},
    {"system-name", "NAME", "the OS name", setText<&PlatformSettings::systemName>},
    {"device-machine", "ID", "the hardware identifier, e.g. iPhone7,2", setText<&PlatformSettings::deviceMachine>},
    {"device-model", "NAME", "the device model", setText<&PlatformSettings::deviceModel>},
    {"device-name", "NAME", "the device's name", setText<&PlatformSettings::deviceName>},
    {"simulator", nullptr, "run as on the simulator",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         auto on = parseFlag(v);
         if (!on) return "expects true or false";
         st.s.isSimulator = *on;
         return std::nullopt;
     }},
    {"time-zone", "NAME", "the time zone, e.g. Asia/Shanghai", setText<&PlatformSettings::timeZoneName>},
    {"locale", "ID", "the locale, e.g. zh_CN", setText<&PlatformSettings::localeIdentifier>},
    {"microphone", "FILE", "a WAV file the microphone hears", setPath<&PlatformSettings::microphoneFile>},
    {"photo-library", "DIR", "a folder of photo albums", setPath<&PlatformSettings::photoLibraryFolder>},
    {"back-camera", "FILE", "the JPEG the back camera shoots", setPath<&PlatformSettings::backCameraImage>},
    {"front-camera", "FILE", "the JPEG the front camera shoots", setPath<&PlatformSettings::frontCameraImage>},
    {"info", "KEY=VALUE", "replace an Info.plist value (KEY may be a path: KeloServers.simulator.ApiHost); repeatable",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         const auto eq = v.find('=');
         // Refuses keys with an empty path part, such as ".A", "A." or "A..B". The eq == 0 test
         // has to come before v[eq - 1], which would otherwise index before the text.
         if (eq == std::string::npos || eq == 0 || v.front() == '.' || v[eq - 1] == '.' ||
             v.substr(0, eq).find("..") != std::string::npos) {
             return "expects KEY=VALUE";
         }
         // Splits at the first '=', so "A=b=c" gives key "A" and value "b=c". Entries are
         // appended, which is what makes the option repeatable.
         st.s.infoOverrides.emplace_back(v.substr(0, eq), v.substr(eq + 1));
         return std::nullopt;
     }},
    {"network", "MODE", "real or scripted",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         if (v == "real") st.s.networkMode = NetworkMode::Real;
         else if (v == "scripted") st.s.networkMode = NetworkMode::Scripted;
         else return "expects real or scripted";
         return std::nullopt;
     }},
    {"seed", "N", "the random seed (0: from the OS)",
     [](LoadState& st, const std::string& v) -> std::optional<std::string> {
         std::uint64_t n = 0;
         // For an unsigned type from_chars takes no minus sign, so "-1" is refused rather than
         // wrapped to a huge seed.
         auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
         if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return "expects a whole number";
         st.s.randomSeed = n;
         return std::nullopt;
     }},
};

// Kept out of the table because loadSettings handles it itself. A settings file therefore cannot
// name another one through this key.
constexpr const char* kSettingsOption = "settings";

// The mutex and the registry are function statics, built on first use, so a service may register
// from a static initializer in another source file.
std::mutex& serviceSettingsMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ServiceSetting>& serviceSettingRegistry() {
    static std::map<std::string, ServiceSetting> registry;
    return registry;
}
// Returns a copy, so the caller can run the setting's check after the lock is released.
std::optional<ServiceSetting> findServiceSetting(const std::string& name) {
    std::lock_guard lock(serviceSettingsMutex());
    auto& registry = serviceSettingRegistry();
    if (auto it = registry.find(name); it != registry.end()) return it->second;
    return std::nullopt;
}

const Option* findOption(std::string_view name) {
    for (const Option& o : kOptions) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

bool knownSetting(const std::string& name) { return findOption(name) || findServiceSetting(name); }
// Flags take no value of their own; everything else (service settings included) does.
bool takesValue(const std::string& name) {
    // A name outside the table counts as taking a value, which covers service settings and
    // --settings itself.
    const Option* option = findOption(name);
    return !option || option->argument;
}

void apply(LoadState& st, const Option& option, const std::string& value, const std::string& source,
           SettingsLoadResult& result) {
    if (auto error = option.apply(st, value)) {
        result.errors.push_back(source + ": " + option.name + " " + *error + " (got \"" + value + "\")");
    }
}

// A setting by name: one of the table, else a service's.
void applyNamed(LoadState& st, const std::string& name, const std::string& value, const std::string& source,
                SettingsLoadResult& result) {
    // The table is searched first, so a service setting with the same name as an option never
    // receives a value.
    if (const Option* option = findOption(name)) {
        apply(st, *option, value, source, result);
        return;
    }
    auto service = findServiceSetting(name);
    if (!service) return;
    // A service without a check accepts any text.
    if (auto error = service->check ? service->check(value) : std::nullopt) {
        result.errors.push_back(source + ": " + name + " " + *error + " (got \"" + value + "\")");
        return;
    }
    st.s.serviceSettings[name] = value;
}

void applyFile(LoadState& st, const std::string& path, SettingsLoadResult& result) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.errors.push_back(path + ": cannot be read");
        return;
    }
    // With exceptions off, a syntax error yields a discarded value, which is not an object, so
    // both cases end in the same message below.
    Json json = Json::parse(in, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (!json.is_object()) {
        result.errors.push_back(path + ": is not a JSON object");
        return;
    }
    // A separate state makes relative paths in the file start from the file's own folder. The
    // settings are shared by reference, but the two version fields are copies.
    LoadState fileState{st.s, fs::path(path).parent_path(), st.foundationVersion, st.systemVersionSet};
    for (const auto& [key, value] : json.items()) {
        if (!knownSetting(key)) {
            result.errors.push_back(path + ": unknown setting \"" + key + "\"");
            continue;
        }
        if (value.is_array()) {
            // A list gives the option once per element ("info": ["A=1", "B=2"]).
            for (const auto& element : value) {
                // Stops at the first element that is not a text; the elements before it have
                // already been applied.
                if (!element.is_string()) {
                    result.errors.push_back(path + ": " + key + " expects a list of texts");
                    break;
                }
                applyNamed(fileState, key, element.get<std::string>(), path, result);
            }
            continue;
        }
        std::string text;
        // Each value is turned into the text the command line would give, so both go through the
        // same parsers. Unsigned is tested before integer because the integer test is true for
        // unsigned values too, and large ones do not fit std::int64_t.
        if (value.is_string()) text = value.get<std::string>();
        else if (value.is_boolean()) text = value.get<bool>() ? "true" : "false";
        else if (value.is_number_unsigned()) text = std::to_string(value.get<std::uint64_t>());
        else if (value.is_number_integer()) text = std::to_string(value.get<std::int64_t>());
        else if (value.is_number()) text = numberDescription(value.get<double>());
        else {
            result.errors.push_back(path + ": " + key + " expects a text, a number or a bool");
            continue;
        }
        applyNamed(fileState, key, text, path, result);
    }
    // Hands the version fields back for the final step. The base folder is not handed back, so
    // later paths start from the working directory again.
    st.foundationVersion = fileState.foundationVersion;
    st.systemVersionSet = fileState.systemVersionSet;
}

// The nearest resources/ folder holding the bundle's Info.plist above the executable.

std::string defaultDataRoot(const EnvironmentLookup& environment) {
    auto xdg = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and HOME is tried next.
    if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return (fs::path(*xdg) / "kelo").string();
    auto home = environment("HOME");
    if (home && !home->empty()) return (fs::path(*home) / ".local/share/kelo").string();
    std::error_code ec;
    // If the working directory cannot be read, the path is empty and the result is the relative
    // "kelo-data".
    return (fs::current_path(ec) / "kelo-data").string();
}

}  // namespace

// Walks up from the executable's folder: for /opt/app/bin/tool it tries /opt/app/bin/resources,
// /opt/app/resources, /opt/resources and /resources. Returns an empty string when none holds an
// Info.plist.
std::string findResourcesNearExecutable() {
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return {};
    for (; !dir.empty(); dir = dir.parent_path()) {
        fs::path candidate = dir / "resources";
        if (fs::exists(candidate / "Info.plist", ec)) return candidate.string();
        // The root's parent is the root itself, so without this test the loop would not end.
        if (dir == dir.root_path()) break;
    }
    return {};
}

SettingsLoadResult loadSettings(const std::vector<std::string>& arguments, const EnvironmentLookup& environment) {
    SettingsLoadResult result;
    std::error_code ec;
    // Starts from the current settings, so a second load adds to the first unless resetSettings
    // runs in between.
    LoadState st{settings(), fs::current_path(ec), std::nullopt, false};

    // Split the command line first: the settings file it may name comes before everything.
    struct Given {
        std::string name;
        std::string value;
    };
    std::vector<Given> given;
    // A fallback: --settings on the command line replaces it, and an empty --settings= means no
    // file is read.
    std::optional<std::string> settingsFile = environment("KELO_SETTINGS");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            result.remaining.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        const bool known = knownSetting(name);
        if (!known && name != kSettingsOption) {
            // Unknown options are passed on whole, with any "=value" part, for the caller to
            // interpret.
            result.remaining.push_back(arg);
            continue;
        }
        // Flags never take the next argument: "--in-call false" turns the flag on and leaves
        // "false" in remaining, so switching it off needs "--in-call=false".
        if (!value && takesValue(name)) {
            if (i + 1 >= arguments.size()) {
                result.errors.push_back("--" + name + " expects a value");
                continue;
            }
            value = arguments[++i];
        }
        // The value is set here, because takesValue is true for this name and a lacking value has
        // already led to continue.
        if (!known) settingsFile = *value;
        else given.push_back({name, value.value_or(std::string())});
    }

    if (settingsFile && !settingsFile->empty()) applyFile(st, absolutePath(st, *settingsFile), result);
    if (auto dir = environment("KELO_DATA_DIR"); dir && !dir->empty()) {
        // The result of findOption is dereferenced unchecked, so the table must keep an entry
        // called "data-dir", and likewise "resources" below.
        apply(st, *findOption("data-dir"), *dir, "KELO_DATA_DIR", result);
    }
    if (auto dir = environment("KELO_RESOURCES"); dir && !dir->empty()) {
        apply(st, *findOption("resources"), *dir, "KELO_RESOURCES", result);
    }
    // Applied last, and in the order given, so the command line beats the file and the
    // environment, and a repeated option ends with its last valid value.
    for (const Given& g : given) applyNamed(st, g.name, g.value, "command line", result);

    PlatformSettings& s = st.s;
    // An explicit number wins, then one derived from a given system version; with neither, the
    // number already in the settings stays.
    if (st.foundationVersion) s.foundationVersionNumber = *st.foundationVersion;
    else if (st.systemVersionSet) s.foundationVersionNumber = foundationVersionForSystem(s.systemVersion);
    if (s.dataRoot.empty()) {
        // setDataRoot overwrites both folders, so values given on their own are saved and put
        // back.
        std::string sandbox = s.sandboxRoot, device = s.deviceAreaRoot;
        setDataRoot(s, defaultDataRoot(environment));
        if (!sandbox.empty()) s.sandboxRoot = sandbox;
        if (!device.empty()) s.deviceAreaRoot = device;
    }
    if (s.resourcesRoot.empty()) s.resourcesRoot = findResourcesNearExecutable();
    return result;
}

SettingsLoadResult loadSettings(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program name.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return loadSettings(arguments);
}

std::string settingsUsage() {
    std::string text = "  --settings FILE            settings file (JSON; keys are the option names)\n";
    for (const Option& o : kOptions) {
        std::string left = "  --" + std::string(o.name) + (o.argument ? " " + std::string(o.argument) : "");
        // Help texts start at column 29, as in the fixed first line; a longer left part gets a
        // single space instead.
        if (left.size() < 29) left.resize(29, ' ');
        else left += ' ';
        text += left + o.help + "\n";
    }
    std::lock_guard lock(serviceSettingsMutex());
    for (const auto& [name, setting] : serviceSettingRegistry()) {
        std::string left = "  --" + name + (setting.argument.empty() ? "" : " " + setting.argument);
        if (left.size() < 29) left.resize(29, ' ');
        else left += ' ';
        text += left + setting.help + "\n";
    }
    return text;
}

// Registering a name again replaces the earlier entry. The constant result lets a call initialize
// a static variable.
bool registerServiceSetting(ServiceSetting setting) {
    std::lock_guard lock(serviceSettingsMutex());
    auto name = setting.name;
    serviceSettingRegistry()[name] = std::move(setting);
    return true;
}

// Finds only values that were given and accepted; a setting that is merely registered yields
// nullopt.
std::optional<std::string> serviceSetting(const std::string& name) {
    const auto& given = settings().serviceSettings;
    if (auto it = given.find(name); it != given.end()) return it->second;
    return std::nullopt;
}

}  // namespace platform
