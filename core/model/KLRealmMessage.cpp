/*
 * Declares a notice's stored properties; the date default is a function, so the time is taken when
 * it runs.
 */
#include "core/model/KLRealmMessage.h"

RLM_OBJECT_DEFINE(KLRealmMessage, KLRealmObject) {
    schema.text("title", "")
        .text("content", "")
        .text("link", "")
        .date("date")
        .text("iconURL")
        .defaultValue("date", [] { return Value(NSDate::date()); });
}
