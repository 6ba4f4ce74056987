#pragma once
// A driver's violation record and its appeal, delivered in the home information under
// "driver_complaint" and as the data of the two appeal replies (DriverComplaintInfoEntity).
// "state": 1 submitted, 2 answered and waiting for the driver's agreement, 3 and 5 succeeded,
// 6 rejected; 0, 4 and any other value show no progress. Order lists are ride ids joined by
// ";", an empty text being no order.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class DriverComplaintEntity : public JSONModel {
public:
    std::string ride_ids;
    std::string con_ride_ids;
    double money = 0;
    double con_money = 0;
    std::string explanation;
    std::string reject_reson;
    std::int32_t state = 0;
    double pay_money = 0;
    double debt_money = 0;

    // The orders a ";"-joined list names: none for an empty text, else its parts.
    static std::size_t orderCount(const std::string& rideIds);
    // The appeal details' status title of a state ("" for a state that shows no progress).
    static std::string statusTitle(std::int32_t state);
    // Whether the details screen offers the agree button (the service's answer waits).
    static bool showsAgreeButton(std::int32_t state) { return state == 2; }
    // Only an amount above 0 is a debt still open.
    bool hasOpenDebt() const { return debt_money > 0; }

    // Re-reads the record's amounts from the object it was read from through the money check
    // (KLReplyMoney): only the debt may be below 0 (no debt open). false when one of them is
    // no amount: every mapping then refuses the record.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(DriverComplaintEntity)
};

// The data of the appeal replies: the new record.
class DriverComplaintInfoEntity : public JSONModel {
public:
    std::shared_ptr<DriverComplaintEntity> driver_complaint;
    // Refused with a record it was given that its check refused.
    bool validate(const Json& reply) override;

    KL_MODEL_DECLARE(DriverComplaintInfoEntity)
};
