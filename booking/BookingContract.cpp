/*
 * Defines how three small records map their single JSON field.
 */
#include "booking/BookingContract.h"

KL_MODEL_DEFINE(BookingContract, KL_FIELD(contract_text))
KL_MODEL_DEFINE(TurePriceEntity, KL_FIELD(price))
KL_MODEL_DEFINE(Ask4CarpoolEntity, KL_FIELD(pushmsg))
