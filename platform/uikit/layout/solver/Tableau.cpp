/*
 * Does the simplex arithmetic on rows that express one basic symbol through non-basic ones.
 * pivot() solves a row for a new basic symbol and lets substitute() carry the result into the
 * other rows and the objectives. substitute(), purge() and shift() queue rows whose constant
 * turned negative in infeasible_, and dualOptimize() works that queue off; optimize() instead
 * starts from feasible rows and lowers an objective. In-place cell edits name their slot through
 * editing(), so that the columns walked by forEachRowWith() keep matching the cells.
 */
#include "platform/uikit/layout/solver/Tableau.h"

#include <limits>
#include <string>

#include "platform/foundation/base/Diagnostics.h"

namespace platform::solver::detail {

namespace {

// Bland's rule terminates; the cap only guards against rounding gone wild.
std::size_t pivotLimit(std::size_t symbols) { return 1000 + 50 * symbols; }

// Whether candidate row b with `ratio` beats the best so far (ties: smallest symbol).
bool better(double ratio, Symbol b, double best, Symbol bestRow) {
    return ratio < best || (ratio == best && b < bestRow);
}

}  // namespace

template <class F>
void Tableau::forEachRowWith(Symbol s, F&& f) {
    // Back to front: when f takes s out of a row, that row's entry is the last one left
    // (every later row has lost s already), so nothing unvisited moves.
    std::vector<Slot>& column = occurrences_.columns[s];
    for (std::size_t i = column.size(); i-- > 0;) {
        const Slot slot = column[i];
        f(basicOf_[slot], slot);
    }
}

Symbol Tableau::newSymbol(Kind kind) {
    // Grows the three per-symbol arrays together, so one index fits them all; a reused symbol
    // finds its slot and column already cleared by releaseSymbol().
    const Symbol s = reuseOrGrow(free_, kinds_.size(), [&] {
        kinds_.emplace_back();
        slotOf_.push_back(kNoSlot);
        occurrences_.columns.emplace_back();
    });
    kinds_[s] = kind;
    return s;
}

void Tableau::releaseSymbol(Symbol s) {
    if (isBasic(s)) takeRow(s);
    purge(s);
    free_.push_back(s);
}

void Tableau::addRow(Symbol basic, Row row) {
    const Slot slot = reuseOrGrow(freeSlots_, slots_.size(), [&] {
        slots_.emplace_back();
        basicOf_.push_back(kNoSymbol);
    });
    slots_[slot] = std::move(row);
    Occurrences* occurrences = editing(slot);
    for (Cell& c : slots_[slot].cells_) occurrences->added(c);
    basicOf_[slot] = basic;
    slotOf_[basic] = slot;
}

Row Tableau::takeRow(Symbol basic) {
    const Slot slot = slotOf_[basic];
    slotOf_[basic] = kNoSlot;
    basicOf_[slot] = kNoSymbol;
    freeSlots_.push_back(slot);
    // Unregister before the move below, which may leave no cells to walk.
    for (const Cell& c : slots_[slot].cells()) occurrences_.removed(c);
    return std::move(slots_[slot]);
}

void Tableau::noteChanged(Symbol basic) {
    // A row may be queued twice; dualOptimize() only looks for the smallest symbol, so duplicates
    // do no harm.
    if (kinds_[basic] != Kind::External && row(basic).constant < 0) infeasible_.push_back(basic);
}

void Tableau::substitute(Symbol s, const Row& replacement) {
    forEachRowWith(s, [&](Symbol b, Slot slot) {
        Row& r = slots_[slot];
        // With b = 4 + 2s and s = 3 - t, remove() yields 2 and adding twice the replacement gives
        // b = 10 - 2t. The replacement must not hold s itself.
        const double a = r.remove(s, editing(slot));
        r.add(replacement, a, editing(slot));
        noteChanged(b);
    });
    objective.substitute(s, replacement);
    if (artificial_ != nullptr) artificial_->substitute(s, replacement);
}

// Solves the leaving row for the entering symbol, whose coefficient there must not be zero. From x
// = 6 - 2e + t, adding x with -1 gives 0 = 6 - 2e + t - x; taking out e yields a = -2, and scaling
// by 1/2 leaves e = 3 + t/2 - x/2.
void Tableau::pivot(Symbol entering, Symbol leaving) {
    // The row stays in its slot: only the entering cell goes and the leaving one comes.
    const Slot slot = slotOf_[leaving];
    slotOf_[leaving] = kNoSlot;
    Row& r = slots_[slot];
    r.add(leaving, -1.0, editing(slot));
    const double a = r.remove(entering, editing(slot));
    r.scale(-1.0 / a);
    basicOf_[slot] = entering;
    slotOf_[entering] = slot;
    // r is read in place while other rows change: it no longer holds the entering symbol, so
    // substitute() does not visit it.
    substitute(entering, r);
    if (journaling_) journal_.emplace_back(entering, leaving);
}

void Tableau::purge(Symbol s) {
    forEachRowWith(s, [&](Symbol b, Slot slot) {
        slots_[slot].remove(s, editing(slot));
        noteChanged(b);
    });
    objective.remove(s);
}

// Each round brings in the first non-dummy symbol with a negative weight, whose growth lowers the
// goal. The goal must be `objective` or the one given to setArtificial(), since pivot() updates no
// other. Reaching the pivot limit also returns false.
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
        forEachRowWith(entering, [&](Symbol b, Slot slot) {
            if (kinds_[b] == Kind::External) return;
            const double a = slots_[slot].coefficientFor(entering);
            // Only a row that shrinks as the entering symbol grows limits it: constant 6 with
            // coefficient -2 reaches zero at 3. Taking the smallest ratio keeps the other
            // restricted rows from going negative.
            if (a > -kEpsilon) return;
            double ratio = -slots_[slot].constant / a;
            if (better(ratio, b, best, leaving)) {
                best = ratio;
                leaving = b;
            }
        });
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
            if (!isBasic(s) || row(s).constant > -kEpsilon) continue;
            infeasible_[kept++] = s;
            if (s < leaving) leaving = s;
        }
        infeasible_.resize(kept);
        if (leaving == kNoSymbol) return true;

        // Entering: smallest ratio objective weight / coefficient over the cells that can
        // raise the row, so that the objective stays optimal.
        const Row& r = row(leaving);
        Symbol entering = kNoSymbol;
        const double* bestWeights = nullptr;
        double bestCoefficient = 1;
        for (const Cell& c : r.cells()) {
            // Non-basic symbols stand at zero and can only grow, so only a positive coefficient
            // lifts the negative constant. With single weights 6 and 2 over coefficients 3 and
            // 0.5, the ratios 2 and 4 pick the first.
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
        Row& r = mutableRow(b);
        // Rounding residue is snapped to zero, or the exact test below would report a dummy row
        // that still holds.
        if (nearZero(r.constant)) r.constant = 0;
        if (kinds_[b] == Kind::Dummy) {
            if (r.constant != 0 && brokenDummies != nullptr) brokenDummies->push_back(b);
        } else {
            noteChanged(b);
        }
    };
    // A basic marker's own row loses delta; elsewhere a coefficient of 0.5 and a delta of 4 add 2
    // to the constant. Objective weights stay as they were, so the dual simplex can start from
    // them.
    if (isBasic(marker)) {
        mutableRow(marker).constant -= delta;
        check(marker);
        return;
    }
    forEachRowWith(marker, [&](Symbol b, Slot slot) {
        slots_[slot].constant += slots_[slot].coefficientFor(marker) * delta;
        check(b);
    });
}

