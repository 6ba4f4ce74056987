/*
 * Turns constraints into simplex tableau rows and keeps that tableau optimal as constraints are
 * added, removed or given a new constant. Each added constraint becomes an equation with one or
 * two helper symbols, and a record remembers those symbols so that later calls can shift or take
 * out its share of the tableau. Adding and removing finish with the primal simplex, while a
 * changed constant uses the dual simplex. Edit variables are ordinary optional equalities driven
 * through the same paths. Solved values stay in the tableau until updateVariables() copies them
 * out.
 */
#include "platform/uikit/layout/solver/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/uikit/layout/solver/Tableau.h"

namespace platform::solver {

using detail::Kind;
using detail::kNoSymbol;
using detail::nearZero;
using detail::Row;
using detail::Symbol;

// The results are string literals, so callers neither free them nor worry about their lifetime. A
// value outside the enumerators falls through to "?".
const char* toString(Status status) {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::Unsatisfiable: return "unsatisfiable required constraints";
        case Status::DuplicateConstraint: return "constraint already added";
        case Status::UnknownConstraint: return "unknown constraint";
        case Status::DuplicateEditVariable: return "variable already edited";
        case Status::UnknownEditVariable: return "variable not edited";
        case Status::RequiredEditVariable: return "edit variables cannot be required";
        case Status::InvalidValue: return "not a finite number";
    }
    return "?";
}

struct Solver::Impl {
    detail::Tableau tableau;

    // Variables get an external symbol while some constraint mentions them. The maps are
    // keyed by identity and only ever looked up, never walked, so pointer values cannot
    // leak into results.
    struct VariableSlot {
        // Empty in a free slot, which is how updateVariables() knows to skip it.
        std::optional<Variable> variable;
        Symbol symbol = kNoSymbol;
        // Counts mentions, not constraints: an expression naming the variable in two terms adds
        // two.
        int uses = 0;
    };
    std::vector<VariableSlot> variables;
    std::vector<int> freeVariables;
    std::unordered_map<const void*, int> variableIndex;

    struct Record {
        std::optional<Constraint> constraint;
        std::uint64_t order = 0;    // adding order, for conflicts
        Symbol marker = kNoSymbol;  // slack, dummy or first error: shifted by constant changes
        Symbol other = kNoSymbol;   // the error of an optional constraint
        // This is -1 for `expr == 0` and `expr >= 0`, and +1 for `expr <= 0`, whose row holds the
        // negated expression.
        double shift = 0;           // marker shift per unit of expression constant
        int level = -1;             // objective level; -1 when required
        // Slot indices, one per term with repeats kept, so that dropping the record releases
        // exactly the uses it acquired.
        std::vector<int> variables;
    };
    std::vector<Record> records;
    std::vector<int> freeRecords;
    std::unordered_map<const void*, int> recordIndex;
    // Lets collectConflict() get from a symbol in a row back to a constraint. External and
    // artificial symbols stay at -1 and so are never reported.
    std::vector<int> owner;  // by symbol: the record whose marker or error it is, or -1
    std::uint64_t nextOrder = 0;

    // Objective levels: one per distinct optional priority in use.
    struct Level {
        double priority = 0;
        int uses = 0;
    };
    // The index here is also the level's slot in the objective, so both must grow together and
    // entries are reused, never erased.
    std::vector<Level> levels;

    struct Edit {
        Variable variable;
        Constraint constraint;
    };
    std::unordered_map<const void*, Edit> edits;

    // Emptied at the start of each operation that returns a Status, so it describes only the
    // latest one.
    std::vector<Constraint> conflict;

    // Copies of a handle share one key, which is why a constraint copied out of `edits` still
    // finds its record.
    static const void* key(const Variable& v) { return v.data_.get(); }
    static const void* key(const Constraint& c) { return c.data_.get(); }

    // Symbols are reused, so the owner entry is reset here and the caller claims it afterwards if
    // the symbol belongs to a record.
    Symbol newSymbol(Kind kind) {
        Symbol s = tableau.newSymbol(kind);
        if (owner.size() <= s) owner.resize(s + 1, -1);
        owner[s] = -1;
        return s;
    }

    void releaseSymbol(Symbol s) {
        if (s == kNoSymbol) return;
        owner[s] = -1;
        tableau.releaseSymbol(s);
    }

    // ---- variables

