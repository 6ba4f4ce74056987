/*
 * Registers the fields of the two startup records with the JSON model macros, under their member
 * names.
 */
#include "home/StartupPageEntity.h"

KL_MODEL_DEFINE(StartupPageEntity, KL_FIELD(_id), KL_FIELD(page_url), KL_FIELD(link_url), KL_FIELD(width), KL_FIELD(height),
                KL_FIELD(start_time), KL_FIELD(end_time), KL_FIELD(_description), KL_FIELD(create_time))
KL_MODEL_DEFINE(StartupPageListEntity, KL_FIELD(startupPages), KL_FIELD(show_time))