Symbol Tableau::markerLeavingRow(Symbol marker) {
    // A dummy row holding the marker first: pivoting there rewrites the marker in dummies
    // only, so no other row's constant moves and dummy rows stay all-dummy.
    Symbol dummy = kNoSymbol, negative = kNoSymbol, positive = kNoSymbol, external = kNoSymbol;
    double bestNegative = std::numeric_limits<double>::infinity();
    double bestPositive = bestNegative;
    forEachRowWith(marker, [&](Symbol b, Slot slot) {
        const Row& r = slots_[slot];
        const double a = r.coefficientFor(marker);
        switch (kinds_[b]) {
            case Kind::Dummy:
                dummy = std::min(dummy, b);
                break;
            case Kind::External:
                external = std::min(external, b);
                break;
            default:
                if (a < 0) {
                    double ratio = -r.constant / a;
                    if (better(ratio, b, bestNegative, negative)) {
                        bestNegative = ratio;
                        negative = b;
                    }
                } else {
                    // The marker turns negative here, which is allowed because its row is dropped
                    // next. Constants 6 and 4 with coefficients 2 and 1 give ratios 3 and 4:
                    // leaving by the first makes the second constant 1, while leaving by the
                    // second would push the first to -2.
                    double ratio = r.constant / a;
                    if (better(ratio, b, bestPositive, positive)) {
                        bestPositive = ratio;
                        positive = b;
                    }
                }
        }
    });
    if (dummy != kNoSymbol) return dummy;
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
    // Turned off first, or the pivots below would append to the list being walked.
    journaling_ = false;
    // The swapped arguments undo a pivot: what left enters again. Constants changed by shift() and
    // rows added or taken are not restored here.
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) pivot(it->second, it->first);
    journal_.clear();
    infeasible_.clear();
}

}  // namespace platform::solver::detail
