/*
 * Sparse row arithmetic for the solver. A Row is a constant plus cells sorted by symbol; an
 * Objective keeps, for each symbol, one weight per level. When given an Occurrences, row edits
 * report the cells that appear and vanish, so that each symbol's column keeps listing the rows
 * that contain it. Solving a row for a symbol gives the definition that Objective::substitute then
 * puts in that symbol's place.
 */
#include "platform/uikit/layout/solver/Row.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace platform::solver::detail {

namespace {

std::vector<Cell>::const_iterator lowerBound(const std::vector<Cell>& cells, Symbol s) {
    return std::lower_bound(cells.begin(), cells.end(), s,
                            [](const Cell& c, Symbol sym) { return c.symbol < sym; });
}

}  // namespace

// Fills the gap with the column's last entry and tells that row's cell its new place. With column
// {4, 7, 9}, removing place 0 leaves {9, 7}, and the cell in row 9 gets place 0. Callers report a
// cell before erasing it, since its symbol and place are read here.
void Occurrences::removed(const Cell& cell) {
    std::vector<std::uint32_t>& column = columns[cell.symbol];
    const std::uint32_t moved = column.back();
    column.pop_back();
    if (cell.place == column.size()) return;
    column[cell.place] = moved;
    slots_[moved].find(cell.symbol)->place = cell.place;
}

std::vector<Cell>::iterator Row::find(Symbol s) {
    return cells_.begin() + (lowerBound(cells_, s) - cells_.cbegin());
}

double Row::coefficientFor(Symbol s) const {
    auto it = lowerBound(cells_, s);
    return it != cells_.end() && it->symbol == s ? it->coefficient : 0;
}

void Row::add(Symbol s, double coefficient, Occurrences* occurrences) {
    auto it = find(s);
    if (it != cells_.end() && it->symbol == s) {
        it->coefficient += coefficient;
        // Terms that cancel lose their cell, so that rows stay sparse and the columns do not list
        // rows without the symbol.
        if (nearZero(it->coefficient)) {
            if (occurrences) occurrences->removed(*it);
            cells_.erase(it);
        }
        return;
    }
    if (nearZero(coefficient)) return;
    it = cells_.insert(it, Cell{s, 0, coefficient});
    if (occurrences) occurrences->added(*it);
}

void Row::add(const Row& other, double factor, Occurrences* occurrences) {
    constant += factor * other.constant;
    snapConstant();
    // A single cell needs one search instead of a full merge.
    if (other.cells_.size() == 1) {
        add(other.cells_[0].symbol, factor * other.cells_[0].coefficient, occurrences);
        return;
    }
    if (other.cells_.empty()) return;
    // Merge both sorted runs into a scratch buffer, then trade buffers so that no
    // allocation happens once the buffers have grown.
    static thread_local std::vector<Cell> merged;
    merged.clear();
    merged.reserve(cells_.size() + other.cells_.size());
    auto a = cells_.cbegin();
    auto b = other.cells_.cbegin();
    const auto aEnd = cells_.cend();
    const auto bEnd = other.cells_.cend();
    // For symbols x < y < z, adding 2 * (-x + 4y) to 2x + z cancels x, inserts y with 8 and copies
    // z, giving 8y + z.
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && a->symbol < b->symbol)) {
            merged.push_back(*a++);
        } else if (a == aEnd || b->symbol < a->symbol) {
            const double c = factor * b->coefficient;
            if (!nearZero(c)) {
                merged.push_back(Cell{b->symbol, 0, c});
                if (occurrences) occurrences->added(merged.back());
            }
            ++b;
        } else {
            const double c = a->coefficient + factor * b->coefficient;
            if (nearZero(c)) {
                if (occurrences) occurrences->removed(*a);
            } else {
                // Keeps its place, as the column still lists this row at the same index.
                merged.push_back(Cell{a->symbol, a->place, c});
            }
            ++a;
            ++b;
        }
    }
    cells_.swap(merged);
}

