#pragma once

#include <QString>

#include "ui/uniformrowlist.h"

class QMenu;
class TcxGridLevel;
class TcxGridDBTableView;

// The headword list: one column, no header, no editing, horizontal grid lines, the looks of
// its view's style sheet. It follows the table's cursor and moves it, and searches the
// headwords incrementally while it has the focus.
class TcxGrid : public TUniformRowList {
    Q_OBJECT
public:
    TcxGrid(QWidget* parent, const QString& name);

    void setLevel(TcxGridLevel* level);
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // The text an empty list shows, for every list of the program.
    static QString NoDataToDisplayText;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followRecord(int row);
    bool incrementalSearch(const QString& text);
    bool moveTableCursor(int key);
    TcxGridDBTableView* view() const;

    QMenu* popupMenu_ = nullptr;
    QString searchText_;
    bool following_ = false;
};
