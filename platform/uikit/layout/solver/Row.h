#pragma once
// Sparse rows of the simplex tableau and the objective with strictly ordered levels.
// Symbols are small integers handed out by the tableau; a row keeps its cells sorted by
// symbol in one flat vector, which is both faster than a node-based map at these sizes and
// gives every walk over a row the same order whatever the history.

#include <cstdint>
#include <vector>

namespace platform::solver::detail {

using Symbol = std::uint32_t;
inline constexpr Symbol kNoSymbol = UINT32_MAX;

// Coefficients and constants closer to zero than this are zero. Layout works in points, so
// anything this small is far below a pixel.
inline constexpr double kEpsilon = 1e-8;
inline bool nearZero(double v) { return v < kEpsilon && v > -kEpsilon; }

// An index into a pool: the last one released if any (so reuse is deterministic), else a new
// one at the end, for which `grow` makes room.
template <class Index, class Grow>
Index reuseOrGrow(std::vector<Index>& released, std::size_t size, Grow&& grow) {
    if (!released.empty()) {
        Index i = released.back();
        released.pop_back();
        return i;
    }
    grow();
    return static_cast<Index>(size);
}

class Row;

struct Cell {
    Symbol symbol;
    std::uint32_t place;  // in a tableau row: this cell's index in its symbol's column
    double coefficient;
};

// The tableau's columns: for each symbol, the row slots holding it, exactly. Each tableau
// cell knows its place in its column, so a cell leaves its column in constant time. The
// tableau points `current` at the slot it edits.
class Occurrences {
public:
    explicit Occurrences(std::vector<Row>& slots) : slots_(slots) {}

    std::vector<std::vector<std::uint32_t>> columns;  // by symbol
    std::uint32_t current = UINT32_MAX;

    void added(Cell& cell) {
        std::vector<std::uint32_t>& column = columns[cell.symbol];
        cell.place = static_cast<std::uint32_t>(column.size());
        column.push_back(current);
    }
    void removed(const Cell& cell);

private:
    std::vector<Row>& slots_;
};

// A linear form `constant + sum(coefficient * symbol)`. As a tableau row it reads
// `basic = constant + cells`; a row under construction reads `0 = constant + cells`.
class Row {
public:
    double constant = 0;

    const std::vector<Cell>& cells() const { return cells_; }
    bool empty() const { return cells_.empty(); }
    double coefficientFor(Symbol s) const;

    // The tableau passes its Occurrences when it edits one of its own rows.
    void add(Symbol s, double coefficient, Occurrences* occurrences = nullptr);
    void add(const Row& other, double factor, Occurrences* occurrences = nullptr);  // this += factor * other
    double remove(Symbol s, Occurrences* occurrences = nullptr);  // the coefficient it had (0 if none)
    void scale(double factor);

    // `0 = constant + cells` becomes `s = ...` (s must be present).
    void solveFor(Symbol s);
    // `basic = constant + cells` becomes `s = ...` (s must be present).
    void solveFor(Symbol basic, Symbol s);

private:
    friend class Occurrences;
    friend class Tableau;
    std::vector<Cell>::iterator find(Symbol s);
    void snapConstant() {
        if (nearZero(constant)) constant = 0;
    }

    std::vector<Cell> cells_;
};

// The objective: a sum over symbols of coefficient vectors, one component per priority
// level. Vectors compare lexicographically in level order (most significant first), which
// makes every level infinitely heavier than the ones below it.
class Objective {
public:
    explicit Objective(int levels = 1);

    int levels() const { return levels_; }
    void addLevel();              // a new level, last in slot order; zero everywhere
    void clearLevel(int level);   // zeroes one component everywhere
    void setOrder(std::vector<int> order);  // level slots, most significant first

    std::size_t size() const { return symbols_.size(); }
    Symbol symbol(std::size_t i) const { return symbols_[i]; }
    const double* weights(std::size_t i) const { return &weights_[i * levels_]; }
    const double* weightsFor(Symbol s) const;  // nullptr when the symbol is absent

    void add(Symbol s, int level, double weight);
    void add(const Row& row, int level, double weight);  // cells only
    void substitute(Symbol s, const Row& row);
    void remove(Symbol s);

    // Lexicographic sign of a weight vector (nullptr = zero).
    int sign(const double* v) const;
    // Lexicographic sign of a / ka - b / kb (ka, kb > 0; nullptr = zero).
    int compareRatios(const double* a, double ka, const double* b, double kb) const;

private:
    std::size_t find(Symbol s) const;  // index of the first symbol >= s
    // this += factors (one per level) * row cells.
    void merge(const Row& row, const double* factors);
    bool allNearZero(const double* v) const;

    int levels_;
    std::vector<int> order_;
    std::vector<Symbol> symbols_;
    std::vector<double> weights_;  // levels_ per symbol
    std::vector<Symbol> scratchSymbols_;
    std::vector<double> scratchWeights_;
};

}  // namespace platform::solver::detail
