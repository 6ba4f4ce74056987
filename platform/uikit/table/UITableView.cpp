/*
 * Shows a data source's sections and rows as a scrolling list. Answers from the data source and
 * delegate fill rows_, layout places those records and keeps cells and section views for what
 * meets the bounds, and touches act on the same records. A reload only marks the model stale;
 * updates are mapped from old rows to new and applied once no batch is open. needsReload_ means
 * the records are out of date and geometryDirty_ that heights are newer than positions, so readers
 * call ensureModel, then placeRows. Callbacks may change the table, hence the checks of the
 * revision after questions.
 */
#include "platform/uikit/table/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/table/CellContent.h"
#include "platform/uikit/table/CellHeightCache.h"

// Setting rowHeight or estimatedRowHeight by name goes through the setters below, so it also
// starts a reload.
KELO_CLASS(UITableView) {
    cls.property("rowHeight", &Self::rowHeight, &Self::setRowHeight);
    cls.property("estimatedRowHeight", &Self::estimatedRowHeight, &Self::setEstimatedRowHeight);
    cls.property("allowsSelection", &Self::allowsSelection, &Self::setAllowsSelection);
}

// One recorded change, waiting in pendingUpdates_. Depending on the kind either rows or sections
// is filled and the other stays empty.
struct UITableView::Update {
    platform::ListChanges::Kind kind;
    std::vector<NSIndexPath> rows;
    std::vector<NSInteger> sections;
};

// The section index along the right edge: titles spread over its height; a touch picks one.
class UITableView::IndexBar : public UIView {
public:
    // Weak because the table holds the bar; a strong pointer back would keep both alive.
    std::weak_ptr<UITableView> table;
    std::vector<std::string> titles;

    // Null stands for the tint colour, looked up at each drawing.
    UIColorRef color;

    // Each title centred in its share of the height, in the index colour (the tint otherwise).
    void drawRect(const CGRect&) override {
        if (titles.empty()) return;
        const CGRect b = bounds();
        // The empty case has returned above, so this does not divide by zero. With 3 titles over
        // 300 points each share is 100, and the second title, if 14 high, is drawn at 100 + 43 =
        // 143.
        const CGFloat each = b.size.height / CGFloat(titles.size());
        const ValueDictionary attributes{{NSFontAttributeName, UIFont::boldSystemFontOfSize(11)},
                                         {NSForegroundColorAttributeName, color ? color : tintColor()}};
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const CGSize size = NSStringDrawing::sizeWithAttributes(titles[i], attributes);
            NSStringDrawing::drawAtPoint(
                titles[i], {(b.size.width - size.width) / 2, each * CGFloat(i) + (each - size.height) / 2}, attributes);
        }
    }
    // Picking on the first touch and on every move lets a finger slide along the titles; nothing
    // is left to do when it lifts.
    void touchesBegan(const UITouchSet& touches, const UIEventRef&) override { pick(touches); }
    void touchesMoved(const UITouchSet& touches, const UIEventRef&) override { pick(touches); }
    void touchesEnded(const UITouchSet&, const UIEventRef&) override {}
    void touchesCancelled(const UITouchSet&, const UIEventRef&) override {}

private:
    void pick(const UITouchSet& touches) {
        auto t = table.lock();
        if (!t || titles.empty() || touches.empty()) return;
        // Measured in the bar's own coordinates, so the scroll position of the table plays no
        // part.
        const CGFloat y = touches.front()->locationInView(self<UIView>()).y;
        const CGFloat each = bounds().size.height / CGFloat(titles.size());
        // Large content insets can leave the bar without any height.
        if (each <= 0) return;
        // With 26 titles over 520 points each share is 20: y 45 gives 2. A finger that slides off
        // the bar stays on the nearest title, so y -5 gives 0 and y 530 gives 25.
        const auto index = std::clamp<NSInteger>(NSInteger(std::floor(y / each)), 0, NSInteger(titles.size()) - 1);
        t->selectSectionIndexTitleAtIndex(index);
    }
};

namespace {
// Exists for its side effect: the lambda runs once while the program's static objects are set up,
// and the constant is not read afterwards.
[[maybe_unused]] const bool tableViewNonDrawing = [] {
    UIView::registerNonDrawingClass(typeid(UITableView));
    return true;
}();

// Rows that get their real height push the rows below into view; a delegate whose answers
// never settle is looked at this often per layout.
constexpr int kTableViewResolveRounds = 16;

std::string describeRow(const NSIndexPath& ip) {
    return "section " + std::to_string(ip.section()) + ", row " + std::to_string(ip.row());
}
}  // namespace

// The rows' heights and the sections' looks: the delegate's and data source's answers, else
// the table's settings. Estimates are asked of the delegate the table had when the step began.
struct UITableView::HeightQuestions : platform::TableRows::HeightSource {
    // Takes strong pointers to the table and its delegate, so a callback that lets go of either
    // does not destroy it while the step is still asking.
    explicit HeightQuestions(UITableView& t) : table(t), tv(t.me()), d(t.delegate()) {}

    std::optional<CGFloat> estimatedHeightForRow(const NSIndexPath& ip) override {
        std::optional<CGFloat> estimate;
        if (d) estimate = d->tableViewEstimatedHeightForRowAtIndexPath(tv, ip);
        // The table's setting fills in only when the delegate gives no estimate at all. A delegate
        // that answers 0 is not overruled by a setting of 60: the check below turns the 0 away and
        // the row is asked its real height.
        if (!estimate && table.estimatedRowHeight_ > 0) estimate = table.estimatedRowHeight_;
        if (estimate && *estimate > 0 && std::isfinite(*estimate)) return estimate;
        return std::nullopt;
    }
    CGFloat heightForRow(const NSIndexPath& ip, bool& automatic) override {
        return table.answerRowHeight(ip, automatic);
    }
    CGFloat resolvedHeightForRow(const NSIndexPath& ip, bool& automatic) override {
        // The delegate is asked again, even for a row whose estimate came from the table's
        // setting. Only a row that its cell sizes goes on to be measured.
        const CGFloat h = table.answerRowHeight(ip, automatic);
        if (!automatic) return h;
        // The cell measured at the table's width, kept to be shown.
        UITableViewCellRef cell = table.visible_.cellAt(ip);
        if (!cell) {
            // A cell made for measuring waits in measured_, where layoutVisible picks it up, so
            // the data source need not make a second cell for the same row.
            cell = table.measured_[ip];
            if (!cell) cell = table.measured_[ip] = table.makeCell(ip);
        }
        // The cell must have its width, separator and editing state before it is measured, since
        // that is how it will be shown. The row's current height is still the estimate at this
        // point; layout corrects the frame later.
        table.configureCell(cell, ip);
        return std::max<CGFloat>(0, cell->fittingHeightForWidth(table.bounds().size.width));
    }
    platform::TableRows::SectionLook lookOfSection(NSInteger section) override {
        auto ds = table.dataSource();
        auto delegate = table.delegate();
        platform::TableRows::SectionLook look;
        // Titles are asked before the heights are settled because having a title is one of the
        // reasons for a standard height.
        look.headerTitle = ds ? ds->tableViewTitleForHeaderInSection(tv, section) : std::nullopt;
        look.footerTitle = ds ? ds->tableViewTitleForFooterInSection(tv, section) : std::nullopt;
        const auto header = delegate ? delegate->tableViewHeightForHeaderInSection(tv, section) : std::nullopt;
        const auto footer = delegate ? delegate->tableViewHeightForFooterInSection(tv, section) : std::nullopt;
        // An explicit height wins, with negative or non-finite ones taken as 0. Without one, the
        // standard height applies if the section has a title, the table is grouped, or the
        // delegate answered the automatic value; otherwise the space is 0. So an untitled section
        // of a plain table gets no header, while a grouped table keeps the gap.
        auto pick = [&](std::optional<CGFloat> answer, bool titled, CGFloat standard) -> CGFloat {
            if (answer && *answer != UITableViewAutomaticDimension)
                return std::isfinite(*answer) ? std::max<CGFloat>(0, *answer) : 0;
            return titled || table.style_ == UITableViewStyleGrouped || answer ? standard : 0;
        };
        look.header = pick(header, look.headerTitle.has_value(), table.sectionHeaderHeight_);
        look.footer = pick(footer, look.footerTitle.has_value(), table.sectionFooterHeight_);
        return look;
    }

