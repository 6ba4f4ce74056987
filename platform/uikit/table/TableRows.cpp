/*
 * Holds the table's sections and rows with their heights and tops, and finds the rows in a
 * vertical range. Data comes in through reset or apply, askHeights fills in heights and section
 * looks, place turns them into positions, and rowsIn and resolveEstimates work from those
 * positions. The source's answers may change the table while it is being asked, so reset and apply
 * raise revision_, and the asking methods stop once it differs from the value they started with.
 */
#include "platform/uikit/table/TableRows.h"

#include <algorithm>

#include "platform/uikit/scroll/ListUpdates.h"

namespace platform {

void TableRows::reset(const std::vector<NSInteger>& counts) {
    std::vector<Section> sections(counts.size());
    for (std::size_t s = 0; s < counts.size(); ++s) {
        sections[s].rows.resize(std::size_t(std::max<NSInteger>(0, counts[s])));
    }
    sections_ = std::move(sections);
    bottom_ = 0;
    // Matches no real width, so the next fitWidth reports a change.
    width_ = -1;
    ++revision_;
}

void TableRows::apply(const ListMapping& mapping, bool askAgain) {
    std::vector<Section> sections(mapping.counts.size());
    for (std::size_t s = 0; s < sections.size(); ++s) sections[s].rows.resize(std::size_t(mapping.counts[s]));
    // Moved rows bring their whole state along, while inserted rows keep a fresh Row. Tops are out
    // of date until place runs again.
    for (const auto& [from, to] : mapping.moved) {
        Row& kept = sections[std::size_t(to.section())].rows[std::size_t(to.row())];
        kept = sections_[std::size_t(from.section())].rows[std::size_t(from.row())];
        // The height itself stays, so askRow can keep it under a new estimate.
        if (askAgain) kept.state = HeightState::Unasked;
    }
    sections_ = std::move(sections);
    bottom_ = 0;
    ++revision_;
}

NSInteger TableRows::rowCount(NSInteger section) const {
    if (section < 0 || section >= sectionCount()) return 0;
    return sections_[std::size_t(section)].count();
}

std::vector<NSInteger> TableRows::counts() const {
    std::vector<NSInteger> out;
    out.reserve(sections_.size());
    for (const Section& sec : sections_) out.push_back(sec.count());
    return out;
}

bool TableRows::contains(const NSIndexPath& ip) const {
    return ip.section() >= 0 && ip.section() < sectionCount() && ip.row() >= 0 &&
           ip.row() < sections_[std::size_t(ip.section())].count();
}

const TableRows::Row& TableRows::row(const NSIndexPath& ip) const {
    // No range check here: the index path must satisfy contains.
    return sections_[std::size_t(ip.section())].rows[std::size_t(ip.row())];
}

// False means the rows were replaced during a question and the pass was abandoned, with the new
// rows not fully asked.
bool TableRows::askHeights(HeightSource& source, SectionOrder order) {
    const std::uint64_t revision = revision_;
    // Sizes are read again after every question: a change may have replaced the sections.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        for (std::size_t r = 0; r < sections_[s].rows.size(); ++r) {
            if (!askRow(source, s, r, revision)) return false;
        }
        if (order == SectionOrder::AfterEachSection && !askLook(source, s, revision)) return false;
    }
    if (order == SectionOrder::AfterAllRows) {
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            if (!askLook(source, s, revision)) return false;
        }
    }
    return true;
}

