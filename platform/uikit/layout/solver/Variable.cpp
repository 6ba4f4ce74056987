/*
 * Gives each newly constructed variable its own shared record, so separate constructions never
 * compare equal.
 */
#include "platform/uikit/layout/solver/Variable.h"

#include <utility>

namespace platform::solver {

Variable::Variable() : data_(std::make_shared<Data>()) {}

Variable::Variable(std::string name) : data_(std::make_shared<Data>()) { data_->name = std::move(name); }

}  // namespace platform::solver