    UITableView& table;
    UITableViewRef tv;
    std::shared_ptr<UITableViewDelegate> d;
};

UITableView::UITableView() = default;

UITableView::~UITableView() = default;

void UITableView::initWithFrameStyle(const CGRect& frame, UITableViewStyle style) {
    // Must come before setupTable, which picks colours and section heights by the style.
    style_ = style;
    UIScrollView::initWithFrame(frame);
    setupTable();
}

void UITableView::initWithFrame(const CGRect& frame) { initWithFrameStyle(frame, UITableViewStylePlain); }

void UITableView::initFromNib(const CGRect& frame) {
    UIScrollView::initFromNib(frame);
    setupTable();
}

void UITableView::setupTable() {
    // An empty model to start with, so size and row questions have something valid to read before
    // the first load.
    rows_.reset({});
    separatorColor_ = UIColor::colorWithRed(200.0 / 255, 199.0 / 255, 204.0 / 255, 1);
    if (style_ == UITableViewStyleGrouped) {
        setBackgroundColor(UIColor::colorWithRed(239.0 / 255, 239.0 / 255, 244.0 / 255, 1));
        // Only the grouped style changes these; a plain table keeps the values the members start
        // with. They are written directly, without the setters and their reload.
        sectionHeaderHeight_ = 18;
        sectionFooterHeight_ = 18;
    } else {
        setBackgroundColor(UIColor::whiteColor());
    }
    setAlwaysBounceVertical(true);
}

UITableViewRef UITableView::me() { return self<UITableView>(); }

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    // The new source is not asked here. reloadData marks the rows as stale, and the next layout or
    // row query does the asking.
    dataSource_ = dataSource;
    reloadData();
}

std::shared_ptr<UITableViewDelegate> UITableView::delegate() const {
    // The base class stores the delegate as a scroll view delegate. One that does not also
    // implement the table's protocol comes out as null, and the callers here then use the table's
    // settings.
    return std::dynamic_pointer_cast<UITableViewDelegate>(UIScrollView::delegate());
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    UIScrollView::setDelegate(delegate);
    reloadData();
}

void UITableView::addDataChangeObserver(const std::string& name, DataChangeObserver observer) {
    // A name holds one observer: setting it again replaces the old one, and an empty function just
    // removes it.
    std::erase_if(dataObservers_, [&](const auto& o) { return o.first == name; });
    if (observer) dataObservers_.emplace_back(name, std::move(observer));
}

void UITableView::notifyDataChanged(const platform::ListMapping* mapping) {
    // The height cache heard of the change before any height was asked again.
    if (heightCache_ && !mapping) heightCache_->dataChanged(nullptr);
    // Loops over a copy, since an observer may add or remove observers while it is being told. A
    // null mapping tells them that everything reloaded.
    auto observers = dataObservers_;
    for (auto& [name, fn] : observers) fn(*this, mapping);
}

platform::CellHeightCache& UITableView::heightCache() {
    // Created on first use. Tables that do not measure through it have no cache, which is why the
    // other places test the pointer first.
    if (!heightCache_) heightCache_ = std::make_unique<platform::CellHeightCache>();
    return *heightCache_;
}

CGFloat UITableView::heightForCell(const std::string& identifier, const NSIndexPath& indexPath,
                                   const CellConfiguration& configure) {
    return heightCache().heightForCell(*this, identifier, indexPath, configure);
}

CGFloat UITableView::heightForCell(const std::string& identifier, const CellConfiguration& configure) {
    return heightCache().heightForCell(*this, identifier, configure);
}

CGFloat UITableView::heightForCellByKey(const std::string& identifier, const std::string& key,
                                        const CellConfiguration& configure) {
    return heightCache().heightForCellByKey(*this, identifier, key, configure);
}

// ---- The model ----------------------------------------------------------------------------------

void UITableView::reloadData() {
    // A reloaded list starts unselected: its rows may stand for other things now.
    selection_.select(std::nullopt, false, false, [](const NSIndexPath&) { return false; });
    // Several reloads before the next layout cost a single load, because this only raises the
    // flag.
    needsReload_ = true;
    // Recorded updates speak of the rows being thrown away, and the load will read the new ones in
    // full. The batch depth is left as it is, so an open beginUpdates still needs its endUpdates.
    pendingUpdates_.clear();
    setNeedsLayout();
    // The observers are told before the new rows are read. One that asks for the row count,
    // outside a layout, makes the load happen right there.
    notifyDataChanged(nullptr);
}

void UITableView::ensureModel() {
    // A reload called for in the middle of a layout waits for the next one, so the rows are not
    // replaced while cells are being placed by them. Until then the queries answer from the old
    // rows.
    if (needsReload_ && !layingOut_) loadModel();
}

CGFloat UITableView::answerRowHeight(const NSIndexPath& indexPath, bool& automatic) {
    std::optional<CGFloat> answer;
    if (auto d = delegate()) answer = d->tableViewHeightForRowAtIndexPath(me(), indexPath);
    // A delegate without an answer leaves the row to the table's rowHeight, which may itself be
    // the automatic value.
    const CGFloat h = answer.value_or(rowHeight_);
    // Compared before the clamping below, which could otherwise hide the special value. An
    // automatic row returns 0, a filler for the flag and not a height to use.
    automatic = h == UITableViewAutomaticDimension;
    return automatic ? 0 : std::max<CGFloat>(0, std::isfinite(h) ? h : 0);
}

