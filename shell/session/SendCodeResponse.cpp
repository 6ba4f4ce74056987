/*
 * Lists the record's single modelled field for the JSON layer.
 */
#include "shell/session/SendCodeResponse.h"

KL_MODEL_DEFINE(SendCodeResponse, KL_FIELD(checkCode))
