/*
 * Holds the photo library that driver commands and tests set up: its albums, whether access is
 * refused, whether saving succeeds and the next scripted pick. All of this sits in one shared
 * state object, filled at first from the folder named in the settings, and the functions below
 * lock its mutex around their access. A folder is read into plain Album values, which makeRecords
 * turns into shared records and setLibrary swaps in. Readers get a copy of the album list, and
 * saving a photo replaces an album's record instead of changing it, so a walk over such a copy
 * needs no lock.
 */
#include "platform/services/photos/PhotoLibrary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/photos/PhotoRecords.h"

namespace {

struct PhotoLibraryState : NSObject {
    std::mutex mutex;
    std::vector<std::shared_ptr<platform::photos::detail::AlbumRecord>> albums;
    bool denied = false;
    // A single slot: a new pick replaces one that has not been taken yet.
    std::optional<platform::photos::PickAnswer> nextPick;
    bool savesSucceed = true;
    std::size_t savedCount = 0;

    PhotoLibraryState() {
        const std::string& folder = platform::settings().photoLibraryFolder;
        std::vector<platform::photos::Album> loaded;
        // A folder that is unset or cannot be read leaves the library empty; the reason is not
        // kept, as no problem string is passed.
        if (!folder.empty() && platform::photos::detail::readLibraryFolder(folder, loaded, nullptr)) {
            albums = platform::photos::detail::makeRecords(std::move(loaded));
        }
    }
};

std::shared_ptr<PhotoLibraryState> photoLibraryState() { return platform::Singleton<PhotoLibraryState>::shared(); }

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long photoLibraryDaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted first: -1 gives -400 /
    // 400 = -1 instead of 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, from 0. For 07-27 the month index is 4, (153 * 4 + 2) / 5 =
    // 122 days come before that month, and 122 + 27 - 1 = 148.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 2016-07-27 era is 5 and doe
    // is 5992, so 730485 + 5992 - 719468 = 17009.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// "2016-07-27T23:59:30+08:00" (or "Z") to seconds since 1970.
std::optional<double> photoLibraryParseDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, n = 0;
    // %n stores how many characters were read and is not counted in the result, hence 6 and not 7.
    // The zone text starts at that position.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) != 6) return std::nullopt;
    // Second 60 admits a leap second, which counts as the first second of the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    const std::string zone = text.substr(static_cast<std::size_t>(n));
    int offset = 0;
    if (zone == "Z") {
        offset = 0;
    } else {
        int oh = 0, om = 0;
        char sign = 0;
        // The length check holds the zone to the form "+08:00" and turns away anything after it.
        if (std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &oh, &om) != 3 || (sign != '+' && sign != '-') || zone.size() != 6) {
            return std::nullopt;
        }
        offset = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    }
    const long long days = photoLibraryDaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    // The offset is subtracted because local time east of Greenwich runs ahead.
    // 2016-07-27T23:59:30+08:00 gives 17009 * 86400 + 86370 - 28800 = 1469635170.
    return static_cast<double>(days * 86400 + h * 3600 + mi * 60 + s - offset);
}

// Gives the same bits as the ALAssetsGroup constants. An album without a type counts as an
// ordinary album; an unknown name gives nullopt, which readLibraryFolder reports as a failure.
std::optional<std::uint32_t> photoLibraryAlbumType(const std::string& name) {
    if (name == "library") return 1u << 0;
    if (name.empty() || name == "album") return 1u << 1;
    if (name == "event") return 1u << 2;
    if (name == "faces") return 1u << 3;
    if (name == "savedPhotos") return 1u << 4;
    if (name == "photoStream") return 1u << 5;
    return std::nullopt;
}