void UITableView::loadModel() {
    // Lowered before anything is asked. A callback that queries the table would otherwise come
    // back here through ensureModel, without end; a callback that calls reloadData raises it again
    // and gets its own load.
    needsReload_ = false;
    // The cells on screen are filed under the old index paths. Retiring them first also puts them
    // in the reuse queue for the new rows.
    dropVisibleViews();
    auto tv = me();
    auto ds = dataSource();
    HeightQuestions questions(*this);
    // No data source means no sections, while a data source that does not answer means one.
    const NSInteger sections = ds ? ds->numberOfSectionsInTableView(tv).value_or(1) : 0;
    std::vector<NSInteger> counts(std::size_t(std::max<NSInteger>(0, sections)));
    // The counts are read completely before the model is replaced. With no data source the list is
    // empty and the loop does not touch ds.
    for (std::size_t s = 0; s < counts.size(); ++s) counts[s] = ds->tableViewNumberOfRowsInSection(tv, NSInteger(s));
    rows_.reset(counts);
    // An update from a callback below takes over the rows left unasked.
    rows_.askHeights(questions, platform::TableRows::SectionOrder::AfterAllRows);
    reloadSectionIndexTitles();
    // Set after the questions, since the new heights have no positions yet and any placing done
    // during the callbacks may be out of date.
    geometryDirty_ = true;
}

void UITableView::reloadSectionIndexTitles() {
    auto ds = dataSource();
    // A missing data source or answer gives no titles, which makes the next layout take the index
    // bar away.
    indexTitles_ =
        ds ? ds->sectionIndexTitlesForTableView(me()).value_or(std::vector<std::string>{}) : std::vector<std::string>{};
    setNeedsLayout();
}

void UITableView::placeRows() {
    // The rows start under the table's header view. With a header view of 50, sections of 38 in
    // total and a footer view of 20, the rows run from 50 to 88 and the content is 108 high.
    rows_.place(tableHeaderView_ ? tableHeaderView_->frame().size.height : 0);
    // Cleared before the content size is set, so a position read while that change takes effect
    // does not start another placing.
    geometryDirty_ = false;
    const CGFloat height = contentHeight();
    if (contentSize() != CGSizeMake(bounds().size.width, height)) setContentSize({bounds().size.width, height});
}

CGFloat UITableView::contentHeight() const {
    return rows_.bottom() + (tableFooterView_ ? tableFooterView_->frame().size.height : 0);
}

NSInteger UITableView::numberOfSections() {
    ensureModel();
    return rows_.sectionCount();
}

NSInteger UITableView::numberOfRowsInSection(NSInteger section) {
    ensureModel();
    return rows_.rowCount(section);
}

// ---- Layout -------------------------------------------------------------------------------------

void UITableView::layoutSubviews() {
    // A callback during layout may ask for a layout again; the one in progress must finish first,
    // as it is in the middle of changing visible_ and the section views.
    if (layingOut_) return;
    layingOut_ = true;
    if (needsReload_) {
        // The flag is down while the model loads, so a callback that reloads and then queries the
        // table gets the new rows. From the moment it is raised again, ensureModel leaves the rows
        // alone.
        layingOut_ = false;
        loadModel();
        layingOut_ = true;
    }
    // Self-sizing rows fit a new width again.
    if (rows_.fitWidth(bounds().size.width)) geometryDirty_ = true;
    // Comes before the visible part is worked out, because the height of the header view decides
    // where every row starts.
    layoutTableHeaderAndFooter();
    if (geometryDirty_) placeRows();
    // Runs before any cell is placed, so cells get their final frames and the ones made for
    // measuring are used below.
    resolveVisibleHeights();
    layoutVisible();
    if (backgroundView_) {
        // The origin of the bounds is the scroll offset, so setting the frame to the bounds keeps
        // the background still while the rows move.
        backgroundView_->setFrame(bounds());
        sendSubviewToBack(backgroundView_);
    }
    layoutIndexBar();
    layingOut_ = false;
}

void UITableView::layoutTableHeaderAndFooter() {
    const CGFloat width = bounds().size.width;
    if (tableHeaderView_) {
        const CGRect f = tableHeaderView_->frame();
        if (f.origin != CGPointZero || f.size.width != width) {
            tableHeaderView_->setFrame(CGRectMake(0, 0, width, f.size.height));
        }
        // Notices a header view that changed its height since the rows were placed: rows that
        // start at 40 under a header now 60 high have to move.
        if (rows_.top() != f.size.height) geometryDirty_ = true;
    }
    // The footer view hangs from the bottom of the rows, so their positions must be current here.
    if (geometryDirty_) placeRows();
    if (tableFooterView_) {
        tableFooterView_->setFrame(CGRectMake(0, rows_.bottom(), width, tableFooterView_->frame().size.height));
        // Catches a footer view that changed its own height. The rows did not move in that case,
        // so placeRows would not have updated the content size.
        if (contentSize().height != contentHeight()) setContentSize({width, contentHeight()});
    }
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const CGRect& rect) {
    ensureModel();
    if (geometryDirty_) placeRows();
    // Only the vertical extent counts, as a row fills the table's width.
    return rows_.rowsIn(CGRectGetMinY(rect), CGRectGetMaxY(rect));
}

void UITableView::resolveVisibleHeights() {
    // Rows about to show swap their estimate for their real height; rows below move, so look
    // again until every visible row is real.
    // A row that starts above the visible part and changes height moves the rows below it;
    // the first row starting inside stays where it is on screen, and the offset moves instead.
    HeightQuestions questions(*this);
    for (int round = 0; round < kTableViewResolveRounds; ++round) {
        ensureModel();
        if (geometryDirty_) placeRows();
        // Read again each round, because the shift at the end of the last round moved the visible
        // part.
        const CGRect visible = bounds();
        const CGFloat top = CGRectGetMinY(visible);
        std::optional<NSIndexPath> anchor;
        for (const NSIndexPath& ip : rows_.rowsIn(top, CGRectGetMaxY(visible)))
            if (rows_.row(ip).top >= top) {
                anchor = ip;
                break;
            }
        const CGFloat anchorTop = anchor ? rows_.row(*anchor).top : 0;
        const std::uint64_t revision = rows_.revision();
        if (!rows_.resolveEstimates(top, CGRectGetMaxY(visible), questions)) break;
        placeRows();
        // After a change of the rows the anchor's index path may name another row, so the next
        // round picks a new one instead of shifting by a meaningless distance.
        if (!anchor || revision != rows_.revision()) continue;
        // Say the top is 500, a row starting at 476 is estimated at 44, and the anchor starts at
        // 520. If the row turns out 60 high, the anchor moves to 536 and the offset to 516, so the
        // anchor stays 20 below the visible top.
        CGFloat y = top + rows_.row(*anchor).top - anchorTop;
        // Content that turned out shorter than estimated never leaves space above it.
        const CGFloat lowest = minimumContentOffset().y;
        // With a lowest offset of 0, a top of 10 and a row above that shrinks by 24, y would be
        // -14 and is held at 0. When the list was already pulled past its start, top is below the
        // limit and that pull is left alone.
        if (top >= lowest && y < lowest) y = lowest;
        // From where the offset is now: content that shrank may have pulled it in already.
        shiftContentVertically(y - contentOffset().y);
    }
}

