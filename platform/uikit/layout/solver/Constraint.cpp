/*
 * Builds a solver constraint by moving both sides into one expression, and prints it with the
 * constant back on the right.
 */
#include "platform/uikit/layout/solver/Constraint.h"

#include <algorithm>
#include <cmath>

namespace platform::solver {

Constraint::Constraint(const Expression& lhs, Relation relation, const Expression& rhs, double priority)
    : data_(std::make_shared<Data>()) {
    data_->expression = lhs - rhs;
    data_->relation = relation;
    data_->priority = std::isnan(priority) ? kPriorityRequired : std::clamp(priority, 1.0, kPriorityRequired);
}

std::string Constraint::toString() const {
    Expression left(data_->expression.terms(), 0);
    std::string out = left.toString();
    switch (data_->relation) {
        case Relation::LessOrEqual: out += " <= "; break;
        case Relation::Equal: out += " == "; break;
        case Relation::GreaterOrEqual: out += " >= "; break;
    }
    // The sign flips on the way back: left + width <= 320 is stored with the constant -320 and
    // prints 320.
    out += formatNumber(-data_->expression.constant());
    if (!isRequired()) out += " @" + formatNumber(data_->priority);
    return out;
}

}  // namespace platform::solver
