#pragma once
// A user's car and driver certification: car type, brand, colour and plate, the three
// certification photos with their review states and messages, the overall state, the fast
// review form, the invite code and the replacement of the driving licence photo.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class ReplacePhotoEntity;

// Overall certification state (`allVerified`); any other value counts as not certified.
enum KLDriverVerifyState : std::int32_t {
    KLDriverNotVerified = 0,
    KLDriverVerifying = 1,
    KLDriverVerifyFailed = 2,
    KLDriverVerified = 3,
};

// Review state of a certification photo (the photo fields hold it as text).
enum KLPhotoState : std::int32_t {
    KLPhotoNone = 0,
    KLPhotoReviewing = 1,
    KLPhotoFailed = 2,
    KLPhotoPassed = 3,
    KLPhotoExpiring = 4,
};

class DriverEntity : public JSONModel {
public:
    std::string cid;
    std::string carType;
    std::string carTypeName;  // brand and model
    std::string carColor;     // colour code; empty or "0": none chosen
    std::string carPlate;
    std::string carlogo;       // brand logo address ("cartypelogo")
    std::string havaCarPhoto;  // photo state as text
    std::string carPhotoInfo;  // review message
    std::string carPhotoUrl;
    std::string bigCarphotourl;
    std::string verifyWaterMarkerUrl;
    std::string licensePhotoInfo;
    std::string haveLicensePhoto;
    std::string licensePhotoUrl;
    std::string haveDriveLicensePhoto;
    std::string driveLicensePhotoUrl;
    std::string driverLicensePhotoInfo;
    std::string licenseissuedate;
    std::string carproducedate;
    std::int32_t allVerified = 0;  // KLDriverVerifyState
    std::vector<Value> carPhotoInfos;  // further car photo records, kept as they came
    std::int32_t show_car_pho = 0;
    std::int32_t driver_info_state = 0;  // fast review form: 1 submitted
    std::string invite_code;
    std::int32_t rep_driver_lic_enable = 0;  // 1: the driving licence photo may be replaced
    std::shared_ptr<ReplacePhotoEntity> rep_driver_lic;

    bool isVerified() const { return allVerified == KLDriverVerified; }
    // The photo state a text names, read by its integer value.
    static std::int32_t photoStateOf(std::string_view text);
    // The certification screens' word for a state: "未认证", "审核中", "未通过", "已认证";
    // states they do not know read as not certified.
    static std::string verifyStateText(std::int32_t state);

    static JSONKeyMapper keyMapper() {
        return {{"cartype", "carType"},
                {"cartypename", "carTypeName"},
                {"cartypelogo", "carlogo"},
                {"carcolor", "carColor"},
                {"carplate", "carPlate"},
                {"havecarphoto", "havaCarPhoto"},
                {"carphotourl", "carPhotoUrl"},
                {"havelicensephoto", "haveLicensePhoto"},
                {"licensephotourl", "licensePhotoUrl"},
                {"havedriverlicensephoto", "haveDriveLicensePhoto"},
                {"driverlicensephotourl", "driveLicensePhotoUrl"}};
    }
    KL_MODEL_DECLARE(DriverEntity)
};