UITableViewCellRef UITableView::makeCell(const NSIndexPath& indexPath) {
    auto ds = dataSource();
    // Callers rely on getting a cell. If the data source gives none, a plain one takes the place;
    // its empty reuse identifier keeps it out of the reuse queue.
    UITableViewCellRef cell = ds ? ds->tableViewCellForRowAtIndexPath(me(), indexPath) : nullptr;
    if (!cell) {
        platform::logProblem("The table's data source gave no cell for " + describeRow(indexPath));
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "");
    }
    return cell;
}

void UITableView::configureCell(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    const CGRect row = rectForRowAtIndexPath(indexPath);
    // The setters run only on a difference, which spares cells that already match from needless
    // work.
    if (cell->frame() != row) cell->setFrame(row);
    cell->applySeparator(separatorStyle_, separatorColor_, separatorInset_.left);
    cell->setEditing(editing_, false);
    // The table's selection decides, not the cell: a reused cell may still carry the state of the
    // row it showed before.
    const bool selected = selection_.contains(indexPath);
    if (cell->isSelected() != selected) cell->setSelected(selected, false);
}

void UITableView::layoutVisible() {
    auto tv = me();
    auto d = delegate();
    // Section headers and footers come before the cells (cells go in behind them).
    layoutSectionViews(bounds());
    const std::vector<NSIndexPath> wanted = indexPathsForRowsInRect(bounds());
    // A set for the lookup below; the list itself keeps the rows in order for making the cells.
    const std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedSet.contains(it->first)) {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the entry. Rows that left are retired before any
        // new cell is made, so their cells can be dequeued again in this same pass.
        auto [ip, cell] = *it;
        it = visible_.erase(it);
        retireCell(ip, cell);
    }
    for (const NSIndexPath& ip : wanted) {
        auto found = visible_.find(ip);
        if (found != visible_.end()) {
            const CGRect row = rectForRowAtIndexPath(ip);
            // A cell that stays only needs its new place. Editing and separator changes were
            // passed to it when they were set.
            if (found->second->frame() != row) found->second->setFrame(row);
            continue;
        }
        UITableViewCellRef cell;
        if (auto m = measured_.find(ip); m != measured_.end()) {
            cell = m->second;
            // Taken out of the list, or the loop at the end would put a cell that is on screen
            // into the reuse queue.
            measured_.erase(m);
        } else {
            cell = makeCell(ip);
        }
        configureCell(cell, ip);
        // Filed before the delegate hears of it, so a call to cellForRowAtIndexPath from that
        // callback finds the cell.
        visible_[ip] = cell;
        // Cells go to the back, behind the section views and the index bar. A background view
        // holds index 0, so the cells then start at 1.
        insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
        if (d) d->tableViewWillDisplayCellForRowAtIndexPath(tv, cell, ip);
    }
    // Cells measured for rows that are not shown after all wait in the queue.
    for (auto& [ip, cell] : measured_) {
        // A cell without an identifier could not be asked for again and is simply let go.
        if (!cell->reuseIdentifier().empty()) cells_.enqueue(cell->reuseIdentifier(), cell);
    }
    measured_.clear();
}

void UITableView::retireCell(const NSIndexPath& indexPath, const UITableViewCellRef& cell) {
    // The steps are in order: off the screen, cleaned of its state, reported to the delegate, and
    // queued last. Queued any earlier, the cell could be dequeued for another row from inside the
    // delegate's callback.
    cell->removeFromSuperview();
    // A cell that comes back for reuse must not bring a delete button the table has forgotten.
    if (cell->showingDeleteConfirmation()) cell->setShowingDeleteConfirmation(false, {});
    if (cell->isHighlighted()) cell->setHighlighted(false, false);
    if (auto d = delegate()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(me(), cell, indexPath);
    if (!cell->reuseIdentifier().empty()) cells_.enqueue(cell->reuseIdentifier(), cell);
}

void UITableView::dropVisibleViews() {
    // While the cells are still the visible ones, so the swiped one puts its button away.
    if (swipedRow_) hideDeleteConfirmation();
    // The map is emptied before the delegate is told about each cell, so a query from that
    // callback does not return cells that are on their way out.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) retireCell(ip, cell);
    for (auto& [ip, cell] : measured_) cell->removeFromSuperview();
    measured_.clear();
    for (auto* views : {&headerViews_, &footerViews_}) {
        for (auto& [s, v] : *views) {
            // An empty entry records a section whose view was asked for and found to be none.
            if (!v) continue;
            v->removeFromSuperview();
            if (auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(v);
                hf && !hf->reuseIdentifier().empty()) {
                headerFooters_.enqueue(hf->reuseIdentifier(), hf);
            }
        }
        views->clear();
    }
    // The press names its row by index path, which may stand for another row after the reload.
    cancelPress();
}

void UITableView::layoutSectionViews(const CGRect& visible) {
    auto tv = me();
    auto d = delegate();
    const CGFloat width = bounds().size.width;
    // The first visible y below the top inset, where a pinned header comes to rest.
    const CGFloat pinTop = visible.origin.y + contentInset().top;
    std::set<NSInteger> seenHeaders, seenFooters;
    const std::uint64_t revision = rows_.revision();
    auto place = [&](std::map<NSInteger, UIViewRef>& views, std::set<NSInteger>& seen, NSInteger s, CGRect frame,
                     bool header) {
        // Marked before the delegate is asked, and also when there turns out to be no view, so
        // pruning keeps the empty entry and the delegate is not asked again at every scroll step.
        seen.insert(s);
        auto it = views.find(s);
        if (it == views.end()) {
            std::optional<UIViewRef> answer;
            if (d)
                answer = header ? d->tableViewViewForHeaderInSection(tv, s) : d->tableViewViewForFooterInSection(tv, s);
            // The delegate updated the table: the answer was for a section that moved on.
            if (revision != rows_.revision()) return;
            // An absent answer and an explicit null both mean no view, and a title then gets the
            // standard one.
            UIViewRef view = answer.value_or(nullptr);
            const auto& sec = rows_.section(s);
            const auto& title = header ? sec.headerTitle : sec.footerTitle;
            if (!view && title) {
                auto made = alloc<UITableViewHeaderFooterView>();
                made->initWithReuseIdentifier("");
                if (auto label = made->textLabel()) platform::setLabelText(*label, *title);
                made->setAccessibilityLabel(*title);
                view = made;
            }
            // Stored even when null, as a note that this section was asked.
            it = views.emplace(s, view).first;
        }
        if (!it->second) return;
        if (it->second->frame() != frame) it->second->setFrame(frame);
        if (it->second->superview().get() != this)
            addSubview(it->second);
        else
            bringSubviewToFront(it->second);
    };
    for (NSInteger s = 0; s < rows_.sectionCount() && revision == rows_.revision(); ++s) {
        if (const auto& sec = rows_.section(s); sec.header > 0) {
            CGFloat y = sec.top;
            // With a section top of 100, a header of 20 and rows ending at 300, a pin line of 50
            // leaves the header at 100 and one of 150 holds it at 150. At 290 it stops at 280,
            // pushed up by the end of its own rows. In a grouped table headers scroll along with
            // their rows.
            if (style_ == UITableViewStylePlain) y = std::max(sec.top, std::min(pinTop, sec.rowsBottom() - sec.header));
            // The frame is worked out before the delegate is asked, because an update from that
            // callback replaces the sections and leaves sec pointing at nothing valid.
            const CGRect f = CGRectMake(0, y, width, sec.header);
            if (CGRectIntersectsRect(f, visible)) place(headerViews_, seenHeaders, s, f, true);
        }
        // The delegate updated the table: the next layout places the new sections' views.
        if (revision != rows_.revision()) return;
        if (const auto& sec = rows_.section(s); sec.footer > 0) {
            // Footers do not pin; they stay right under the last row in both styles.
            const CGRect f = CGRectMake(0, sec.rowsBottom(), width, sec.footer);
            if (CGRectIntersectsRect(f, visible)) place(footerViews_, seenFooters, s, f, false);
        }
    }
    // Removes the views of sections that scrolled away. Erasing the entry means that the delegate
    // is asked again when the section comes back.
    auto prune = [&](std::map<NSInteger, UIViewRef>& views, const std::set<NSInteger>& seen) {
        for (auto it = views.begin(); it != views.end();) {
            if (seen.contains(it->first)) {
                ++it;
                continue;
            }
            if (it->second) {
                it->second->removeFromSuperview();
                auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(it->second);
                if (hf && !hf->reuseIdentifier().empty()) headerFooters_.enqueue(hf->reuseIdentifier(), hf);
            }
            it = views.erase(it);
        }
    };
    prune(headerViews_, seenHeaders);
    prune(footerViews_, seenFooters);
}

void UITableView::layoutIndexBar() {
    if (indexTitles_.empty()) {
        // The bar itself is kept, ready for the titles to return.
        if (indexBar_) indexBar_->removeFromSuperview();
        return;
    }
    if (!indexBar_) {
        indexBar_ = alloc<IndexBar>();
        indexBar_->initWithFrame(CGRectZero);
        indexBar_->table = me();
        indexBar_->setOpaque(false);
    }
    // Drawing again is limited to a change of titles or colour, as this runs on every scroll step.
    if (indexBar_->titles != indexTitles_ || indexBar_->color != sectionIndexColor_) {
        indexBar_->titles = indexTitles_;
        indexBar_->color = sectionIndexColor_;
        indexBar_->setNeedsDisplay();
    }
    indexBar_->setBackgroundColor(sectionIndexBackgroundColor_ ? sectionIndexBackgroundColor_ : UIColor::clearColor());
    const CGRect b = bounds();
    const UIEdgeInsets in = contentInset();
    // The vertical origin follows the scroll offset, so the bar stands still on screen between the
    // top and bottom insets. Insets larger than the table give it no height.
    indexBar_->setFrame(CGRectMake(b.size.width - platform::kSectionIndexWidth, b.origin.y + in.top,
                                   platform::kSectionIndexWidth,
                                   std::max<CGFloat>(0, b.size.height - in.top - in.bottom)));
    if (indexBar_->superview().get() != this)
        addSubview(indexBar_);
    else
        bringSubviewToFront(indexBar_);
}

void UITableView::contentOffsetChanged() {
    // Only a drag by the user puts the delete button away; an offset set by the program leaves it
    // showing.
    if (swipedRow_ && isDragging()) hideDeleteConfirmation();
    setNeedsLayout();
}

// ---- Reuse --------------------------------------------------------------------------------------

UITableViewCellRef UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // Queued cells come first and are told to drop their old content. A new one is made only when
    // none is waiting.
    if (auto queued = std::dynamic_pointer_cast<UITableViewCell>(cells_.dequeue(identifier))) {
        queued->prepareForReuse();
        return queued;
    }
    auto made = cells_.make(identifier);
    auto cell = std::dynamic_pointer_cast<UITableViewCell>(made.view);
    if (made.view && !cell) platform::logProblem("The view registered for \"" + identifier + "\" is not a table cell");
    if (!cell) return nullptr;
    // A cell from a nib is already set up and just lacks its identifier, while one made from a
    // class still has to be initialised. Either way the identifier must be in place for the cell
    // to be queued later.
    if (made.fromNib) {
        cell->setReuseIdentifier(identifier);
    } else {
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, identifier);
    }
    return cell;
}

