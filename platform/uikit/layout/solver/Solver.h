#pragma once
// An incremental linear-arithmetic constraint solver (the Cassowary method: a simplex
// tableau kept optimal as constraints come and go, a dual simplex for changed constants).
//
// Priorities: 1000 is required; required constraints always hold, and one that cannot hold
// together with the others is refused. Optional priorities (1...999, fractions allowed) are
// strict levels: the objective is a vector with one component per distinct priority in use,
// compared lexicographically, so any violation at 999 outweighs any violation at 998. Within
// a level, violations add up (in points).
//
// Cheap updates: setConstant() moves a constraint's constant in place by shifting its marker
// symbol in the tableau and re-optimising with the dual simplex; no row is rebuilt. Edit
// variables are optional `variable == value` constraints updated the same way.
//
// Results are deterministic: the same calls in the same order give the same values, ambiguous
// systems included (a variable left free is 0; ties go to the earliest symbol).
//
// Every operation reports a Status; a refused operation leaves the solver exactly as it was.
//
//     Variable left("label.left"), width("label.width");
//     Constraint pin(left, Relation::Equal, 15);                    // left == 15
//     Constraint fit(left + width, Relation::LessOrEqual, 320);     // right <= 320
//     Constraint wish(width, Relation::Equal, 400, 750);            // width == 400 @750
//     Solver solver;
//     for (const Constraint& c : {pin, fit, wish})
//         if (solver.addConstraint(c) != Status::Ok) report(solver.conflict());
//     solver.updateVariables();                                      // width.value() == 305
//     (void)solver.setConstant(pin, -20);                            // left == 20 now

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/uikit/layout/solver/Constraint.h"
#include "platform/uikit/layout/solver/Variable.h"

namespace platform::solver {

enum class Status {
    Ok,
    Unsatisfiable,          // would break required constraints; see Solver::conflict()
    DuplicateConstraint,    // already added
    UnknownConstraint,      // not added
    DuplicateEditVariable,  // already an edit variable
    UnknownEditVariable,    // not an edit variable
    RequiredEditVariable,   // edit variables must be optional (priority < 1000)
    InvalidValue,           // a NaN or infinite coefficient, constant or value
};

const char* toString(Status status);

class Solver {
public:
    Solver();
    ~Solver();
    Solver(Solver&&) noexcept;
    Solver& operator=(Solver&&) noexcept;

    [[nodiscard]] Status addConstraint(const Constraint& constraint);
    Status removeConstraint(const Constraint& constraint);
    bool hasConstraint(const Constraint& constraint) const;
    std::size_t constraintCount() const;

    // Replaces the constant of the constraint's expression (lhs - rhs), so for
    // `x == y + 15` (expression x - y - 15) moving 15 to 20 is setConstant(c, -20).
    [[nodiscard]] Status setConstant(const Constraint& constraint, double constant);

    // `variable == value` at an optional priority; the value starts at the variable's
    // current solved value and moves with suggestValue().
    Status addEditVariable(const Variable& variable, double priority);
    Status removeEditVariable(const Variable& variable);
    bool hasEditVariable(const Variable& variable) const;
    Status suggestValue(const Variable& variable, double value);

    // Writes the solved values into the variables of every constraint held.
    void updateVariables();

    // After Status::Unsatisfiable: the required constraints that cannot hold together, in
    // the order they were added (the refused or changed one included). Empty otherwise.
    const std::vector<Constraint>& conflict() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::solver
