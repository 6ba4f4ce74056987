#pragma once
// The error value of the older request layers: the server's (or the client's) code and message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"

class ErrorEntity : public NSObject {
public:
    static std::shared_ptr<ErrorEntity> errorInfoWithCode(std::int32_t code, std::optional<std::string> message);

    std::int32_t code() const { return code_; }
    void setCode(std::int32_t code) { code_ = code; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }

    std::string description() const override;

private:
    std::int32_t code_ = 0;
    std::optional<std::string> message_;
};

using ErrorEntityPtr = std::shared_ptr<ErrorEntity>;
