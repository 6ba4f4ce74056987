#pragma once
// A driver's violation record and its appeal, delivered in the home information under
// "driver_complaint"; "state" is the appeal's state. The ratings issue builds the appeal
// screens that read the rest.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"
#include "shell/screens/KLBaseController.h"

class DriverComplaintEntity : public JSONModel {
public:
    std::string ride_ids;
    std::string con_ride_ids;
    float money = 0;
    float con_money = 0;
    std::string explanation;
    std::string reject_reson;
    std::int32_t state = 0;
    float pay_money = 0;
    float debt_money = 0;
    KL_MODEL_DECLARE(DriverComplaintEntity)
};

// The two screens of the storyboard "KLDriverAppeal": the appeal details and the rules shown
// before an appeal; both take the record (or nil).
class KLAppealScreen : public KLBaseController {
public:
    const std::shared_ptr<DriverComplaintEntity>& driver_complaint() const { return complaint_; }
    void setDriver_complaint(const std::shared_ptr<DriverComplaintEntity>& complaint) { complaint_ = complaint; }

private:
    std::shared_ptr<DriverComplaintEntity> complaint_;
};

class KLAppearInfoViewController : public KLAppealScreen {
public:
    void viewDidLoad() override;
};

class KLAppealRuleViewController : public KLAppealScreen {
public:
    void viewDidLoad() override;
};
