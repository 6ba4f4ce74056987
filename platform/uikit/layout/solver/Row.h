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

struct Cell {
    Symbol symbol;
    double coefficient;
};

// A linear form `constant + sum(coefficient * symbol)`. As a tableau row it reads
// `basic = constant + cells`; a row under construction reads `0 = constant + cells`.
class Row {
public:
    double constant = 0;

    const std::vector<Cell>& cells() const { return cells_; }
    bool empty() const { return cells_.empty(); }
    // A cheap pre-test: false means the symbol is certainly absent.
    bool mayContain(Symbol s) const { return (mask_ & bit(s)) != 0; }
    double coefficientFor(Symbol s) const;

    void add(Symbol s, double coefficient);
    void add(const Row& other, double factor);  // this += factor * other
    double remove(Symbol s);                    // returns the coefficient it had (0 if none)
    void scale(double factor);

    // `0 = constant + cells` becomes `s = ...` (s must be present).
    void solveFor(Symbol s);
    // `basic = constant + cells` becomes `s = ...` (s must be present).
    void solveFor(Symbol basic, Symbol s);
    // Replaces s by `row`; false when s was absent.
    bool substitute(Symbol s, const Row& row);

private:
    static std::uint64_t bit(Symbol s) { return std::uint64_t{1} << (s & 63U); }
    void snapConstant() {
        if (nearZero(constant)) constant = 0;
    }

    std::vector<Cell> cells_;
    std::uint64_t mask_ = 0;  // one bit per symbol modulo 64; may keep bits of removed symbols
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