UITableViewCellRef UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                  const NSIndexPath& indexPath) {
    // Unlike the form without an index path, this one returns a cell in any case: an unregistered
    // identifier is logged and answered with a default cell.
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        platform::logProblem("No class or nib is registered for the cell identifier \"" + identifier + "\"");
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, identifier);
    }
    ensureModel();
    // The flag can still be up here, when a reload came during a layout; the old heights would
    // then be wrong for the new rows.
    if (!needsReload_ && rows_.contains(indexPath)) {
        if (geometryDirty_) placeRows();
        // Gives the cell the size of its row before the data source fills it in. The position is
        // set later, in configureCell.
        cell->setFrame(CGRectMake(0, 0, bounds().size.width, rows_.row(indexPath).height));
    }
    return cell;
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& identifier) {
    if (auto queued = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(headerFooters_.dequeue(identifier))) {
        queued->prepareForReuse();
        return queued;
    }
    auto made = headerFooters_.make(identifier);
    auto view = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(made.view);
    if (!view) return nullptr;
    if (made.fromNib) {
        view->setReuseIdentifier(identifier);
    } else {
        view->initWithReuseIdentifier(identifier);
    }
    return view;
}

void UITableView::registerClassForCellReuseIdentifier(Class cellClass, const std::string& identifier) {
    cells_.registerClass(identifier, cellClass);
}

void UITableView::registerNibForCellReuseIdentifier(const std::string& nibName, const std::string& identifier) {
    cells_.registerNib(identifier, nibName);
}

void UITableView::registerClassForHeaderFooterViewReuseIdentifier(Class viewClass, const std::string& identifier) {
    headerFooters_.registerClass(identifier, viewClass);
}

// ---- Rows on screen -----------------------------------------------------------------------------

namespace {
// Lays the table out when the answers would otherwise be stale.
void refreshTableLayout(UITableView& table, bool layingOut) {
    // During a layout the answers come from the cells placed so far, as starting another layout
    // inside it would get nowhere.
    if (!layingOut && table.needsLayout()) table.layoutIfNeeded();
}
}  // namespace

UITableViewCellRef UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
    refreshTableLayout(*this, layingOut_);
    return visible_.cellAt(indexPath);
}

