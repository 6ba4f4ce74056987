/*
 * Tests loose values for emptiness without trimming, so white space counts as content.
 */
#include "core/util/EmptyUtil.h"

bool EmptyUtil::isNull(const Value& object) {
    if (object.isNothing()) return true;
    const std::string* text = object.string();
    return text && text->empty();
}