    int acquireVariable(const Variable& v) {
        auto found = variableIndex.find(key(v));
        int index;
        if (found != variableIndex.end()) {
            index = found->second;
        } else {
            // The size is read before the pool grows, so with three slots and none free this
            // returns 3, the index of the slot just made. Callers keep indices, not references,
            // because growing may move the slots.
            index = detail::reuseOrGrow(freeVariables, variables.size(), [&] { variables.emplace_back(); });
            variables[index].variable = v;
            variables[index].symbol = newSymbol(Kind::External);
            variableIndex.emplace(key(v), index);
        }
        ++variables[index].uses;
        return index;
    }

    void releaseVariable(int index) {
        VariableSlot& slot = variables[index];
        if (--slot.uses > 0) return;
        // Nothing constrains it any more: drop it from the tableau.
        releaseSymbol(slot.symbol);
        // The key comes from the handle stored in the slot, so the map entry has to go before the
        // slot is cleared.
        variableIndex.erase(key(*slot.variable));
        slot = VariableSlot{};
        freeVariables.push_back(index);
    }

    // Reads the tableau for a constrained variable, so the result is current even if
    // updateVariables() has not run since the last change. An unconstrained variable just gives
    // its stored value.
    double solvedValue(const Variable& v) const {
        auto found = variableIndex.find(key(v));
        return found == variableIndex.end() ? v.value() : tableau.valueOf(variables[found->second].symbol);
    }

    // ---- levels