std::vector<UITableViewCellRef> UITableView::visibleCells() {
    refreshTableLayout(*this, layingOut_);
    return visible_.cells();
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    refreshTableLayout(*this, layingOut_);
    return visible_.indexPaths();
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    // The sliver is thin enough to meet one row in nearly every case. At the border of two rows
    // the lower one is found, since a range does not meet a row that ends at its top; just above
    // the border both are met and the front one holds the point.
    auto rows = indexPathsForRowsInRect(CGRectMake(point.x, point.y, 1, 0.001));
    if (rows.empty() || point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    return rows.front();
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCellRef& cell) {
    // Answers from the cells held now, without laying out first.
    return visible_.indexPathOf(cell);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    ensureModel();
    // A missing row gives an empty rectangle. The check must come before rows_.row, which needs a
    // valid index path.
    if (!rows_.contains(indexPath)) return CGRectZero;
    if (geometryDirty_) placeRows();
    const auto& row = rows_.row(indexPath);
    return CGRectMake(0, row.top, bounds().size.width, row.height);
}

CGRect UITableView::rectForSection(NSInteger section) {
    ensureModel();
    if (section < 0 || section >= rows_.sectionCount()) return CGRectZero;
    if (geometryDirty_) placeRows();
    const auto& sec = rows_.section(section);
    // Spans the header, the rows and the footer.
    return CGRectMake(0, sec.top, bounds().size.width, sec.bottom() - sec.top);
}

CGRect UITableView::rectForHeaderInSection(NSInteger section) {
    const CGRect s = rectForSection(section);
    // An empty rectangle is how rectForSection reports a section that does not exist, and the
    // header height must not be read for one.
    if (s.size.width == 0 && s.size.height == 0) return CGRectZero;
    return CGRectMake(0, s.origin.y, s.size.width, rows_.section(section).header);
}

CGRect UITableView::rectForFooterInSection(NSInteger section) {
    const CGRect s = rectForSection(section);
    if (s.size.width == 0 && s.size.height == 0) return CGRectZero;
    const CGFloat h = rows_.section(section).footer;
    // The footer is the last part of the section, so it is measured back from the bottom.
    return CGRectMake(0, CGRectGetMaxY(s) - h, s.size.width, h);
}

UIViewRef UITableView::headerViewForSection(NSInteger section) {
    refreshTableLayout(*this, layingOut_);
    auto it = headerViews_.find(section);
    // Null covers both a section whose header is off screen and one that has no view.
    return it == headerViews_.end() ? nullptr : it->second;
}

UIViewRef UITableView::footerViewForSection(NSInteger section) {
    refreshTableLayout(*this, layingOut_);
    auto it = footerViews_.find(section);
    return it == footerViews_.end() ? nullptr : it->second;
}

// ---- Selection ----------------------------------------------------------------------------------

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition scrollPosition) {
    ensureModel();
    // Selecting nothing clears the selection. The delegate is not told in either case; it hears
    // only of selections made by touch, through selectByTouch.
    const bool selected = selection_.select(indexPath, allowsMultipleSelection_, animated,
                                            [this](const NSIndexPath& row) { return rows_.contains(row); });
    if (!indexPath) return;
    if (!selected) {
        platform::logProblem("Cannot select the missing row at " + describeRow(*indexPath));
        return;
    }
    if (scrollPosition != UITableViewScrollPositionNone) scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    selection_.deselect(indexPath, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selection_.rows().empty()) return std::nullopt;
    return *selection_.rows().begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return {selection_.rows().begin(), selection_.rows().end()};
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
    ensureModel();
    if (!rows_.contains(indexPath)) {
        platform::logProblem("Cannot scroll to the missing row at " + describeRow(indexPath));
        return;
    }
    const CGRect b = bounds();
    CGFloat y = b.origin.y;
    // Rows shown where the scroll ends get their real heights before it is decided: an
    // estimate that grows or shrinks there would leave the row short of where it was asked.
    HeightQuestions questions(*this);
    // The offset stays untouched during the rounds; only the resting place is tried out. Each
    // round works out where the scroll would end, gets the real heights there and places the rows,
    // until nothing there changes.
    for (int round = 0; round < kTableViewResolveRounds; ++round) {
        // Checked every round, as the height questions may have led to an update that removed the
        // row.
        if (!rows_.contains(indexPath)) return;
        y = offsetShowingRow(indexPath, position);
        if (!rows_.resolveEstimates(y, y + b.size.height, questions)) break;
        ensureModel();
        placeRows();
    }
    if (!rows_.contains(indexPath)) return;
    // Worked out once more because the loop may also end by running out of rounds, just after the
    // rows moved.
    y = offsetShowingRow(indexPath, position);
    setContentOffset({b.origin.x, y}, animated);
}

CGFloat UITableView::offsetShowingRow(const NSIndexPath& indexPath, UITableViewScrollPosition position) {
    const CGRect row = rectForRowAtIndexPath(indexPath);
    const CGRect b = bounds();
    const UIEdgeInsets in = contentInset();
    CGFloat y = b.origin.y;
    switch (position) {
        case UITableViewScrollPositionTop:
            y = row.origin.y - in.top;
            break;
        case UITableViewScrollPositionMiddle:
            // Centres the row in the part between the insets. With a height of 600, a top inset of
            // 64 and a row from 1000 to 1044, y is 1022 - 268 - 64 = 690, which puts the middle of
            // the row at 332 on screen.
            y = CGRectGetMidY(row) - (b.size.height - in.top - in.bottom) / 2 - in.top;
            break;
        case UITableViewScrollPositionBottom:
            y = CGRectGetMaxY(row) - b.size.height + in.bottom;
            break;
        case UITableViewScrollPositionNone:
            // Moves just as far as needed, and not at all for a row in full view. The top edge is
            // tested first, so a row that sticks out at both ends is aligned at its top.
            if (row.origin.y < b.origin.y + in.top) {
                y = row.origin.y - in.top;
            } else if (CGRectGetMaxY(row) > CGRectGetMaxY(b) - in.bottom) {
                y = CGRectGetMaxY(row) - b.size.height + in.bottom;
            }
            break;
    }
    // Rows near either end cannot reach the wanted place; the scroll stops at the limit of the
    // content instead.
    return std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
}

void UITableView::selectSectionIndexTitleAtIndex(NSInteger index) {
    if (index < 0 || index >= NSInteger(indexTitles_.size())) return;
    auto ds = dataSource();
    // Unless the data source maps titles to sections, the title's own index is taken as the
    // section.
    NSInteger section = index;
    if (ds)
        section = ds->tableViewSectionForSectionIndexTitleAtIndex(me(), indexTitles_[std::size_t(index)], index)
                      .value_or(index);
    // A data source may map a title to a section that is not there. Asking for the count also
    // loads the model if it is stale.
    if (section < 0 || section >= numberOfSections()) return;
    const CGFloat y = std::clamp(rectForSection(section).origin.y - contentInset().top, minimumContentOffset().y,
                                 maximumContentOffset().y);
    setContentOffset({contentOffset().x, y});
}

// ---- Look ---------------------------------------------------------------------------------------

void UITableView::setTableHeaderView(const UIViewRef& view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    // The rows start below this view, so all of them have to be placed again, but none has to be
    // asked its height.
    geometryDirty_ = true;
    setNeedsLayout();
}

void UITableView::setTableFooterView(const UIViewRef& view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    geometryDirty_ = true;
    setNeedsLayout();
}

void UITableView::setBackgroundView(const UIViewRef& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 is reserved for this view, and layoutVisible counts on that when it inserts cells.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Cells made later get the same values in configureCell, so only the ones on screen need
    // telling.
    for (auto& [ip, cell] : visible_) cell->applySeparator(separatorStyle_, separatorColor_, separatorInset_.left);
}

void UITableView::setSeparatorColor(const UIColorRef& color) {
    separatorColor_ = color;
    // Passing the unchanged style through its setter repaints the separators of the visible cells.
    setSeparatorStyle(separatorStyle_);
}

