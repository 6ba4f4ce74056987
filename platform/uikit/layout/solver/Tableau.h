#pragma once
// The simplex tableau under the solver: rows by basic symbol, the objective, primal and dual
// simplex, and a journal of pivots so that a refused change can be undone exactly.
//
// Invariants kept by the solver above:
// - a basic symbol appears in no row but its own;
// - every restricted (non-external) basic row has a constant >= 0 once a change is done;
// - restricted rows and the objective hold no external symbols (externals are made basic
//   as soon as a constraint mentions them), so only restricted symbols ever enter;
// - a row whose basic symbol is a dummy holds only dummies and a zero constant (dummies
//   stand for required equalities and must stay at zero).
// Ties are broken by the smallest symbol (Bland's rule), which both prevents cycling on the
// many degenerate pivots of a layout and keeps results independent of history.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/uikit/layout/solver/Row.h"

namespace platform::solver::detail {

enum class Kind : std::uint8_t {
    External,  // a user variable: unrestricted
    Slack,     // >= 0: turns an inequality into an equation
    Error,     // >= 0: how far an optional constraint is from being met
    Dummy,     // == 0: marks a required equality so that it can be found and removed
};

class Tableau {
public:
    Objective objective;

    Symbol newSymbol(Kind kind);
    void releaseSymbol(Symbol s);  // must be absent from every row
    Kind kind(Symbol s) const { return kinds_[s]; }
    std::size_t symbolCapacity() const { return kinds_.size(); }

    bool isBasic(Symbol s) const { return s < basic_.size() && basic_[s] != 0; }
    const Row& row(Symbol basic) const { return rows_[basic]; }
    double valueOf(Symbol s) const { return isBasic(s) ? rows_[s].constant : 0.0; }

    void addRow(Symbol basic, Row row);
    Row takeRow(Symbol basic);

    // Replaces s by `row` everywhere (rows, objective, the artificial objective if any).
    void substitute(Symbol s, const Row& row);
    // `leaving` leaves the basis, `entering` takes its row.
    void pivot(Symbol entering, Symbol leaving);
    // Removes every remaining occurrence of a non-basic symbol (its value is taken as 0).
    void purge(Symbol s);

    // Primal simplex: minimises `objective` (the main one or the artificial one).
    // False only if no bound was found (cannot happen for a well-formed tableau).
    bool optimize(Objective& objective);
    // Dual simplex over the rows made infeasible by shift(); false when a row cannot be
    // made feasible: then failedRow() is that row's basic symbol.
    bool dualOptimize();
    Symbol failedRow() const { return failed_; }

    // The tableau of the same system after `marker` is replaced by `marker + delta`
    // (a constraint's constant changed). Rows left infeasible are queued for dualOptimize();
    // dummy rows left non-zero are reported in `brokenDummies`.
    void shift(Symbol marker, double delta, std::vector<Symbol>* brokenDummies);
    void clearInfeasible() { infeasible_.clear(); }

    // The row to pivot a parametric marker into before dropping it, keeping every restricted
    // row feasible; kNoSymbol if the marker appears nowhere.
    Symbol markerLeavingRow(Symbol marker) const;

    // A second objective updated by every pivot while set (the artificial phase).
    void setArtificial(Objective* objective) { artificial_ = objective; }

    // Pivots between begin and rollback are undone in reverse order.
    void beginJournal();
    void commitJournal();
    void rollbackJournal();

    // Basic symbols in ascending order.
    template <class F>
    void forEachBasic(F&& f) const {
        for (Symbol s = 0; s < basic_.size(); ++s)
            if (basic_[s]) f(s);
    }

private:
    void noteChanged(Symbol basic);

    std::vector<Row> rows_;            // by symbol; meaningful where basic_
    std::vector<std::uint8_t> basic_;  // by symbol
    std::vector<Kind> kinds_;          // by symbol
    std::vector<Symbol> free_;         // released symbols, reused last-in first-out
    std::vector<Symbol> infeasible_;
    Objective* artificial_ = nullptr;
    bool journaling_ = false;
    std::vector<std::pair<Symbol, Symbol>> journal_;  // (entering, leaving)
    Symbol failed_ = kNoSymbol;
};

}  // namespace platform::solver::detail
