#pragma once
// The street panorama of a place. Made by name; its text properties "latitude", "longitude"
// and "short_address" are set by key before it is shown.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPanoController : public KLBaseController {
public:
    void viewDidLoad() override;

    const std::string& latitude() const { return latitude_; }
    void setLatitude(std::string v) { latitude_ = std::move(v); }
    const std::string& longitude() const { return longitude_; }
    void setLongitude(std::string v) { longitude_ = std::move(v); }
    const std::string& shortAddress() const { return shortAddress_; }
    void setShortAddress(std::string v) { shortAddress_ = std::move(v); }

private:
    std::string latitude_;
    std::string longitude_;
    std::string shortAddress_;
};
