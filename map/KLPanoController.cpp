/*
 * Shows the street panorama of one point, taking its values either from a URL query or by key
 * through the registered properties. Both ways bound the coordinates and clean the name, but only
 * controllerWithQuery refuses to make a page and percent-decodes the name. The setters merely
 * store, and viewDidLoad reads the stored values once, so they must be set before the view loads.
 * After that the panorama view reports back through the delegate methods, which switch the loading
 * overlay.
 */
#include "map/KLPanoController.h"

#include <charconv>
#include <cmath>

#include "core/api/KLBundleSettings.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/UIView+Loading.h"

// The router makes the page by name and sets these keys from the URL's query (checked there).
KELO_CLASS(KLPanoController) {
    // Setting by key runs the setters, so a rejected coordinate leaves the earlier value, at first
    // 0.
    cls.property("latitude", &Self::latitude, &Self::setLatitude);
    cls.property("longitude", &Self::longitude, &Self::setLongitude);
    cls.property("short_address", &Self::short_address, &Self::setShortAddress);
}

namespace {

// A whole number in the range: the entire text read, finite.
std::optional<double> panoNumber(const std::string& text, double limit) {
    double v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    auto r = std::from_chars(begin, end, v);
    // With a limit of 90, "39.9" passes, "39.9x" fails because reading stops before the end, and
    // "90.5" is out of range. The finite test is needed since from_chars also reads "inf" and
    // "nan".
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < -limit || v > limit)
        return std::nullopt;
    return v;
}

// Works on the UTF-8 bytes, but measures the length in UTF-16 units. If a surrogate pair fills
// units 99 and 100, its sequence starts at 99, so the name is cut to 99 units rather than
// splitting the pair.
std::string panoCleanName(const std::string& name) {
    // Control characters go: C0, DEL and C1 (U+0080...U+009F, "\xC2\x80"..."\xC2\x9F" in UTF-8).
    std::string clean;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Bytes of a multi-byte character are all 0x80 or above, so this test can't damage one.
        if (c < 0x20 || c == 0x7F) continue;
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // Skips the second byte of the C1 character; the loop's own step skips the first.
            ++i;
            continue;
        }
        clean.push_back(static_cast<char>(c));
    }
    // Cut at a character boundary to at most the length.
    if (NSString::length(clean) > KLPanoController::kMaxNameLength)
        clean = NSString::substringToIndex(clean, NSString::rangeOfComposedCharacterSequenceAtIndex(
                                                      clean, KLPanoController::kMaxNameLength)
                                                      .location);
    return clean.empty() ? "附近街景" : clean;
}

std::string panoName(const std::string& raw) {
    // Decoding comes before cleaning, since "%0A" turns into a control character only once
    // decoded. Text that can't be decoded counts as empty and gets the default name.
    return panoCleanName(NSString::stringByRemovingPercentEncoding(raw).value_or(""));
}

}  // namespace

std::shared_ptr<KLPanoController> KLPanoController::controllerWithQuery(const std::string& query) {
    std::optional<std::string> lat, lon, name;
    std::size_t start = 0;
    // The last pair sets start to size + 1, which ends the loop. An empty query passes once with
    // an empty pair that matches no key.
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(start, amp - start);
        const std::size_t eq = pair.find('=');
        // Only the first "=" splits, so later ones stay in the value. A pair without "=" is all
        // key, with an empty value.
        const std::string key = pair.substr(0, eq), value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        // The first of each key counts.
        if (key == "latitude" && !lat) lat = value;
        else if (key == "longitude" && !lon) lon = value;
        else if (key == "short_address" && !name) name = value;
        start = amp + 1;
    }
    // Coordinates are read as raw text, without percent-decoding. An empty first value still
    // counts, so "latitude=&latitude=39" gives no page.
    auto latitude = lat ? panoNumber(*lat, 90) : std::nullopt;
    auto longitude = lon ? panoNumber(*lon, 180) : std::nullopt;
    if (!latitude || !longitude) return nullptr;
    auto page = alloc<KLPanoController>();
    page->init();
    page->latitude_ = *latitude;
    page->longitude_ = *longitude;
    page->shortAddress_ = panoName(name.value_or(""));
    return page;
}

void KLPanoController::setLatitude(double latitude) {
    if (std::isfinite(latitude) && latitude >= -90 && latitude <= 90) latitude_ = latitude;
}

void KLPanoController::setLongitude(double longitude) {
    if (std::isfinite(longitude) && longitude >= -180 && longitude <= 180) longitude_ = longitude;
}

// Expects a name that is already decoded: a literal "%41" stays as it is.
void KLPanoController::setShortAddress(const std::string& name) { shortAddress_ = panoCleanName(name); }

void KLPanoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle(shortAddress_);
    auto content = contentView();
    panoramaView_ = alloc<BaiduPanoramaView>();
    panoramaView_->initWithFrameKey(content->bounds(), KLBundleSettings::mapServiceKey());
    panoramaView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Set before the panorama is requested below, so that the page gets the callbacks of that
    // load.
    panoramaView_->setDelegate(self<KLPanoController>());
    panoramaView_->setPanoramaImageLevel(4);
    panoramaView_->setPanoramaPitch(0);
    content->addSubview(panoramaView_);
    // Longitude goes first here.
    panoramaView_->setPanoramaWithLonLat(longitude_, latitude_);
}

KLPanoController::~KLPanoController() {
    // The view may outlive the page if something else still holds it, so it must not keep calling
    // this delegate. It is null when viewDidLoad never ran.
    if (panoramaView_) panoramaView_->setDelegate(nullptr);
}

// Success and failure each hide this overlay; an ending that skipped it would leave the page
// covered.
void KLPanoController::panoramaWillLoad(const std::shared_ptr<BaiduPanoramaView>&) { UIView_Loading::showLoading(contentView()); }

void KLPanoController::panoramaDidLoadDescreption(const std::shared_ptr<BaiduPanoramaView>&, const std::string&) {
    UIView_Loading::hideLoading(contentView());
}

void KLPanoController::panoramaLoadFailedError(const std::shared_ptr<BaiduPanoramaView>&, const NSErrorPtr& error) {
    UIView_Loading::hideLoading(contentView());
    KLNotifyView::showMessage(error ? error->localizedDescription() : "加载失败");
}
