/*
 * Formats section before row: row 3 of section 1 gives "1 - 3".
 */
#include "platform/foundation/base/NSIndexPath.h"

std::string NSIndexPath::description() const {
    return "<NSIndexPath> {length = 2, path = " + std::to_string(section_) + " - " + std::to_string(row_) + "}";
}
