/*
 * Lists the channel's fields for the JSON mapping, by member name.
 */
#include "core/model/ChannelEntity.h"

KL_MODEL_DEFINE(ChannelEntity, KL_FIELD(channelId), KL_FIELD(channeName), KL_FIELD(channeCount), KL_FIELD(updateTime))
