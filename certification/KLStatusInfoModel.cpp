#include "certification/KLStatusInfoModel.h"

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"

void KLStatusInfoModel::initWithStatusImgNameStatusStatusDetail(std::string statusImgName, std::string status,
                                                                std::string statusDetail) {
    statusImgName_ = std::move(statusImgName);
    status_ = std::move(status);
    statusDetail_ = std::move(statusDetail);
}

std::shared_ptr<KLStatusInfoModel> KLStatusInfoModel::authWithStatusImgNameStatusStatusDetail(std::string statusImgName,
                                                                                             std::string status,
                                                                                             std::string statusDetail) {
    auto model = alloc<KLStatusInfoModel>();
    model->initWithStatusImgNameStatusStatusDetail(std::move(statusImgName), std::move(status), std::move(statusDetail));
    return model;
}

std::string KLStatusInfoModel::fastAuthenticationStatusInfo() {
    auto user = GlobalObj::userInfoEntity();
    auto driver = user ? user->driverInfo : nullptr;
    if (driver && driver->driver_info_state == 1) {
        if (driver->allVerified == KLDriverVerifying) return "快速审核资料已提交，请等待审核。";
        if (driver->allVerified == KLDriverVerifyFailed) return "快速审核资料已提交，请重新申请认证。";
    }
    return "快速审核通道";
}
