#pragma once
// Three texts describing one overall certification state (icon name, word, sentence), and the
// wording of the certification screen's fast-review banner.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class KLStatusInfoModel : public NSObject {
public:
    void initWithStatusImgNameStatusStatusDetail(std::string statusImgName, std::string status, std::string statusDetail);
    static std::shared_ptr<KLStatusInfoModel> authWithStatusImgNameStatusStatusDetail(std::string statusImgName,
                                                                                     std::string status,
                                                                                     std::string statusDetail);

    const std::string& statusImgName() const { return statusImgName_; }
    void setStatusImgName(std::string name) { statusImgName_ = std::move(name); }
    const std::string& status() const { return status_; }
    void setStatus(std::string status) { status_ = std::move(status); }
    const std::string& statusDetail() const { return statusDetail_; }
    void setStatusDetail(std::string detail) { statusDetail_ = std::move(detail); }

    // The banner's text from the current driver record: a fast review sent (driver_info_state 1)
    // while under review or after a refusal reads as such, anything else "快速审核通道".
    static std::string fastAuthenticationStatusInfo();

private:
    std::string statusImgName_;
    std::string status_;
    std::string statusDetail_;
};
using KLStatusInfoModelRef = std::shared_ptr<KLStatusInfoModel>;
