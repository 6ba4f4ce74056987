#pragma once
// Street panoramas: the lookup (synchronous, as the SDK's fetcher) and the panorama view. The
// view tells its delegate it will load on the next turn, then, after a short delay on the clock,
// that it loaded (and draws a street scene of the place) or that loading failed: when there is
// no panorama there (MapStandIn.h panoramaAt) or the view was made without a key.

#include <memory>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/view/UIView.h"

class BaiduPanoData : public NSObject {
public:
    bool hasPanorama = false;
    double lon = 0, lat = 0;
    std::string pid;
};

class BaiduPanoDataFetcher {
public:
    static std::shared_ptr<BaiduPanoData> requestPanoramaInfoWithLonLat(double lon, double lat);
};

class BaiduPanoramaView;
class BaiduPanoramaViewDelegate {
public:
    virtual ~BaiduPanoramaViewDelegate() = default;
    virtual void panoramaWillLoad(const std::shared_ptr<BaiduPanoramaView>& view) { (void)view; }
    virtual void panoramaDidLoadDescreption(const std::shared_ptr<BaiduPanoramaView>& view, const std::string& description) {
        (void)view, (void)description;
    }
    virtual void panoramaLoadFailedError(const std::shared_ptr<BaiduPanoramaView>& view, const NSErrorPtr& error) {
        (void)view, (void)error;
    }
    virtual void panoramaViewOverlayClicked(const std::shared_ptr<BaiduPanoramaView>& view, const std::string& overlayId) {
        (void)view, (void)overlayId;
    }
};

class BaiduPanoramaView : public UIView {
public:
    void initWithFrameKey(const CGRect& frame, const std::string& key);
    const std::string& key() const { return key_; }

    std::shared_ptr<BaiduPanoramaViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BaiduPanoramaViewDelegate>& delegate) { delegate_ = delegate; }
    void setPanoramaImageLevel(int level) { imageLevel_ = level; }
    int panoramaImageLevel() const { return imageLevel_; }
    void setPanoramaPitch(float pitch) { pitch_ = pitch; }
    float panoramaPitch() const { return pitch_; }
    void setPanoramaWithLonLat(double lon, double lat);

    bool isLoaded() const { return loaded_; }
    double lon() const { return lon_; }
    double lat() const { return lat_; }
    // The street the scene shows, once loaded.
    const std::string& streetName() const { return street_; }

    void drawRect(const CGRect& rect) override;

private:
    std::weak_ptr<BaiduPanoramaViewDelegate> delegate_;
    std::string key_;
    std::string street_;
    int imageLevel_ = 3;
    float pitch_ = 0;
    double lon_ = 0, lat_ = 0;
    bool loaded_ = false;
    std::uint64_t generation_ = 0;
};
