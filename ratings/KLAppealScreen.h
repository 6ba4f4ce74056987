#pragma once
// The two screens of the storyboard "KLDriverAppeal": the appeal details and the rules shown
// before an appeal; both take the record (or nil).

#include <map>
#include <memory>
#include <string>

#include "core/model/DriverComplaintEntity.h"
#include "ui/screens/KLBaseController.h"

class KLAppealScreen : public KLBaseController {
public:
    const std::shared_ptr<DriverComplaintEntity>& driver_complaint() const { return complaint_; }
    void setDriver_complaint(const std::shared_ptr<DriverComplaintEntity>& complaint) { complaint_ = complaint; }

private:
    std::shared_ptr<DriverComplaintEntity> complaint_;
};

// The orders ticked for an appeal, shared by the order-pick and details screens: ride id text
// to ride id text ("ride_ids" joins the values).
using KLAppealSelection = std::map<std::string, std::string>;
