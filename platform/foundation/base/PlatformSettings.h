#pragma once
// Everything about the device and the run that the platform layer must not guess: the device
// profile, the screen, the time zone and locale, the folders of the run, the network mode.
// The app fills it from its command line; tests change it per case (see the test fixtures),
// so one test can switch the OS version, the screen size or the in-call status bar.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class NetworkMode {
    Real,      // libcurl to whatever host the request names
    Scripted,  // requests are answered by the registered scripted transport
};

struct PlatformSettings {
    // Device profile.
    std::string deviceMachine = "iPhone7,2";  // hw.machine
    std::string deviceModel = "iPhone";
    std::string deviceName = "iPhone";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "9.1";
    bool isSimulator = false;
    // iOS 9.1's value; tests lower it to <= 1047.25 for the iOS 7 branches.
    double foundationVersionNumber = 1241.14;

    // Screen in points.
    double screenWidth = 375;
    double screenHeight = 667;
    double screenScale = 2;
    double statusBarHeight = 20;  // 40 with the in-call bar
    double keyboardHeight = 216;

    std::string timeZoneName = "Asia/Shanghai";
    std::string localeIdentifier = "zh_CN";

    // Folders. The sandbox holds Documents/, Library/ and tmp/ and is wiped on a reinstall;
    // the device area (keychain, named pasteboards, vendor id) survives that. Both are
    // <dataRoot>/sandbox and <dataRoot>/device unless set apart.
    std::string dataRoot;
    std::string sandboxRoot;
    std::string deviceAreaRoot;
    std::string resourcesRoot;    // the bundle: Info.plist, images, strings, fonts.conf
    std::string fontConfigFile;   // empty: <resourcesRoot>/fonts.conf

    // What the media stand-ins take in a window run (tests give theirs): the microphone hears
    // a WAV file (none: silence), the photo library is a folder of albums (none: empty; see
    // platform/services/photos/PhotoLibrary.h), each camera shoots one JPEG (none: nothing).
    std::string microphoneFile;
    std::string photoLibraryFolder;
    std::string backCameraImage;
    std::string frontCameraImage;
    // Values of the bundle's Info.plist replaced for this run, in order: a key or a key path
    // (into nested dictionaries, joined by ".") and its text, e.g. KeloServers.simulator.ApiHost
    // and http://127.0.0.1:9100/ to point the app at a server on another port.
    std::vector<std::pair<std::string, std::string>> infoOverrides;

    NetworkMode networkMode = NetworkMode::Real;
    std::uint64_t randomSeed = 0;  // 0: seeded from the OS

    // Values given for the services' own settings (registerServiceSetting), by name.
    std::map<std::string, std::string> serviceSettings;
};

// The settings in force. Change them before the objects that read them are made.
PlatformSettings& settings();
// Back to the defaults above (folders are then empty until set).
void resetSettings();

// A setting of a service's stand-in ("location.start", "map.latency"), given like any other
// (--name value, or a key of the settings file). The service registers it before the settings
// are loaded (from a static initialiser of a file it always links) with a check of the text;
// the accepted text is kept in PlatformSettings::serviceSettings for the service to read when
// it starts. Registering a name again replaces it.
struct ServiceSetting {
    std::string name;
    std::string argument;  // how the value is shown in the usage: "PLACE", "SECONDS"
    std::string help;
    // An error text for a value that cannot be used, nullopt when it can.
    std::function<std::optional<std::string>(const std::string& value)> check;
};
bool registerServiceSetting(ServiceSetting setting);
// The text given for a service setting in this run, if any.
std::optional<std::string> serviceSetting(const std::string& name);

// Reads an environment variable; nullopt when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> processEnvironment(const std::string& name);

struct SettingsLoadResult {
    std::vector<std::string> remaining;  // arguments that are not settings, left for the app
    std::vector<std::string> errors;     // one line per setting that could not be used
    bool ok() const { return errors.empty(); }
};

// Applies, over the settings in force and in rising precedence: the settings file (a JSON
// object named by --settings or KELO_SETTINGS, whose keys are the option names without the
// dashes; relative paths in it are taken from its folder), the environment (KELO_DATA_DIR,
// KELO_RESOURCES), then the command line (`--name value` or `--name=value`; see
// settingsUsage()). A bad value is reported and
// leaves its setting as it was. Afterwards empty folders get their defaults: the data root
// under $XDG_DATA_HOME/kelo (else ~/.local/share/kelo), the resources the nearest
// resources/ folder above the executable.
SettingsLoadResult loadSettings(const std::vector<std::string>& arguments,
                                const EnvironmentLookup& environment = processEnvironment);
// The same for main's arguments (argv[0] is skipped).
SettingsLoadResult loadSettings(int argc, const char* const* argv);
// One line per option, for --help.
std::string settingsUsage();
// The bundle's resources the way a run without --resources finds them: the nearest folder named
// "resources" holding Info.plist, walking up from the executable's folder; empty when none.
std::string findResourcesNearExecutable();

// NSFoundationVersionNumber of a system version ("7.1" -> 1047.25, "8.4" -> 1144.17,
// "9.1" and later -> 1241.14).
double foundationVersionForSystem(const std::string& systemVersion);

}  // namespace platform
