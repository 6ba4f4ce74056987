/*
 * Defines the registration reply's model mapping for its three listed fields.
 */
#include "shell/session/KLUserRegister.h"

#include "core/model/UserSimpleEntity.h"

KL_MODEL_DEFINE(KLUserRegister, KL_FIELD(code), KL_FIELD(message), KL_FIELD(userinfo))
