#pragma once
// A quantity the layout solver computes: a view's left edge, a width, a guide's length.
// Copies are handles to the same variable; the solver writes the solved value back into it
// when asked (Solver::updateVariables), so any holder of a copy can read it.

#include <memory>
#include <string>

namespace platform::solver {

class Variable {
public:
    Variable();
    explicit Variable(std::string name);

    // For diagnostics only; names need not be unique.
    const std::string& name() const { return data_->name; }

    // The value written by the last Solver::updateVariables() (0 before any).
    double value() const { return data_->value; }
    void setValue(double value) { data_->value = value; }

    // Identity, not value: two handles are equal when they name the same variable.
    friend bool operator==(const Variable& a, const Variable& b) { return a.data_ == b.data_; }

private:
    friend class Solver;
    struct Data {
        std::string name;
        double value = 0;
    };
    std::shared_ptr<Data> data_;
};

}  // namespace platform::solver
