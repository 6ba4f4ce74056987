#pragma once
// The server's common configuration as records: the set of settings for all clients and the
// intercity entrance of each side. Every field is optional; absent texts read empty and
// absent numbers 0.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class InterCityConfigsEntity : public JSONModel {
public:
    std::string config_name;
    std::string config_description;
    std::string config_image_url;

    static JSONKeyMapper keyMapper() {
        return {{"name", "config_name"}, {"description", "config_description"}, {"image_url", "config_image_url"}};
    }
    KL_MODEL_DECLARE(InterCityConfigsEntity)
};

class CommonConfigsEntity : public JSONModel {
public:
    std::int32_t version = 0;
    std::string ride_insurance_text;
    std::string intercity_ride_insurance_text;
    std::string car_photo_example_url;
    std::string car_photo_example_desc;
    std::string car_license_example_url;
    std::string car_license_example_desc;
    std::string driver_license_example_url;
    std::string driver_license_example_desc;
    // Milliseconds the check-code screen waits after the upstream SMS was sent.
    std::int64_t upload_sms_delay = 0;
    std::string review_award_rule_url;
    std::int32_t multi_ride_enable = 0;
    std::shared_ptr<InterCityConfigsEntity> intercity_config_passenger;
    std::shared_ptr<InterCityConfigsEntity> intercity_config_driver;
    std::int32_t intercity_request_days = 0;
    std::int32_t tourism_request_days = 0;
    std::int32_t tourism_request_return_days = 0;
    std::int32_t pkg_enable = 0;
    std::string hongbao_icon_p;
    std::string hongbao_icon_d;

    // Shared-ride prices are on exactly when multi_ride_enable is 1.
    bool hasMultiRideEnabled() const { return multi_ride_enable == 1; }

    KL_MODEL_DECLARE(CommonConfigsEntity)
};

class CommonConfigsEntityInfo : public JSONModel {
public:
    std::shared_ptr<CommonConfigsEntity> configs;

    KL_MODEL_DECLARE(CommonConfigsEntityInfo)
};
