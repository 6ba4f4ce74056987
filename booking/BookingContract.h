#pragma once
// Three small records of the booking family that no request fills at present: a contract
// text, a price text and the text of an "ask for a carpool" push.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class BookingContract : public JSONModel {
public:
    std::string contract_text;

    KL_MODEL_DECLARE(BookingContract)
};

class TurePriceEntity : public JSONModel {
public:
    std::string price;

    KL_MODEL_DECLARE(TurePriceEntity)
};

class Ask4CarpoolEntity : public JSONModel {
public:
    std::string pushmsg;

    KL_MODEL_DECLARE(Ask4CarpoolEntity)
};