// Returns the coefficient taken out, or 0 when the row has no such symbol.
double Row::remove(Symbol s, Occurrences* occurrences) {
    auto it = find(s);
    if (it == cells_.end() || it->symbol != s) return 0;
    double c = it->coefficient;
    if (occurrences) occurrences->removed(*it);
    cells_.erase(it);
    return c;
}

void Row::scale(double factor) {
    constant *= factor;
    snapConstant();
    for (Cell& c : cells_) c.coefficient *= factor;
}

// Reads the row as 0 = c * s + rest and turns it into s = -rest / c: 2s + 4t - 6 becomes s = -2t +
// 3. The row must contain s, or the division is by zero.
void Row::solveFor(Symbol s) {
    double c = remove(s);
    scale(-1.0 / c);
}

// Turns basic = row into a definition of s by first moving basic to the row's side: basic = 2s + 6
// becomes s = 0.5 * basic - 3. No Occurrences is passed, so the columns do not learn of these
// changes.
void Row::solveFor(Symbol basic, Symbol s) {
    add(basic, -1.0);
    solveFor(s);
}

Objective::Objective(int levels) : levels_(levels), order_(static_cast<std::size_t>(levels)) {
    std::iota(order_.begin(), order_.end(), 0);
}

// Weights lie symbol by symbol, so a new level changes the stride and all of them are laid out
// again: {1, 2, 3, 4} with two levels becomes {1, 2, 0, 3, 4, 0}. The new level comes last in the
// order.
void Objective::addLevel() {
    const int old = levels_;
    std::vector<double> widened(symbols_.size() * static_cast<std::size_t>(old + 1), 0.0);
    for (std::size_t i = 0; i < symbols_.size(); ++i)
        std::copy_n(&weights_[i * old], old, &widened[i * (old + 1)]);
    weights_.swap(widened);
    ++levels_;
    order_.push_back(old);
}

// Zeroes one level and compacts in place, dropping symbols left without weight. The write index w
// never passes i, so no unread entry is overwritten.
void Objective::clearLevel(int level) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        weights_[i * levels_ + level] = 0;
        if (allNearZero(&weights_[i * levels_])) continue;
        if (w != i) {
            symbols_[w] = symbols_[i];
            std::copy_n(&weights_[i * levels_], levels_, &weights_[w * levels_]);
        }
        ++w;
    }
    symbols_.resize(w);
    weights_.resize(w * levels_);
}

// Changes only the order in which levels are compared; the stored weights keep their level index.
void Objective::setOrder(std::vector<int> order) { order_ = std::move(order); }

std::size_t Objective::find(Symbol s) const {
    return static_cast<std::size_t>(std::lower_bound(symbols_.begin(), symbols_.end(), s) - symbols_.begin());
}

const double* Objective::weightsFor(Symbol s) const {
    std::size_t i = find(s);
    return i < symbols_.size() && symbols_[i] == s ? weights(i) : nullptr;
}

bool Objective::allNearZero(const double* v) const {
    for (int l = 0; l < levels_; ++l)
        if (!nearZero(v[l])) return false;
    return true;
}

void Objective::add(Symbol s, int level, double weight) {
    std::size_t i = find(s);
    if (i < symbols_.size() && symbols_[i] == s) {
        double& w = weights_[i * levels_ + level];
        w += weight;
        if (nearZero(w)) {
            // Rounding residue is flushed to an exact zero because the symbol may stay for its
            // other levels.
            w = 0;
            if (allNearZero(weights(i))) {
                symbols_.erase(symbols_.begin() + static_cast<std::ptrdiff_t>(i));
                auto at = weights_.begin() + static_cast<std::ptrdiff_t>(i * levels_);
                weights_.erase(at, at + levels_);
            }
        }
        return;
    }
    if (nearZero(weight)) return;
    symbols_.insert(symbols_.begin() + static_cast<std::ptrdiff_t>(i), s);
    auto at = weights_.begin() + static_cast<std::ptrdiff_t>(i * levels_);
    at = weights_.insert(at, static_cast<std::size_t>(levels_), 0.0);
    at[level] = weight;
}

