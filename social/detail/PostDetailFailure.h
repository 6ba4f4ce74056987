#pragma once
// How the post detail and its helpers show a failed request: one toast with the reply's
// "message" when it holds text, else the error's description, else nothing.

#include <optional>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"

namespace PostDetailFailure {

void show(const NSErrorPtr& error, const std::optional<Json>& reply);

}  // namespace PostDetailFailure
