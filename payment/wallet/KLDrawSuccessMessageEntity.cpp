/*
 * Defines the JSON mapping of the success reply's single text field.
 */
#include "payment/wallet/KLDrawSuccessMessageEntity.h"

KL_MODEL_DEFINE(KLDrawSuccessMessageEntity, KL_FIELD(suc_message))
