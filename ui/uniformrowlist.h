#pragma once

#include <QListView>
#include <utility>

// A list whose rows all have the height of its first. Where a row lies is arithmetic, so no
// layout pass walks the rows: a million of them show as fast as ten. It stays a QListView, so
// assistive technologies still see a list of list items. Scrolling is by whole rows.
class TUniformRowList : public QListView {
public:
    explicit TUniformRowList(QWidget* parent);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    int rows() const;
    int rowHeight() const;
    int topRow() const;
    // The rows the viewport shows whole; at least one.
    int visibleRows() const;
    // The row at a viewport height, perhaps outside the table.
    int rowAt(int y) const;
    // The table's rows that the viewport's heights top to bottom cross; first > last if none.
    std::pair<int, int> rowsAcross(int top, int bottom) const;
    QModelIndex indexOfRow(int row) const;
    bool isListIndex(const QModelIndex& index) const;

    mutable int rowHeight_ = 0;
};
