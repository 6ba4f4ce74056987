/*
 * Builds an error value from a code and an optional message, and describes it as one line of text
 * holding both.
 */
#include "core/api/ErrorEntity.h"

#include "platform/foundation/text/NSString.h"

std::shared_ptr<ErrorEntity> ErrorEntity::errorInfoWithCode(std::int32_t code, std::optional<std::string> message) {
    auto entity = alloc<ErrorEntity>();
    entity->setCode(code);
    entity->setMessage(std::move(message));
    return entity;
}

std::string ErrorEntity::description() const {
    return NSString::stringWithFormat("<ErrorEntity: code %d, message %@>", code_, message_);
}