void Objective::add(const Row& row, int level, double weight) {
    std::vector<double> factors(static_cast<std::size_t>(levels_), 0.0);
    factors[static_cast<std::size_t>(level)] = weight;
    merge(row, factors.data());
}

void Objective::substitute(Symbol s, const Row& row) {
    std::size_t i = find(s);
    if (i == symbols_.size() || symbols_[i] != s) return;
    static thread_local std::vector<double> factors;
    // Copied first, since the erase below destroys the weights of s. If s weighs 3 at a level and
    // s = -2t + 3, t gains -6 there; the row's constant is not carried over.
    factors.assign(weights(i), weights(i) + levels_);
    symbols_.erase(symbols_.begin() + static_cast<std::ptrdiff_t>(i));
    auto at = weights_.begin() + static_cast<std::ptrdiff_t>(i * levels_);
    weights_.erase(at, at + levels_);
    merge(row, factors.data());
}

void Objective::remove(Symbol s) {
    std::size_t i = find(s);
    if (i == symbols_.size() || symbols_[i] != s) return;
    symbols_.erase(symbols_.begin() + static_cast<std::ptrdiff_t>(i));
    auto at = weights_.begin() + static_cast<std::ptrdiff_t>(i * levels_);
    weights_.erase(at, at + levels_);
}

// Adds factors[l] * coefficient at each level l for each cell, walking both sorted lists once into
// scratch buffers that are then swapped in.
void Objective::merge(const Row& row, const double* factors) {
    const std::vector<Cell>& cells = row.cells();
    if (cells.empty()) return;
    scratchSymbols_.clear();
    scratchWeights_.clear();
    const std::size_t L = static_cast<std::size_t>(levels_);
    std::size_t i = 0;
    auto c = cells.begin();
    const std::size_t n = symbols_.size();
    while (i < n || c != cells.end()) {
        Symbol s;
        std::size_t base = scratchWeights_.size();
        if (c == cells.end() || (i < n && symbols_[i] < c->symbol)) {
            s = symbols_[i];
            scratchWeights_.insert(scratchWeights_.end(), &weights_[i * L], &weights_[i * L] + L);
            ++i;
        } else {
            s = c->symbol;
            const bool both = i < n && symbols_[i] == s;
            for (std::size_t l = 0; l < L; ++l) {
                double w = (both ? weights_[i * L + l] : 0.0) + factors[l] * c->coefficient;
                scratchWeights_.push_back(nearZero(w) ? 0.0 : w);
            }
            if (both) ++i;
            ++c;
            // Only symbols the row touches can cancel out, so only they are tested.
            if (allNearZero(&scratchWeights_[base])) {
                scratchWeights_.resize(base);
                continue;
            }
        }
        scratchSymbols_.push_back(s);
    }
    symbols_.swap(scratchSymbols_);
    weights_.swap(scratchWeights_);
}

// The first level in order_ with a weight beyond epsilon decides, whatever follows: in order 0, 1
// the weights {1, -1000} are positive. Null stands for a symbol without weights.
int Objective::sign(const double* v) const {
    if (v == nullptr) return 0;
    for (int l : order_) {
        if (v[l] <= -kEpsilon) return -1;
        if (v[l] >= kEpsilon) return 1;
    }
    return 0;
}

// Compares a / ka with b / kb level by level, with null as all zeros; neither divisor may be 0.
// {2, 9} / 2 and {3, 1} / 3 tie at 1, then 4.5 against a third gives 1.
int Objective::compareRatios(const double* a, double ka, const double* b, double kb) const {
    for (int l : order_) {
        double x = (a ? a[l] : 0.0) / ka - (b ? b[l] : 0.0) / kb;
        if (x <= -kEpsilon) return -1;
        if (x >= kEpsilon) return 1;
    }
    return 0;
}

}  // namespace platform::solver::detail
