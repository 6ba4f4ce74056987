#include "ratings/KLSendJudgeController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLSendJudgeController) {
    cls.property("role", &Self::role, &Self::setRole);
}
