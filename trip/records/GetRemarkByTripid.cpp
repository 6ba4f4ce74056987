/*
 * Binds the remark key so that parsing can fill it.
 */
#include "trip/records/GetRemarkByTripid.h"

KL_MODEL_DEFINE(GetRemarkByTripid, KL_FIELD(remark))