void registerPhotoLibraryDriverHooks() {
    platform::registerDriverCommand("photos.library", "photos.library DIR|empty|denied",
                                    [](const std::vector<std::string>& args) {
                                        if (args.size() != 1) return platform::DriverCommandResult::failed("photos.library expects DIR, empty or denied");
                                        if (args[0] == "empty") {
                                            platform::photos::setAccessDenied(false);
                                            platform::photos::setLibrary({});
                                        } else if (args[0] == "denied") {
                                            platform::photos::setAccessDenied(true);
                                        } else {
                                            std::string problem;
                                            // Access is granted after the folder has loaded, so a
                                            // bad folder leaves both the old library and the
                                            // access flag as they were.
                                            if (!platform::photos::loadLibraryFolder(args[0], &problem)) {
                                                return platform::DriverCommandResult::failed("photos.library: " + problem);
                                            }
                                            platform::photos::setAccessDenied(false);
                                        }
                                        return platform::DriverCommandResult::done();
                                    });
    platform::registerDriverCommand("photos.save", "photos.save ok|fail", [](const std::vector<std::string>& args) {
        if (args.size() != 1 || (args[0] != "ok" && args[0] != "fail")) {
            return platform::DriverCommandResult::failed("photos.save expects ok or fail");
        }
        platform::photos::setSavesSucceed(args[0] == "ok");
        return platform::DriverCommandResult::done();
    });
    platform::registerDriverCommand("photos.pick", "photos.pick N|cancel", [](const std::vector<std::string>& args) {
        if (args.size() == 1 && args[0] == "cancel") {
            platform::photos::setNextPick({true, 0});
            return platform::DriverCommandResult::done();
        }
        int count = 0;
        if (args.size() != 1) return platform::DriverCommandResult::failed("photos.pick expects N or cancel");
        // from_chars stops at the first character that does not fit, so "3x" fails the end check
        // and an empty argument gives an error code. "-1" parses and is turned away by the count
        // check.
        auto [end, ec] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), count);
        if (ec != std::errc() || end != args[0].data() + args[0].size() || count < 0) {
            return platform::DriverCommandResult::failed("photos.pick expects N or cancel");
        }
        platform::photos::setNextPick({false, count});
        return platform::DriverCommandResult::done();
    });
}

// Its initializer registers the boot hook during static initialization; the value itself is not
// read.
[[maybe_unused]] const bool kPhotoLibraryHooked =
    platform::registerBootHook("PhotoLibrary.driverHooks", 0, registerPhotoLibraryDriverHooks);

}  // namespace

namespace platform::photos {

namespace detail {

// Builds the albums aside and moves them to out at the very end, so a reported failure leaves out
// as it was. problem may be null when the reason is not wanted.
bool readLibraryFolder(const std::string& folder, std::vector<Album>& out, std::string* problem) {
    auto fail = [&](const std::string& text) {
        if (problem) *problem = text;
        return false;
    };
    auto text = NSData::dataWithContentsOfFile(folder + "/library.json");
    if (!text) return fail("no library.json in " + folder);
    auto json = parseJson(*text);
    // The object test has to come before the lookup by key. A missing "albums" reads as null and
    // so fails the array test.
    if (!json || !json->is_object() || !(*json)["albums"].is_array()) return fail("library.json holds no \"albums\" list");
    std::vector<Album> albums;
    for (const Json& a : (*json)["albums"]) {
        if (!a.is_object()) return fail("an album is not an object");
        Album album;
        album.name = a.value("name", std::string());
        auto type = photoLibraryAlbumType(a.value("type", std::string()));
        if (!type) return fail("album \"" + album.name + "\" has an unknown type");
        album.type = *type;
        if (a.contains("poster")) {
            album.poster = NSData::dataWithContentsOfFile(folder + "/" + a.value("poster", std::string()));
            // A poster is optional, but one that is named must be readable.
            if (!album.poster) return fail("cannot read the poster of album \"" + album.name + "\"");
        }
        for (const Json& e : a.value("assets", Json::array())) {
            if (!e.is_object()) return fail("an asset of \"" + album.name + "\" is not an object");
            Asset asset;
            asset.name = e.value("file", std::string());
            auto data = NSData::dataWithContentsOfFile(folder + "/" + asset.name);
            if (asset.name.empty() || !data) return fail("cannot read the asset file \"" + asset.name + "\"");
            asset.data = std::move(*data);
            // contains is asked first because a const JSON object must not be indexed with a
            // missing key. A missing date becomes a null value and ends in the last branch.
            const Json& date = e.contains("date") ? e["date"] : Json();
            if (date.is_number()) {
                asset.date = NSDate::dateWithTimeIntervalSince1970(date.get<double>());
            } else if (date.is_string()) {
                auto seconds = photoLibraryParseDate(date.get<std::string>());
                if (!seconds) return fail("the date of \"" + asset.name + "\" is not ISO 8601 with an offset");
                asset.date = NSDate::dateWithTimeIntervalSince1970(*seconds);
            } else {
                return fail("\"" + asset.name + "\" has no date");
            }
            const std::string kind = e.value("type", std::string("photo"));
            if (kind != "photo" && kind != "video") return fail("\"" + asset.name + "\" is neither photo nor video");
            asset.video = kind == "video";
            asset.scale = e.value("scale", 1.0);
            // Without the key the asset keeps its default orientation. The accepted range is that
            // of ALAssetOrientation.
            if (e.contains("orientation")) {
                const int o = e.value("orientation", -1);
                if (o < 0 || o > 7) return fail("the orientation of \"" + asset.name + "\" is not 0...7");
                asset.orientation = o;
            }
            album.assets.push_back(std::move(asset));
        }
        albums.push_back(std::move(album));
    }
    out = std::move(albums);
    return true;
}

// Each asset gets a record of its own, and ALAsset hashes by the record's address, so a file
// listed in two albums gives two separate records. The albums are taken by value so that pictures
// and posters can be moved out of them.
std::vector<std::shared_ptr<AlbumRecord>> makeRecords(std::vector<Album> albums) {
    std::vector<std::shared_ptr<AlbumRecord>> out;
    for (Album& album : albums) {
        auto record = std::make_shared<AlbumRecord>();
        record->name = album.name;
        record->type = album.type;
        record->poster = std::move(album.poster);
        for (Asset& asset : album.assets) {
            auto a = std::make_shared<AssetRecord>();
            a->asset = std::move(asset);
            record->assets.push_back(std::move(a));
        }
        out.push_back(std::move(record));
    }
    return out;
}

// Copies the list of pointers under the lock, not the records. A later setLibrary or addSavedPhoto
// does not alter the list a caller already holds.
std::vector<std::shared_ptr<AlbumRecord>> albums() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return state->albums;
}

// Appends the photo to the first saved-photos album, or makes that album at the front of the list.
// It does not look at savesSucceed, so a caller that honours the flag has to ask first.
void addSavedPhoto(Asset asset) {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    constexpr std::uint32_t kSavedPhotos = 1u << 4;
    auto found = std::find_if(state->albums.begin(), state->albums.end(),
                              [](const auto& album) { return album->type == kSavedPhotos; });
    // A new record in place of the old one: a listing that holds the old one stays whole.
    auto record = std::make_shared<AlbumRecord>();
    if (found != state->albums.end()) {
        record->name = (*found)->name;
        record->poster = (*found)->poster;
        // Copies pointers, so the photos listed before keep their records, and with them their
        // identity, in the new album.
        record->assets = (*found)->assets;
    } else {
        record->name = "相机胶卷";
    }
    record->type = kSavedPhotos;
    auto added = std::make_shared<AssetRecord>();
    added->asset = std::move(asset);
    record->assets.push_back(std::move(added));
    if (found != state->albums.end()) {
        *found = std::move(record);
    } else {
        state->albums.insert(state->albums.begin(), std::move(record));
    }
    // Counts photos added here; those that came with the library are not included.
    ++state->savedCount;
}

bool savesSucceed() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return state->savesSucceed;
}

}  // namespace detail

