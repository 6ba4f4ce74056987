#include "platform/uikit/layout/solver/Tableau.h"

#include <limits>
#include <string>

#include "platform/foundation/base/Diagnostics.h"

namespace platform::solver::detail {

namespace {

// Bland's rule terminates; the cap only guards against rounding gone wild.
std::size_t pivotLimit(std::size_t symbols) { return 1000 + 50 * symbols; }

}  // namespace

Symbol Tableau::newSymbol(Kind kind) {
    Symbol s;
    if (!free_.empty()) {
        s = free_.back();
        free_.pop_back();
        kinds_[s] = kind;
    } else {
        s = static_cast<Symbol>(kinds_.size());
        kinds_.push_back(kind);
        rows_.emplace_back();
        basic_.push_back(0);
    }
    return s;
}

void Tableau::releaseSymbol(Symbol s) {
    if (basic_[s]) takeRow(s);
    free_.push_back(s);
}

void Tableau::addRow(Symbol basic, Row row) {
    rows_[basic] = std::move(row);
    basic_[basic] = 1;
}

Row Tableau::takeRow(Symbol basic) {
    basic_[basic] = 0;
    return std::move(rows_[basic]);
}

void Tableau::noteChanged(Symbol basic) {
    if (kinds_[basic] != Kind::External && rows_[basic].constant < 0) infeasible_.push_back(basic);
}

void Tableau::substitute(Symbol s, const Row& row) {
    for (Symbol b = 0; b < basic_.size(); ++b) {
        if (!basic_[b] || !rows_[b].mayContain(s)) continue;
        if (rows_[b].substitute(s, row)) noteChanged(b);
    }
    objective.substitute(s, row);
    if (artificial_ != nullptr) artificial_->substitute(s, row);
}

void Tableau::pivot(Symbol entering, Symbol leaving) {
    Row r = takeRow(leaving);
    r.solveFor(leaving, entering);
    substitute(entering, r);
    addRow(entering, std::move(r));
    if (journaling_) journal_.emplace_back(entering, leaving);
}

void Tableau::purge(Symbol s) {
    for (Symbol b = 0; b < basic_.size(); ++b)
        if (basic_[b] && rows_[b].remove(s) != 0) noteChanged(b);
    objective.remove(s);
}

bool Tableau::optimize(Objective& goal) {
    const std::size_t limit = pivotLimit(kinds_.size());
    for (std::size_t n = 0; n < limit; ++n) {
        Symbol entering = kNoSymbol;
        for (std::size_t i = 0; i < goal.size(); ++i) {
            Symbol s = goal.symbol(i);
            if (kinds_[s] != Kind::Dummy && goal.sign(goal.weights(i)) < 0) {
                entering = s;
                break;
            }
        }
        if (entering == kNoSymbol) return true;

        Symbol leaving = kNoSymbol;
        double best = std::numeric_limits<double>::infinity();
        for (Symbol b = 0; b < basic_.size(); ++b) {
            if (!basic_[b] || kinds_[b] == Kind::External) continue;
            double a = rows_[b].coefficientFor(entering);
            if (a > -kEpsilon) continue;
            double ratio = -rows_[b].constant / a;
            if (ratio < best) {
                best = ratio;
                leaving = b;
            }
        }
        if (leaving == kNoSymbol) {
            logProblem("layout solver: objective unbounded; optimisation stopped");
            return false;
        }
        pivot(entering, leaving);
    }
    logProblem("layout solver: optimisation stopped after " + std::to_string(limit) + " pivots");
    return false;
}

bool Tableau::dualOptimize() {
    failed_ = kNoSymbol;
    const std::size_t limit = pivotLimit(kinds_.size());
    for (std::size_t n = 0; n < limit; ++n) {
        // The smallest infeasible basic symbol leaves; stale entries drop out.
        Symbol leaving = kNoSymbol;
        std::size_t kept = 0;
        for (Symbol s : infeasible_) {
            if (!basic_[s] || rows_[s].constant > -kEpsilon) continue;
            infeasible_[kept++] = s;
            if (s < leaving) leaving = s;
        }
        infeasible_.resize(kept);
        if (leaving == kNoSymbol) return true;

        // Entering: smallest ratio objective weight / coefficient over the cells that can
        // raise the row, so that the objective stays optimal.
        const Row& r = rows_[leaving];
        Symbol entering = kNoSymbol;
        const double* bestWeights = nullptr;
        double bestCoefficient = 1;
        for (const Cell& c : r.cells()) {
            if (c.coefficient < kEpsilon || kinds_[c.symbol] == Kind::Dummy) continue;
            const double* w = objective.weightsFor(c.symbol);
            if (entering == kNoSymbol || objective.compareRatios(w, c.coefficient, bestWeights, bestCoefficient) < 0) {
                entering = c.symbol;
                bestWeights = w;
                bestCoefficient = c.coefficient;
            }
        }
        if (entering == kNoSymbol) {
            failed_ = leaving;
            return false;
        }
        pivot(entering, leaving);
    }
    logProblem("layout solver: re-optimisation stopped after " + std::to_string(limit) + " pivots");
    return true;
}

void Tableau::shift(Symbol marker, double delta, std::vector<Symbol>* brokenDummies) {
    auto check = [&](Symbol b) {
        Row& r = rows_[b];
        if (nearZero(r.constant)) r.constant = 0;
        if (kinds_[b] == Kind::Dummy) {
            if (r.constant != 0 && brokenDummies != nullptr) brokenDummies->push_back(b);
        } else {
            noteChanged(b);
        }
    };
    if (basic_[marker]) {
        rows_[marker].constant -= delta;
        check(marker);
        return;
    }
    for (Symbol b = 0; b < basic_.size(); ++b) {
        if (!basic_[b]) continue;
        double a = rows_[b].coefficientFor(marker);
        if (a == 0) continue;
        rows_[b].constant += a * delta;
        check(b);
    }
}

Symbol Tableau::markerLeavingRow(Symbol marker) const {
    // A dummy row holding the marker first: pivoting there rewrites the marker in dummies
    // only, so no other row's constant moves and dummy rows stay all-dummy.
    Symbol negative = kNoSymbol, positive = kNoSymbol, external = kNoSymbol;
    double bestNegative = std::numeric_limits<double>::infinity();
    double bestPositive = bestNegative;
    for (Symbol b = 0; b < basic_.size(); ++b) {
        if (!basic_[b]) continue;
        const Row& r = rows_[b];
        double a = r.coefficientFor(marker);
        if (a == 0) continue;
        switch (kinds_[b]) {
            case Kind::Dummy:
                return b;
            case Kind::External:
                if (external == kNoSymbol) external = b;
                break;
            default:
                if (a < 0) {
                    double ratio = -r.constant / a;
                    if (ratio < bestNegative) {
                        bestNegative = ratio;
                        negative = b;
                    }
                } else {
                    double ratio = r.constant / a;
                    if (ratio < bestPositive) {
                        bestPositive = ratio;
                        positive = b;
                    }
                }
        }
    }
    if (negative != kNoSymbol) return negative;
    if (positive != kNoSymbol) return positive;
    return external;
}

void Tableau::beginJournal() {
    journal_.clear();
    journaling_ = true;
}

void Tableau::commitJournal() {
    journal_.clear();
    journaling_ = false;
}

void Tableau::rollbackJournal() {
    journaling_ = false;
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) pivot(it->second, it->first);
    journal_.clear();
    infeasible_.clear();
}

}  // namespace platform::solver::detail