void UITableView::setSeparatorInset(const UIEdgeInsets& insets) {
    separatorInset_ = insets;
    setSeparatorStyle(separatorStyle_);
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    // Rows without an answer from the delegate take this value, so the recorded heights are no
    // longer valid.
    reloadData();
}

void UITableView::setEstimatedRowHeight(CGFloat height) {
    // Zero means no estimate, and negative values are taken as that.
    estimatedRowHeight_ = std::max<CGFloat>(0, height);
    reloadData();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    reloadData();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    reloadData();
}

// ---- Editing ------------------------------------------------------------------------------------

void UITableView::setEditing(bool editing, bool animated) {
    // The swiped row leaves its own editing state, with its callback, before the whole table
    // changes mode.
    if (swipedRow_) hideDeleteConfirmation();
    editing_ = editing;
    for (auto& [ip, cell] : visible_) cell->setEditing(editing, animated);
}

void UITableView::showDeleteConfirmation(const NSIndexPath& indexPath) {
    auto tv = me();
    auto ds = dataSource();
    auto d = delegate();
    // Without a data source that can commit the deletion there is no use for the button, and in
    // editing mode a swipe does not bring it up.
    if (!ds || !ds->implementsCommitEditingStyle() || editing_) return;
    // A data source without an opinion allows editing, and below, a delegate without one gets the
    // delete style. So a swipe works as soon as the commit method exists.
    if (!ds->tableViewCanEditRowAtIndexPath(tv, indexPath).value_or(true)) return;
    const auto style =
        d ? d->tableViewEditingStyleForRowAtIndexPath(tv, indexPath).value_or(UITableViewCellEditingStyleDelete)
          : UITableViewCellEditingStyleDelete;
    if (style != UITableViewCellEditingStyleDelete) return;
    const std::string title =
        d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(tv, indexPath).value_or("Delete") : "Delete";
    // Paired with the callback in hideDeleteConfirmation, which runs once for each swiped row.
    if (d) d->tableViewWillBeginEditingRowAtIndexPath(tv, indexPath);
    swipedRow_ = indexPath;
    if (auto it = visible_.find(indexPath); it != visible_.end()) {
        it->second->setShowingDeleteConfirmation(true, title);
        // Laid out at once, so the button has its frame when the next touch is tested against it.
        it->second->layoutIfNeeded();
    }
}

void UITableView::hideDeleteConfirmation() {
    if (!swipedRow_) return;
    // The row is copied and the member cleared before anything else, so a callback that ends up
    // here again returns at the top and the delegate is told once.
    const NSIndexPath ip = *swipedRow_;
    swipedRow_.reset();
    // Looks at the cells instead of the row: after an update the cell with the button may be filed
    // under another index path.
    for (auto& [p, cell] : visible_) {
        if (cell->showingDeleteConfirmation()) cell->setShowingDeleteConfirmation(false, {});
    }
    if (auto d = delegate()) d->tableViewDidEndEditingRowAtIndexPath(me(), ip);
}

// ---- Touches ------------------------------------------------------------------------------------

std::optional<NSIndexPath> UITableView::rowAtTouch(const std::shared_ptr<UITouch>& touch) {
    return indexPathForRowAtPoint(touch->locationInView(self<UIView>()));
}

void UITableView::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    if (touches.empty()) return;
    auto touch = touches.front();
    // Clears away what an earlier touch may have left before this one is judged.
    cancelPress();
    swipeConsumed_ = false;
    hideSwipeOnLift_ = false;
    if (swipedRow_) {
        // With a delete button showing, the touch either presses it or puts it away.
        auto cell = cellForRowAtIndexPath(*swipedRow_);
        auto button = cell ? cell->deleteConfirmationButton() : nullptr;
        if (button && button->pointInside(touch->locationInView(button), nullptr)) {
            // A touch on the button waits for the finger to lift, so sliding off it still avoids
            // the deletion.
            hideSwipeOnLift_ = true;
        } else {
            hideDeleteConfirmation();
        }
        // Whatever this touch did to the button, it must not go on to select a row or start
        // another swipe.
        swipeConsumed_ = true;
        return;
    }
    pressStart_ = touch->locationInView(self<UIView>());
    auto row = rowAtTouch(touch);
    if (!row) return;
    // The callback lives in press_, a part of the table, so it must not keep the table alive.
    std::weak_ptr<UITableView> weak = me();
    press_.begin(*row, [weak] {
        if (auto t = weak.lock()) t->highlightPressedRow();
    });
}

void UITableView::touchesMoved(const UITouchSet& touches, const UIEventRef&) {
    if (touches.empty() || !press_.row() || swipeConsumed_) return;
    const CGPoint p = touches.front()->locationInView(self<UIView>());
    const CGFloat dx = p.x - pressStart_.x, dy = p.y - pressStart_.y;
    // A swipe goes left by at least the set distance and more sideways than up or down. Moving 60
    // left and 60 down does not count, as the comparison is strict.
    if (dx <= -platform::kSwipeToDeleteDistance && std::fabs(dy) < std::fabs(dx)) {
        // Copied because cancelPress ends the press that holds the row.
        const NSIndexPath row = *press_.row();
        cancelPress();
        swipeConsumed_ = true;
        showDeleteConfirmation(row);
    }
}

void UITableView::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    if (touches.empty()) return;
    auto touch = touches.front();
    if (hideSwipeOnLift_ && swipedRow_) {
        hideSwipeOnLift_ = false;
        // Copied because the commit usually deletes the row, and applying that update clears
        // swipedRow_.
        const NSIndexPath row = *swipedRow_;
        auto cell = cellForRowAtIndexPath(row);
        auto button = cell ? cell->deleteConfirmationButton() : nullptr;
        const bool inside = button && button->pointInside(touch->locationInView(button), nullptr);
        if (inside) {
            if (auto ds = dataSource())
                ds->tableViewCommitEditingStyleForRowAtIndexPath(me(), UITableViewCellEditingStyleDelete, row);
        }
        // Does nothing if the update made by the commit has already put the button away; needed
        // when the finger slid off or nothing was deleted.
        hideDeleteConfirmation();
        return;
    }
    if (!press_.row() || swipeConsumed_) {
        cancelPress();
        return;
    }
    const NSIndexPath row = *press_.row();
    // A finger that lifts over another row, or over none, selects nothing.
    const bool inside = rowAtTouch(touch) == row;
    auto cell = cellForRowAtIndexPath(row);
    // A tap on a detail button goes to the delegate instead of selecting.
    if (inside && cell &&
        (cell->accessoryType() == UITableViewCellAccessoryDetailButton ||
         cell->accessoryType() == UITableViewCellAccessoryDetailDisclosureButton) &&
        !cell->accessoryView()) {
        const CGPoint p = touch->locationInView(cell);
        const CGSize s = platform::standardAccessorySize(cell->accessoryType());
        // The touch area runs from 8 points left of the accessory to the right edge of the cell,
        // which is wider than the drawn button. A custom accessory view is left to handle its own
        // touches.
        if (p.x >= cell->bounds().size.width - platform::kCellAccessoryMargin - s.width - 8) {
            cancelPress();
            if (auto d = delegate()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(me(), row);
            return;
        }
    }
    // Comes before cancelPress, which takes the highlight away again, and both come before the
    // selection. The delegate thus hears of the highlight's end before it hears of the selection.
    press_.highlightNow();
    cancelPress();
    if (inside) selectByTouch(row);
}

