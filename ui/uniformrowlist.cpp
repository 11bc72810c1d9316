/*
 * Places, hit-tests, selects and paints list rows from two numbers: the vertical scroll bar's
 * value, which is the top row, and one cached row height. rowAt turns a viewport height into a
 * row, and visualRect turns a row into pixels. A layout drops the cached height and sets the
 * scroll range again, so scrollTo, key moves, selection and painting run a pending layout before
 * they use either number.
 */
#include "ui/uniformrowlist.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {

// Half the int range leaves room for QRect to add a width or height to a clamped position without
// overflow.
int clampedToInt(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2)); }

}  // namespace

TUniformRowList::TUniformRowList(QWidget* parent) : QListView(parent) { setUniformItemSizes(true); }

int TUniformRowList::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// Measured from row 0 on first use after a layout; 0 in the cache means not yet measured. An empty
// list gets 1 without caching it, so the real height is taken once rows arrive, and callers can
// divide by the result.
int TUniformRowList::rowHeight() const {
    if (rowHeight_ == 0 && rows() > 0 && itemDelegate()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        rowHeight_ = std::max(1, itemDelegate()->sizeHint(option, indexOfRow(0)).height());
    }
    return std::max(rowHeight_, 1);
}

int TUniformRowList::topRow() const { return verticalScrollBar()->value(); }

int TUniformRowList::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

int TUniformRowList::rowAt(int y) const {
    // Rounded down for heights above the viewport too.
    const int h = rowHeight();
    // Division truncates towards zero, so negative heights are shifted first: with 20-pixel rows,
    // y = -1 and y = -20 both give the row above the top one, y = -21 the one before it.
    return topRow() + (y >= 0 ? y / h : (y - h + 1) / h);
}

std::pair<int, int> TUniformRowList::rowsAcross(int top, int bottom) const {
    return {std::max(rowAt(top), 0), std::min(rowAt(bottom), rows() - 1)};
}

QModelIndex TUniformRowList::indexOfRow(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

bool TUniformRowList::isListIndex(const QModelIndex& index) const {
    return index.isValid() && index.model() == model() && index.parent() == rootIndex() &&
           index.column() == modelColumn();
}

QRect TUniformRowList::visualRect(const QModelIndex& index) const {
    if (!isListIndex(index)) return {};
    const int h = rowHeight();
    // Multiplied in 64 bits: 200 million rows of 20 pixels already exceed an int.
    return {-horizontalOffset(), clampedToInt(qint64(index.row() - topRow()) * h),
            viewport()->width(), h};
}

QModelIndex TUniformRowList::indexAt(const QPoint& point) const {
    // Heights above the viewport are refused here, since rowAt would turn them into real rows
    // scrolled out of sight.
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0) return {};
    const int row = rowAt(point.y());
    return row < rows() ? indexOfRow(row) : QModelIndex();
}

void TUniformRowList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!isListIndex(index)) return;
    // A reset not yet laid out still has the old rows' scroll range.
    executeDelayedItemsLayout();
    const int row = index.row();
    const int shown = visibleRows();
    int top = topRow();
    switch (hint) {
        case PositionAtTop:
            top = row;
            break;
        case PositionAtBottom:
            top = row - shown + 1;
            break;
        // With 10 rows shown, row 50 gives top 45, while row 3 gives 3 - 4 / 2 = 1.
        case PositionAtCenter:
            // Near the top only the rows above can be centred around, as in Qt's own lists.
            top = row - std::min(row + 1, shown) / 2;
            break;
        case EnsureVisible:
            if (row < top)
                top = row;
            else if (row >= top + shown)
                top = row - shown + 1;
            break;
    }
    // The scroll bar limits the value to its range, so a top before the first row or past the last
    // page needs no check above.
    verticalScrollBar()->setValue(top);
}

void TUniformRowList::doItemsLayout() {
    // The rows' height may have changed with the font or the style; nothing else is laid out.
    rowHeight_ = 0;
    // Passes over QListView's own layout of items; the base class calls updateGeometries, which
    // measures the row again and resets the scroll range.
    QAbstractItemView::doItemsLayout();
}

int TUniformRowList::horizontalOffset() const { return horizontalScrollBar()->value(); }

int TUniformRowList::verticalOffset() const { return clampedToInt(qint64(topRow()) * rowHeight()); }

QModelIndex TUniformRowList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    executeDelayedItemsLayout();
    const int count = rows();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return indexOfRow(0);
    // A page key moves one row less than is shown, 9 for 10, but at least 1 so that it still moves
    // in a tiny view.
    const int page = std::max(1, visibleRows() - 1);
    int row = current.row();
    switch (action) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= page;
            break;
        case MovePageDown:
            row += page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = count - 1;
            break;
        case MoveLeft:
        case MoveRight:
            break;
    }
    return indexOfRow(std::clamp(row, 0, count - 1));
}

void TUniformRowList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    executeDelayedItemsLayout();
    const QRect area = rect.normalized();
    const auto [first, last] = rowsAcross(area.top(), area.bottom());
    QItemSelection selection;
    if (first <= last && area.right() >= 0 && area.left() < viewport()->width())
        selection.select(indexOfRow(first), indexOfRow(last));
    // Empty too: a click below the last row clears the selection, as in any list.
    selectionModel()->select(selection, command);
}

QRegion TUniformRowList::visualRegionForSelection(const QItemSelection& selection) const {
    const int top = topRow();
    const int bottom = top + visibleRows();  // the partly shown row under the whole ones too
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn())
            continue;
        // Clipped to the rows on screen, so a selected range of a million rows still costs one
        // small rectangle.
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last) continue;
        region += QRect(visualRect(indexOfRow(first)).topLeft(),
                        visualRect(indexOfRow(last)).bottomRight());
    }
    return region;
}

void TUniformRowList::updateGeometries() {
    const int shown = visibleRows();
    // The maximum is the top row that puts the last row at the bottom: 100 rows with 10 shown give
    // 90.
    verticalScrollBar()->setRange(0, std::max(0, rows() - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // Rows are as wide as the view: nothing to scroll across.
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

// dy is in scroll bar steps, here rows, so 3 moves the pixels by three row heights. A jump of a
// whole view or more leaves nothing to reuse and repaints instead.
void TUniformRowList::scrollContentsBy(int dx, int dy) {
    if (std::abs(dy) >= visibleRows())
        viewport()->update();
    else
        viewport()->scroll(dx, dy * rowHeight());
}

void TUniformRowList::verticalScrollbarValueChanged(int value) {
    // Qt's own also asks the display server where the pointer is, to move the hover along: a
    // round trip for each key that scrolls the list, and the rows draw no hover.
    if (value == verticalScrollBar()->maximum() && model() && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void TUniformRowList::paintEvent(QPaintEvent* event) {
    executeDelayedItemsLayout();
    if (!model() || !itemDelegate()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Kept aside because one option serves all rows; without the reset in the loop, one row's
    // selected or focus state would carry over to the next.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRegion& region = event->region();
    const QRect bounds = region.boundingRect();
    const auto [first, last] = rowsAcross(bounds.top(), bounds.bottom());
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOfRow(row);
        option.rect = visualRect(index);
        // Between the rows a key moved the current row from and to, nothing changed.
        if (!region.intersects(option.rect)) continue;
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current) option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}
