#pragma once
// One linear relation for the solver: `lhs relation rhs` at a priority. Priorities are
// layout priorities, 1...1000: 1000 is required; anything lower is optional, and optional
// levels are strictly ordered (see Solver.h): no amount of violation at one level is
// traded for any amount at a lower level.
//
// A constraint is a handle: copies are the same constraint. The relation, priority and
// terms are fixed; the constant changes only through Solver::setConstant (cheap), so that
// expression() always shows what the solver holds.

#include <memory>
#include <string>

#include "platform/uikit/layout/solver/Expression.h"

namespace platform::solver {

enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

inline constexpr double kPriorityRequired = 1000;

class Constraint {
public:
    // Stored as `expression relation 0` with expression = lhs - rhs. The priority is
    // clamped to 1...1000 (a NaN priority counts as required).
    Constraint(const Expression& lhs, Relation relation, const Expression& rhs = Expression(),
               double priority = kPriorityRequired);

    // lhs - rhs; its constant is what Solver::setConstant replaces.
    const Expression& expression() const { return data_->expression; }
    Relation relation() const { return data_->relation; }
    double priority() const { return data_->priority; }
    bool isRequired() const { return data_->priority >= kPriorityRequired; }

    // "left + width <= 320" with " @750" for optional priorities.
    std::string toString() const;

    friend bool operator==(const Constraint& a, const Constraint& b) { return a.data_ == b.data_; }

private:
    friend class Solver;
    struct Data {
        Expression expression;
        Relation relation = Relation::Equal;
        double priority = kPriorityRequired;
    };
    std::shared_ptr<Data> data_;
};

}  // namespace platform::solver
