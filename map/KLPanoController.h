#pragma once
// The street panorama page: the panorama view over the content area at the page's point, its
// name as the title, a loading overlay while it loads and the error as a toast when it fails.
// Opened by the app's URL "kelorusomi://pano?latitude=..&longitude=..&short_address=.." through
// controllerWithQuery, which reads exactly those three values and nothing else.

#include <memory>
#include <optional>
#include <string>

#include "platform/services/map/BaiduPanorama.h"
#include "ui/screens/KLBaseController.h"

class KLPanoController : public KLBaseController, public BaiduPanoramaViewDelegate {
public:
    static constexpr std::size_t kMaxNameLength = 100;  // UTF-16 units

    // The page of a URL's query (the raw text after "?"): latitude and longitude must each be a
    // whole finite number within -90...90 and -180...180, else there is no page (nullptr);
    // short_address is percent-decoded once as UTF-8, loses control characters, is cut to 100
    // UTF-16 units at a character boundary and reads "附近街景" when empty. Other keys are
    // ignored.
    static std::shared_ptr<KLPanoController> controllerWithQuery(const std::string& query);

    double latitude() const { return latitude_; }
    // Out-of-range or non-finite values are ignored.
    void setLatitude(double latitude);
    void setLongitude(double longitude);
    // Control characters dropped, cut to kMaxNameLength, "附近街景" when empty.
    void setShortAddress(const std::string& name);
    double longitude() const { return longitude_; }
    // The place's name as shown (decoded).
    const std::string& short_address() const { return shortAddress_; }
    const std::shared_ptr<BaiduPanoramaView>& panoramaView() const { return panoramaView_; }

    void viewDidLoad() override;
    ~KLPanoController() override;

    void panoramaWillLoad(const std::shared_ptr<BaiduPanoramaView>& view) override;
    void panoramaDidLoadDescreption(const std::shared_ptr<BaiduPanoramaView>& view, const std::string& description) override;
    void panoramaLoadFailedError(const std::shared_ptr<BaiduPanoramaView>& view, const NSErrorPtr& error) override;

private:
    double latitude_ = 0, longitude_ = 0;
    std::string shortAddress_ = "附近街景";
    std::shared_ptr<BaiduPanoramaView> panoramaView_;
};