    void orderLevels() {
        std::vector<int> order(levels.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if ((levels[a].uses > 0) != (levels[b].uses > 0)) return levels[a].uses > 0;
            return levels[a].priority > levels[b].priority;
        });
        tableau.objective.setOrder(std::move(order));
    }

    // Priorities are matched by exact equality, so 750 and 750.5 get separate levels. Without a
    // match the lowest unused slot is taken before a new one is made.
    int acquireLevel(double priority) {
        int spare = -1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i].uses > 0 && levels[i].priority == priority) {
                ++levels[i].uses;
                return static_cast<int>(i);
            }
            if (levels[i].uses == 0 && spare < 0) spare = static_cast<int>(i);
        }
        if (spare < 0) {
            spare = static_cast<int>(levels.size());
            levels.emplace_back();
            tableau.objective.addLevel();
        }
        levels[spare] = Level{priority, 1};
        orderLevels();
        return spare;
    }

    void releaseLevel(int level) {
        // Required constraints pass -1 and have no level to release.
        if (level < 0 || --levels[level].uses > 0) return;
        // Whatever rounding left on the level goes with it.
        tableau.objective.clearLevel(level);
        orderLevels();
    }

    // ---- records

    int newRecord(const Constraint& c) {
        // Slots are reused, so an index says nothing about age; `order` does, and it keeps rising
        // even when an add is refused.
        const int index = detail::reuseOrGrow(freeRecords, records.size(), [&] { records.emplace_back(); });
        records[index] = Record{};
        records[index].constraint = c;
        records[index].order = nextOrder++;
        recordIndex.emplace(key(c), index);
        return index;
    }

    // Forgets a record whose symbols are already out of the tableau's rows.
    void dropRecord(int index) {
        Record& rec = records[index];
        releaseSymbol(rec.marker);
        releaseSymbol(rec.other);
        for (int v : rec.variables) releaseVariable(v);
        releaseLevel(rec.level);
        recordIndex.erase(key(*rec.constraint));
        rec = Record{};
        freeRecords.push_back(index);
    }

    int findRecord(const Constraint& c) const {
        auto found = recordIndex.find(key(c));
        return found == recordIndex.end() ? -1 : found->second;
    }

    // ---- conflicts

    // The required constraints behind a row that proves the conflict: each marker in it
    // stands for its constraint's equation, and the row is a combination of those.
    void collectConflict(const Row& row, Symbol basic, int extra) {
        std::vector<int> found;
        auto note = [&](Symbol s) {
            if (s == kNoSymbol || s >= owner.size()) return;
            int r = owner[s];
            if (r >= 0 && records[r].level < 0) found.push_back(r);
        };
        note(basic);
        for (const detail::Cell& c : row.cells()) note(c.symbol);
        if (extra >= 0) found.push_back(extra);
        std::sort(found.begin(), found.end(), [&](int a, int b) { return records[a].order < records[b].order; });
        // Sorting by adding order puts repeats side by side, since no two live records share an
        // order. A record found both through its marker and as `extra` is thus listed once.
        found.erase(std::unique(found.begin(), found.end()), found.end());
        conflict.clear();
        for (int r : found) conflict.push_back(*records[r].constraint);
    }

    // ---- operations

    static bool finite(const Expression& e) {
        if (!std::isfinite(e.constant())) return false;
        for (const Term& t : e.terms())
            if (!std::isfinite(t.coefficient)) return false;
        return true;
    }

    // The duplicate and finiteness checks come before any slot or symbol is taken, so those
    // refusals have nothing to undo. Only a required constraint can be refused later: an optional
    // one has two fresh symbols with opposite signs, so one of them can always become basic.
    Status add(const Constraint& c) {
        conflict.clear();
        if (findRecord(c) >= 0) return Status::DuplicateConstraint;
        const Expression& e = c.expression();
        if (!finite(e)) return Status::InvalidValue;

        const int index = newRecord(c);
        const bool required = c.isRequired();
        const bool equality = c.relation() == Relation::Equal;
        // `expr <= 0` is kept as `-expr >= 0`.
        const double sign = c.relation() == Relation::LessOrEqual ? -1.0 : 1.0;

        Row row;
        row.constant = sign * e.constant();
        for (const Term& t : e.terms()) {
            int v = acquireVariable(t.variable);
            records[index].variables.push_back(v);
            Symbol s = variables[v].symbol;
            // Rows are written in non-basic symbols only, so a basic variable is replaced by its
            // own row, scaled by the term's coefficient.
            if (tableau.isBasic(s))
                row.add(tableau.row(s), sign * t.coefficient);
            else
                row.add(s, sign * t.coefficient);
        }

        // Rounding may leave a trace such as 0.1 + 0.2 - 0.3, about 5.6e-17. The sign and zero
        // tests below are exact, so it must be gone before them.
        if (nearZero(row.constant)) row.constant = 0;

        // The constraint's equation: expr - marker (+ error) = 0.
        Record& rec = records[index];
        if (!required) rec.level = acquireLevel(c.priority());
        if (required) {
            rec.marker = newSymbol(equality ? Kind::Dummy : Kind::Slack);
            row.add(rec.marker, -1.0);
        } else if (!equality) {
            // The slack takes up any surplus at no cost and the error takes up the shortfall, so
            // only the error enters the objective.
            rec.marker = newSymbol(Kind::Slack);
            rec.other = newSymbol(Kind::Error);
            row.add(rec.marker, -1.0);
            row.add(rec.other, 1.0);
            tableau.objective.add(rec.other, rec.level, 1.0);
        } else {
            // The two errors measure the miss on either side of the target, so both are weighted.
            rec.marker = newSymbol(Kind::Error);
            rec.other = newSymbol(Kind::Error);
            row.add(rec.marker, -1.0);
            row.add(rec.other, 1.0);
            tableau.objective.add(rec.marker, rec.level, 1.0);
            tableau.objective.add(rec.other, rec.level, 1.0);
        }
        owner[rec.marker] = index;
        if (rec.other != kNoSymbol) owner[rec.other] = index;
        rec.shift = -sign;

        // The row equals zero, so flipping every sign keeps its meaning. The non-negative constant
        // is what chooseSubject() and phase one rely on for a feasible start.
        if (row.constant < 0) row.scale(-1.0);
        Symbol subject = chooseSubject(row, rec);
        if (subject == kNoSymbol && onlyDummies(row)) {
            // Dummies are held at zero, so the row now says `0 = constant`. With `x == 10` in
            // place, x reads 10 + d1; adding `x == 12` gives -2 + d1 - d2, flipped to 2 - d1 + d2.
            // The 2 cannot vanish, and d1 and d2 name both constraints.
            if (row.constant != 0) {
                // A required equality contradicting other required equalities outright.
                collectConflict(row, kNoSymbol, index);
                dropRecord(index);
                return Status::Unsatisfiable;
            }
            // Redundant: kept as a dummy row so that removing either copy stays exact.
            subject = rec.marker;
        }
        if (subject != kNoSymbol) {
            row.solveFor(subject);
            // The subject is replaced in the rest of the tableau before its own row goes in, so
            // that a basic symbol never appears inside another row.
            tableau.substitute(subject, row);
            tableau.addRow(subject, std::move(row));
        } else if (!addWithArtificialVariable(std::move(row), index)) {
            dropRecord(index);
            return Status::Unsatisfiable;
        }
        tableau.optimize(tableau.objective);
        return Status::Ok;
    }

    // An external symbol if any (it takes any value); else a fresh slack or error that
    // comes out non-negative as the basic symbol.
    Symbol chooseSubject(const Row& row, const Record& rec) const {
        // Among externals, the one in the fewest rows: least to substitute.
        Symbol external = kNoSymbol;
        for (const detail::Cell& c : row.cells()) {
            if (tableau.kind(c.symbol) != Kind::External) continue;
            // The strict comparison keeps the first of equals, and cells are sorted by symbol, so
            // ties go to the lowest symbol.
            if (external == kNoSymbol || tableau.rowsHolding(c.symbol) < tableau.rowsHolding(external))
                external = c.symbol;
        }
        if (external != kNoSymbol) return external;
        for (Symbol s : {rec.marker, rec.other}) {
            if (s == kNoSymbol || tableau.kind(s) == Kind::Dummy) continue;
            // The constant is non-negative here, so a negative coefficient gives a non-negative
            // value: 5 - s = 0 yields s = 5, while 5 + s = 0 would yield -5.
            if (row.coefficientFor(s) < 0) return s;
        }
        return kNoSymbol;
    }

    bool onlyDummies(const Row& row) const {
        for (const detail::Cell& c : row.cells())
            if (tableau.kind(c.symbol) != Kind::Dummy) return false;
        return true;
    }

    // Phase one: an artificial variable equal to the row is minimised; the constraint can
    // hold exactly when it reaches zero. On failure the pivots are undone.
    bool addWithArtificialVariable(Row row, int index) {
        const Symbol art = newSymbol(Kind::Slack);
        detail::Objective goal(1);
        // Only the cells are copied, which is enough because a fixed constant does not change
        // where the minimum lies.
        goal.add(row, 0, 1.0);
        tableau.addRow(art, std::move(row));
        tableau.setArtificial(&goal);
        // The journal starts after the artificial row is in, so a rollback leaves that row in
        // place and releasing the symbol is what takes it out.
        tableau.beginJournal();
        tableau.optimize(goal);
        // `goal` is a local, so the tableau must let go of it before this function returns.
        tableau.setArtificial(nullptr);

        if (tableau.isBasic(art) && tableau.row(art).constant != 0) {
            // The row at the optimum is the proof of the conflict, so it is read before the
            // rollback changes it.
            collectConflict(tableau.row(art), kNoSymbol, index);
            tableau.rollbackJournal();
            releaseSymbol(art);
            return false;
        }
        tableau.commitJournal();
        // A non-basic artificial is already zero and only needs releasing. One that is still basic
        // at zero must first give up its row.
        if (tableau.isBasic(art)) {
            Row r = tableau.takeRow(art);
            if (!r.empty()) {
                // The row is at zero: any symbol in it may take its place (a slack or error
                // first; a row of dummies keeps a dummy basic, which stays all-dummy).
                Symbol entering = r.cells().front().symbol;
                for (const detail::Cell& c : r.cells()) {
                    if (tableau.kind(c.symbol) != Kind::Dummy) {
                        entering = c.symbol;
                        break;
                    }
                }
                // The constant is zero, so this swap changes no other row's constant and the
                // tableau stays feasible whatever the coefficient's sign. The artificial becomes a
                // cell of the new row until it is released below.
                r.solveFor(art, entering);
                tableau.substitute(entering, r);
                tableau.addRow(entering, std::move(r));
            }
        }
        releaseSymbol(art);
        return true;
    }

    // Cancels the weight of 1 that add() gave the error. The objective holds non-basic symbols, so
    // a basic error is present there as its row's cells, and those are what must be subtracted.
    void removeErrorFromObjective(Symbol error, int level) {
        if (tableau.isBasic(error))
            tableau.objective.add(tableau.row(error), level, -1.0);
        else
            tableau.objective.add(error, level, -1.0);
    }

    Status remove(const Constraint& c) {
        conflict.clear();
        const int index = findRecord(c);
        if (index < 0) return Status::UnknownConstraint;
        const Record& rec = records[index];
        if (rec.level >= 0) {
            // Only an optional equality has an error as its marker; for an optional inequality the
            // marker is a slack without weight.
            if (tableau.kind(rec.marker) == Kind::Error) removeErrorFromObjective(rec.marker, rec.level);
            removeErrorFromObjective(rec.other, rec.level);
        }
        // Take the marker's row out; the error paired with it goes along (both only ever
        // appear together through the constraint's own equation).
        if (!tableau.isBasic(rec.marker)) {
            Symbol leaving = tableau.markerLeavingRow(rec.marker);
            if (leaving != kNoSymbol) tableau.pivot(rec.marker, leaving);
        }
        dropRecord(index);
        // The objective has lost terms and a pivot may have moved the solution, so the optimum has
        // to be found again.
        tableau.optimize(tableau.objective);
        return Status::Ok;
    }

    Status setConstant(const Constraint& c, double constant) {
        conflict.clear();
        const int index = findRecord(c);
        if (index < 0) return Status::UnknownConstraint;
        if (!std::isfinite(constant)) return Status::InvalidValue;
        // Measured from the constant stored in the expression, which is why that is updated only
        // once the change has succeeded.
        const double delta = constant - c.expression().constant();
        if (delta == 0) return Status::Ok;
        const Record& rec = records[index];
        // Moving `left == 15` to 20 changes the constant from -15 to -20, so delta is -5 and the
        // shift is +5: a row left = 15 + marker becomes left = 20 + marker.
        const double shift = rec.shift * delta;

        tableau.clearInfeasible();
        std::vector<Symbol> broken;
        tableau.shift(rec.marker, shift, &broken);
        if (!broken.empty()) {
            // Picking the smallest symbol makes the reported conflict independent of the order in
            // which rows were shifted.
            const Symbol row = *std::min_element(broken.begin(), broken.end());
            collectConflict(tableau.row(row), row, index);
            tableau.shift(rec.marker, -shift, nullptr);
            tableau.clearInfeasible();
            return Status::Unsatisfiable;
        }
        tableau.beginJournal();
        // A shift changes constants but no objective weights, so the tableau is still optimal and
        // only negative constants need repair, which is the dual simplex's starting point.
        if (!tableau.dualOptimize()) {
            Symbol failed = tableau.failedRow();
            collectConflict(tableau.row(failed), failed, index);
            tableau.rollbackJournal();
            // The journal began after the shift and covers the pivots alone, so the shift is taken
            // back separately, once the rollback has restored the rows it was applied to.
            tableau.shift(rec.marker, -shift, nullptr);
            tableau.clearInfeasible();
            return Status::Unsatisfiable;
        }
        tableau.commitJournal();
        c.data_->expression.setConstant(constant);
        return Status::Ok;
    }
};