bool TableRows::askRow(HeightSource& source, std::size_t s, std::size_t r, std::uint64_t revision) {
    if (at(s, r).state != HeightState::Unasked) return true;
    // A self-sizing row keeps its height until its cell is measured again.
    if (at(s, r).automatic) {
        at(s, r).state = HeightState::Estimated;
        return true;
    }
    const auto ip = NSIndexPath::indexPathForRowInSection(NSInteger(r), NSInteger(s));
    const std::optional<CGFloat> estimate = source.estimatedHeightForRow(ip);
    // Checked before s and r are used again, since they may lie outside the new sections.
    if (revision != revision_) return false;
    if (estimate) {
        // A row asked again keeps its real height under the estimate: no jump until it shows.
        Row& row = at(s, r);
        // A row that was 60 high and now gets an estimate of 44 stays at 60; a row at 0 takes the
        // 44.
        if (row.height == 0) row.height = *estimate;
        row.state = HeightState::Estimated;
        return true;
    }
    bool automatic = false;
    const CGFloat height = source.heightForRow(ip, automatic);
    if (revision != revision_) return false;
    Row& row = at(s, r);
    // An automatic row gets the default height as a placeholder and stays Estimated, so
    // resolveEstimates asks for the real one when the row comes into range.
    row.height = automatic ? kTableDefaultRowHeight : height;
    row.state = automatic ? HeightState::Estimated : HeightState::Exact;
    row.automatic = automatic;
    return true;
}

bool TableRows::askLook(HeightSource& source, std::size_t s, std::uint64_t revision) {
    SectionLook look = source.lookOfSection(NSInteger(s));
    if (revision != revision_) return false;
    // The reference is taken after the revision check, because the question may have replaced
    // sections_.
    Section& sec = sections_[s];
    sec.header = look.header;
    sec.footer = look.footer;
    sec.headerTitle = std::move(look.headerTitle);
    sec.footerTitle = std::move(look.footerTitle);
    return true;
}

// Needs tops from place. True means positions must be worked out again, because a height differed
// or the rows were replaced midway.
bool TableRows::resolveEstimates(CGFloat top, CGFloat bottom, HeightSource& source) {
    const std::uint64_t revision = revision_;
    bool changed = false;
    for (const NSIndexPath& ip : rowsIn(top, bottom)) {
        if (row(ip).state != HeightState::Estimated) continue;
        bool automatic = false;
        const CGFloat height = source.resolvedHeightForRow(ip, automatic);
        if (revision != revision_) return true;
        Row& r = at(std::size_t(ip.section()), std::size_t(ip.row()));
        r.automatic = automatic;
        r.state = HeightState::Exact;
        // An estimate of 44 that resolves to 44 becomes Exact without counting as a change.
        if (r.height != height) {
            r.height = height;
            changed = true;
        }
    }
    return changed;
}

bool TableRows::fitWidth(CGFloat width) {
    if (width == width_) return false;
    width_ = width;
    for (Section& sec : sections_) {
        for (Row& r : sec.rows) {
            // Rows with a height given by the source do not depend on the width and keep their
            // state.
            if (r.automatic) r.state = HeightState::Estimated;
        }
    }
    return true;
}

// With top 10, a header of 20, rows of 44 and 60 and a footer of 5, the rows start at 30 and 74
// and the bottom is 139.
CGFloat TableRows::place(CGFloat top) {
    CGFloat y = top;
    for (Section& sec : sections_) {
        sec.top = y;
        y += sec.header;
        for (Row& r : sec.rows) {
            r.top = y;
            y += r.height;
        }
        y += sec.footer;
    }
    bottom_ = y;
    return y;
}

std::vector<NSIndexPath> TableRows::rowsIn(CGFloat top, CGFloat bottom) const {
    std::vector<NSIndexPath> out;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        if (sec.rows.empty() || sec.rowsBottom() <= top || sec.rows.front().top >= bottom) continue;
        // Start at the last row that starts at or above the top of the range.
        auto it = std::ranges::upper_bound(sec.rows, top, {}, &Row::top);
        // With rows starting at 0, 44 and 88 and top 50, upper_bound gives index 2, so the walk
        // starts at row 1. The clamp covers a range that begins above the first row.
        auto r = std::size_t(std::max<std::ptrdiff_t>(0, (it - sec.rows.begin()) - 1));
        for (; r < sec.rows.size() && sec.rows[r].top < bottom; ++r) {
            // A row that ends exactly at top is left out, just as one starting at bottom is.
            if (sec.rows[r].top + sec.rows[r].height > top)
                out.push_back(NSIndexPath::indexPathForRowInSection(NSInteger(r), NSInteger(s)));
        }
    }
    return out;
}

}  // namespace platform
