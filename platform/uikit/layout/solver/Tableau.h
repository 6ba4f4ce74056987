#pragma once
// The simplex tableau under the solver: rows by basic symbol, columns telling which rows hold
// a symbol (so a substitution touches only those rows), the objective, primal and dual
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
// many degenerate pivots of a layout and makes results depend on nothing but the calls
// made (never on addresses or on the order inside a column).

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
    Tableau() : occurrences_(slots_) {}
    Tableau(const Tableau&) = delete;
    Tableau& operator=(const Tableau&) = delete;

    Objective objective;

    Symbol newSymbol(Kind kind);
    void releaseSymbol(Symbol s);  // drops its row and any occurrence left
    Kind kind(Symbol s) const { return kinds_[s]; }
    std::size_t symbolCapacity() const { return kinds_.size(); }

    bool isBasic(Symbol s) const { return s < slotOf_.size() && slotOf_[s] != kNoSlot; }
    std::size_t rowsHolding(Symbol s) const { return occurrences_.columns[s].size(); }
    const Row& row(Symbol basic) const { return slots_[slotOf_[basic]]; }
    double valueOf(Symbol s) const { return isBasic(s) ? row(s).constant : 0.0; }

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
    Symbol markerLeavingRow(Symbol marker);

    // A second objective updated by every pivot while set (the artificial phase).
    void setArtificial(Objective* objective) { artificial_ = objective; }

    // Pivots between begin and rollback are undone in reverse order.
    void beginJournal();
    void commitJournal();
    void rollbackJournal();

private:
    // Rows live in slots; a pivot hands the leaving row's slot to the entering symbol, so
    // the column entries of the row's other cells stay valid.
    using Slot = std::uint32_t;
    static constexpr Slot kNoSlot = UINT32_MAX;

    Row& mutableRow(Symbol basic) { return slots_[slotOf_[basic]]; }
    void noteChanged(Symbol basic);
    // Calls f(basic, slot) for each row holding s, in no particular order
    // (callers that pick one row break ties by symbol). f may take s out of the row it is
    // given, but must not add s anywhere.
    template <class F>
    void forEachRowWith(Symbol s, F&& f);
    // Edits of tableau rows go through this so that the columns follow.
    Occurrences* editing(Slot slot) {
        occurrences_.current = slot;
        return &occurrences_;
    }

    std::vector<Row> slots_;
    std::vector<Symbol> basicOf_;  // by slot; kNoSymbol when free
    std::vector<Slot> freeSlots_;
    std::vector<Slot> slotOf_;     // by symbol; kNoSlot unless basic
    std::vector<Kind> kinds_;      // by symbol
    Occurrences occurrences_;      // by symbol: the slots of the rows holding it
    std::vector<Symbol> free_;         // released symbols, reused last-in first-out
    std::vector<Symbol> infeasible_;
    Objective* artificial_ = nullptr;
    bool journaling_ = false;
    std::vector<std::pair<Symbol, Symbol>> journal_;  // (entering, leaving)
    Symbol failed_ = kNoSymbol;
};

}  // namespace platform::solver::detail