void setSavesSucceed(bool succeed) {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    state->savesSucceed = succeed;
}

// Photos saved since the library was last set, since setLibrary starts the count again at 0.
std::size_t savedPhotoCount() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return state->savedCount;
}

void setLibrary(std::vector<Album> albums) {
    // The records are built before the lock is taken, so other threads wait just for the swap. The
    // access flag, the save outcome and a waiting pick stay as they are.
    auto records = detail::makeRecords(std::move(albums));
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    state->albums = std::move(records);
    state->savedCount = 0;
}

// Reads the whole folder first, so when it returns false the current library is still in place.
bool loadLibraryFolder(const std::string& folder, std::string* problem) {
    std::vector<Album> albums;
    if (!detail::readLibraryFolder(folder, albums, problem)) return false;
    setLibrary(std::move(albums));
    return true;
}

// Changes the flag alone; the albums stay and are there again once access is allowed.
void setAccessDenied(bool denied) {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    state->denied = denied;
}

bool accessDenied() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return state->denied;
}

// The inner block releases the mutex before pickScripted. A listener that answers at once calls
// takeNextPick, which locks the same non-recursive mutex and would otherwise hang.
void setNextPick(PickAnswer answer) {
    {
        auto state = photoLibraryState();
        std::lock_guard lock(state->mutex);
        state->nextPick = answer;
    }
    detail::pickScripted();
}

// Reads and clears the slot under one lock, so a pick is handed out once even when two callers ask
// together.
std::optional<PickAnswer> takeNextPick() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return std::exchange(state->nextPick, std::nullopt);
}

// Looks without taking; another thread may take the pick before the caller acts on the answer.
bool hasNextPick() {
    auto state = photoLibraryState();
    std::lock_guard lock(state->mutex);
    return state->nextPick.has_value();
}

}  // namespace platform::photos