// These are defined here because destroying the unique_ptr needs the complete Impl. A moved-from
// solver holds no Impl and may only be destroyed or assigned to.
Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;

Status Solver::addConstraint(const Constraint& constraint) { return impl_->add(constraint); }

Status Solver::removeConstraint(const Constraint& constraint) { return impl_->remove(constraint); }

bool Solver::hasConstraint(const Constraint& constraint) const { return impl_->findRecord(constraint) >= 0; }

// Constraints made for edit variables are counted too.
std::size_t Solver::constraintCount() const { return impl_->recordIndex.size(); }

Status Solver::setConstant(const Constraint& constraint, double constant) {
    return impl_->setConstant(constraint, constant);
}

Status Solver::addEditVariable(const Variable& variable, double priority) {
    impl_->conflict.clear();
    if (impl_->edits.count(Impl::key(variable)) != 0) return Status::DuplicateEditVariable;
    if (std::isnan(priority)) return Status::InvalidValue;
    if (priority >= kPriorityRequired) return Status::RequiredEditVariable;
    // Starting at the solved value means the new constraint is met at once, with no violation
    // until a value is suggested.
    Constraint c(variable, Relation::Equal, impl_->solvedValue(variable), priority);
    Status status = impl_->add(c);
    if (status != Status::Ok) return status;
    impl_->edits.emplace(Impl::key(variable), Impl::Edit{variable, c});
    return Status::Ok;
}

