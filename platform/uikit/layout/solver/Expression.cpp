/*
 * Arithmetic, evaluation and printing of linear expressions. The compound operators do the work by
 * appending or scaling terms, without merging repeated variables: x - x keeps two terms. The free
 * operators take one operand by value and change that copy.
 */
#include "platform/uikit/layout/solver/Expression.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace platform::solver {

Expression::Expression(std::vector<Term> terms, double constant)
    : terms_(std::move(terms)), constant_(constant) {}

double Expression::value() const {
    double sum = constant_;
    for (const Term& t : terms_) sum += t.coefficient * t.variable.value();
    return sum;
}

std::string formatNumber(double value) {
    // -0 compares equal to 0, so this assignment replaces it with a positive zero.
    if (value == 0) value = 0;  // no "-0"
    char buffer[32];
    // Ten significant digits hide rounding noise: 1.0 / 3 prints as 0.3333333333.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string Expression::toString() const {
    std::string out;
    for (const Term& t : terms_) {
        double c = t.coefficient;
        // The first term has its minus attached, later ones get a spaced operator: terms 1 and -2
        // with constant -10 print as "x - 2 * w - 10".
        if (out.empty()) {
            if (c < 0) out += "-";
        } else {
            out += c < 0 ? " - " : " + ";
        }
        c = std::fabs(c);
        if (c != 1) out += formatNumber(c) + " * ";
        out += t.variable.name().empty() ? "v?" : t.variable.name();
    }
    // Without terms the constant is printed even when it is 0; after terms a zero is left out.
    if (out.empty()) return formatNumber(constant_);
    if (constant_ != 0) out += (constant_ < 0 ? " - " : " + ") + formatNumber(std::fabs(constant_));
    return out;
}

Expression& Expression::operator+=(const Expression& other) {
    terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
    constant_ += other.constant_;
    return *this;
}

Expression& Expression::operator-=(const Expression& other) {
    terms_.reserve(terms_.size() + other.terms_.size());
    for (const Term& t : other.terms_) terms_.push_back(Term{t.variable, -t.coefficient});
    constant_ -= other.constant_;
    return *this;
}

Expression& Expression::operator*=(double factor) {
    for (Term& t : terms_) t.coefficient *= factor;
    constant_ *= factor;
    return *this;
}

// Multiplies by the reciprocal, so results may differ from a direct division in the last digit.
Expression& Expression::operator/=(double divisor) { return *this *= 1.0 / divisor; }

Expression operator+(Expression a, const Expression& b) { return a += b; }
Expression operator-(Expression a, const Expression& b) { return a -= b; }
Expression operator-(Expression a) { return a *= -1.0; }
Expression operator*(Expression a, double factor) { return a *= factor; }
Expression operator*(double factor, Expression a) { return a *= factor; }
Expression operator/(Expression a, double divisor) { return a /= divisor; }

}  // namespace platform::solver
