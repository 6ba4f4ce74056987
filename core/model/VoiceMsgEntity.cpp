/*
 * Registers a voice note's two keys, the address and the length.
 */
#include "core/model/VoiceMsgEntity.h"

KL_MODEL_DEFINE(VoiceMsgEntity, KL_FIELD(url), KL_FIELD(duration_seconds))
