/*
 * Lists, for each of the three configuration records, the fields its model definition covers; the
 * names are those of the members declared in the header, so a renamed member has to be renamed
 * here too.
 */
#include "core/store/CommonConfigsEntity.h"

// These are member names, not the server's keys: keyMapper in the header ties "name" to
// config_name, for example.
KL_MODEL_DEFINE(InterCityConfigsEntity, KL_FIELD(config_name), KL_FIELD(config_description),
                KL_FIELD(config_image_url))

KL_MODEL_DEFINE(CommonConfigsEntity, KL_FIELD(version), KL_FIELD(ride_insurance_text),
                KL_FIELD(intercity_ride_insurance_text), KL_FIELD(car_photo_example_url),
                KL_FIELD(car_photo_example_desc), KL_FIELD(car_license_example_url),
                KL_FIELD(car_license_example_desc), KL_FIELD(driver_license_example_url),
                KL_FIELD(driver_license_example_desc), KL_FIELD(upload_sms_delay), KL_FIELD(review_award_rule_url),
                KL_FIELD(multi_ride_enable), KL_FIELD(intercity_config_passenger), KL_FIELD(intercity_config_driver),
                KL_FIELD(intercity_request_days), KL_FIELD(tourism_request_days),
                KL_FIELD(tourism_request_return_days), KL_FIELD(pkg_enable), KL_FIELD(hongbao_icon_p),
                KL_FIELD(hongbao_icon_d))

KL_MODEL_DEFINE(CommonConfigsEntityInfo, KL_FIELD(configs))