void UITableView::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    // The delete button stays on screen: a cancelled touch neither presses it nor puts it away.
    hideSwipeOnLift_ = false;
    cancelPress();
}

void UITableView::cancelPress() {
    std::weak_ptr<UITableView> weak = me();
    // Takes the highlight off the cell and tells the delegate. The table is held weakly, since the
    // function is handed to the press.
    press_.end([weak](const NSIndexPath& row) {
        auto t = weak.lock();
        if (!t) return;
        if (auto cell = t->cellForRowAtIndexPath(row)) cell->setHighlighted(false, false);
        if (auto d = t->delegate()) d->tableViewDidUnhighlightRowAtIndexPath(t, row);
    });
}

void UITableView::highlightPressedRow() {
    const auto& row = press_.row();
    // Selection rules apply to the highlight as well, so a row that cannot be selected by touch
    // does not light up either.
    if (!row || press_.isHighlighted() || !allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    auto tv = me();
    auto d = delegate();
    if (d && !d->tableViewShouldHighlightRowAtIndexPath(tv, *row).value_or(true)) return;
    // Recorded before the cell and the delegate are told, so a callback that ends the press finds
    // a highlight to undo.
    press_.setHighlighted(true);
    if (auto cell = cellForRowAtIndexPath(*row)) cell->setHighlighted(true, false);
    if (d) d->tableViewDidHighlightRowAtIndexPath(tv, *row);
}

void UITableView::selectByTouch(const NSIndexPath& indexPath) {
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    auto tv = me();
    auto d = delegate();
    NSIndexPath target = indexPath;
    if (d) {
        // The answer has two layers. No answer at all selects the touched row, an answer holding
        // nothing refuses the selection, and an answer with a row selects that row instead.
        if (auto answer = d->tableViewWillSelectRowAtIndexPath(tv, indexPath)) {
            if (!*answer) return;
            target = **answer;
        }
    }
    // The delegate may have named a row that does not exist, or changed the table while it was
    // asked.
    if (!rows_.contains(target)) return;
    platform::ListSelection::Delegate told;
    if (d) {
        // These refer to locals of this method and are meant for the one call below; they must not
        // be kept beyond it.
        told.didSelect = [&](const NSIndexPath& row) { d->tableViewDidSelectRowAtIndexPath(tv, row); };
        told.didDeselect = [&](const NSIndexPath& row) { d->tableViewDidDeselectRowAtIndexPath(tv, row); };
    }
    selection_.touch(target, allowsMultipleSelection_, told);
}

// ---- Updates ------------------------------------------------------------------------------------

void UITableView::reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    // The animation is not used by this method or the five after it: each records its change, and
    // the rows appear in their new places at the next layout.
    record({platform::ListChanges::ReloadSections, {}, sections});
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    record({platform::ListChanges::ReloadRows, indexPaths, {}});
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    record({platform::ListChanges::InsertRows, indexPaths, {}});
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    record({platform::ListChanges::DeleteRows, indexPaths, {}});
}

void UITableView::insertSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    record({platform::ListChanges::InsertSections, {}, sections});
}

void UITableView::deleteSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    record({platform::ListChanges::DeleteSections, {}, sections});
}

// Batches may nest, and only the outermost endUpdates applies what was recorded.
void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
    if (updateDepth_ == 0) {
        platform::logProblem("endUpdates without beginUpdates");
        return;
    }
    if (--updateDepth_ > 0) return;
    applyUpdates();
}

void UITableView::record(Update update) {
    pendingUpdates_.push_back(std::move(update));
    // Outside a batch a single change is applied right away, so the data source must already hold
    // the new rows when it is called.
    if (updateDepth_ == 0) applyUpdates();
}

void UITableView::applyUpdates() {
    // Taken out of the member first, so updates recorded by the callbacks below start a list of
    // their own.
    std::vector<Update> updates = std::move(pendingUpdates_);
    pendingUpdates_.clear();
    if (needsReload_) {
        // Nothing was asked yet: the coming reload asks everything.
        notifyDataChanged(nullptr);
        return;
    }
    auto tv = me();
    auto ds = dataSource();
    platform::ListChanges changes;
    for (const Update& u : updates) changes.add(u.kind, u.rows, u.sections);
    // The changes are mapped against the rows as the table knows them, while the data source
    // already answers with the new counts.
    const std::vector<NSInteger> oldCounts = rows_.counts();
    std::string error;
    // Follows the same rule as loadModel: none without a data source, one when it does not answer.
    // With no sections there is no count to ask for.
    const NSInteger newCount = ds ? std::max<NSInteger>(0, ds->numberOfSectionsInTableView(tv).value_or(1)) : 0;
    auto mapping = platform::mapListChanges(
        oldCounts, changes, newCount, [&](NSInteger s) { return ds->tableViewNumberOfRowsInSection(tv, s); }, error);
    if (!mapping) {
        platform::logProblem("Invalid table update: " + error + "; the table reloads");
        // Changes that cannot be mapped to the new counts leave no way to tell which rows were
        // kept, so the table reads everything anew.
        reloadData();
        return;
    }

    // Told before any height is asked, because a delegate may answer with heightForCell, and the
    // cache must by then know about the moved rows.
    if (heightCache_) heightCache_->dataChanged(&*mapping);

    // Kept rows keep their heights; new and reloaded rows are asked. With no change at all
    // every row is asked again.
    HeightQuestions questions(*this);
    // An empty beginUpdates and endUpdates pair is thus a way to have all heights asked again
    // without a reload; cells and selection stay.
    rows_.apply(*mapping, changes.empty());
    // Remembered here, since everything from this point to the questions can call out and bring
    // another update in.
    const std::uint64_t revision = rows_.revision();

    // Cells follow their rows; those of deleted and reloaded rows leave. This comes before the
    // heights are asked, so an update made from those callbacks starts from this table.
    visible_.remap(mapping->moved, [this](const NSIndexPath& ip, const auto& cell) { retireCell(ip, cell); });
    // Selected rows are carried to their new index paths along with the cells.
    selection_.remap(mapping->moved);
    if (swipedRow_) hideDeleteConfirmation();
    // Section views are filed by section number, and their titles may differ now, so they are
    // dropped and asked for again at the next layout.
    for (auto* views : {&headerViews_, &footerViews_}) {
        for (auto& [s, v] : *views) {
            if (v) v->removeFromSuperview();
        }
        views->clear();
    }
    geometryDirty_ = true;
    setNeedsLayout();
    notifyDataChanged(&*mapping);

    // An update from the callbacks above asked its own rows; one from a callback below takes
    // over the rows left unasked.
    if (revision == rows_.revision()) rows_.askHeights(questions, platform::TableRows::SectionOrder::AfterEachSection);
}
