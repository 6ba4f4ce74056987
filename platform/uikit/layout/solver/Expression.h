#pragma once
// Linear expressions over solver variables: a sum of coefficient * variable terms plus a
// constant. Variables and numbers convert implicitly, so `x + 2 * w - 10` reads as written.

#include <string>
#include <vector>

#include "platform/uikit/layout/solver/Variable.h"

namespace platform::solver {

struct Term {
    Variable variable;
    double coefficient = 1.0;
};

class Expression {
public:
    Expression() = default;
    Expression(double constant) : constant_(constant) {}                     // NOLINT: implicit
    Expression(const Variable& variable) : terms_{Term{variable, 1.0}} {}    // NOLINT: implicit
    Expression(const Term& term) : terms_{term} {}                           // NOLINT: implicit
    Expression(std::vector<Term> terms, double constant);

    // Terms as written; a variable may occur more than once (the solver adds them up).
    const std::vector<Term>& terms() const { return terms_; }
    double constant() const { return constant_; }
    void setConstant(double constant) { constant_ = constant; }

    // The expression at the variables' current values.
    double value() const;

    // "x + 2 * w - 10", with variable names (unnamed ones print as "v?").
    std::string toString() const;

    Expression& operator+=(const Expression& other);
    Expression& operator-=(const Expression& other);
    Expression& operator*=(double factor);
    Expression& operator/=(double divisor);

private:
    std::vector<Term> terms_;
    double constant_ = 0;
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator-(Expression a);
Expression operator*(Expression a, double factor);
Expression operator*(double factor, Expression a);
Expression operator/(Expression a, double divisor);

// A number as the diagnostics print it: shortest form, no trailing zeros ("15", "0.5").
std::string formatNumber(double value);

}  // namespace platform::solver