Status Solver::removeEditVariable(const Variable& variable) {
    impl_->conflict.clear();
    auto found = impl_->edits.find(Impl::key(variable));
    if (found == impl_->edits.end()) return Status::UnknownEditVariable;
    // Copied out first, because erasing the entry destroys the constraint it holds.
    Constraint c = found->second.constraint;
    impl_->edits.erase(found);
    return impl_->remove(c);
}

bool Solver::hasEditVariable(const Variable& variable) const {
    return impl_->edits.count(Impl::key(variable)) != 0;
}

Status Solver::suggestValue(const Variable& variable, double value) {
    impl_->conflict.clear();
    auto found = impl_->edits.find(Impl::key(variable));
    if (found == impl_->edits.end()) return Status::UnknownEditVariable;
    // The edit's expression is `variable - value`.
    return impl_->setConstant(found->second.constraint, -value);
}

void Solver::updateVariables() {
    for (Impl::VariableSlot& slot : impl_->variables) {
        if (!slot.variable) continue;
        double v = impl_->tableau.valueOf(slot.symbol);
        // Negative zero compares equal to 0, so this turns it into plain 0.0 before callers see
        // it.
        slot.variable->setValue(v == 0 ? 0.0 : v);
    }
}

// Refers to live storage: the contents change with the next operation, so copy the list to keep
// it.
const std::vector<Constraint>& Solver::conflict() const { return impl_->conflict; }

}  // namespace platform::solver
