#pragma once
// The one-to-one chat (storyboard "CoreBusiness", scene "SPrivateChatViewController"). Set
// before it is shown: the partner (cid, avatar, name, gender as the user record gives it,
// phone), the trip the chat is about (its id, "route" as the id type for a driver's route), the
// partners' fate score and page, the viewer's own ride and the id of the order looked at.
// Later work fills the screen; what other screens and the router rely on is here.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"
#include "shell/screens/KLBaseController.h"

class RideEntity;

class SPrivateChatViewController : public KLBaseController {
public:
    const std::string& otherCid() const { return otherCid_; }
    void setOtherCid(std::string value) { otherCid_ = std::move(value); }
    const std::string& otherAvatar() const { return otherAvatar_; }
    void setOtherAvatar(std::string value) { otherAvatar_ = std::move(value); }
    const std::string& otherName() const { return otherName_; }
    void setOtherName(std::string value) { otherName_ = std::move(value); }
    const Value& otherGender() const { return otherGender_; }
    void setOtherGender(Value value) { otherGender_ = std::move(value); }
    const std::string& otherPhone() const { return otherPhone_; }
    void setOtherPhone(std::string value) { otherPhone_ = std::move(value); }
    const std::string& tripId() const { return tripId_; }
    void setTripId(std::string value) { tripId_ = std::move(value); }
    std::int64_t fate_score() const { return fateScore_; }
    void setFate_score(std::int64_t value) { fateScore_ = value; }
    const std::string& fate_url() const { return fateUrl_; }
    void setFate_url(std::string value) { fateUrl_ = std::move(value); }
    const std::string& idType() const { return idType_; }
    void setIdType(std::string value) { idType_ = std::move(value); }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    const std::string& tripIdInserted() const { return tripIdInserted_; }
    void setTripIdInserted(std::string value) { tripIdInserted_ = std::move(value); }

    void viewDidLoad() override;

private:
    std::string otherCid_;
    std::string otherAvatar_;
    std::string otherName_;
    Value otherGender_;
    std::string otherPhone_;
    std::string tripId_;
    std::int64_t fateScore_ = 0;
    std::string fateUrl_;
    std::string idType_;
    std::shared_ptr<RideEntity> rideEntity_;
    std::string tripIdInserted_;
};
