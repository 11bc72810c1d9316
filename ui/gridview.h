#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>

class TDataSource;
class TcxGridTableViewStyleSheet;

enum class TcxDataSortOrder { soNone, soAscending, soDescending };

// A column of the headword list: the field it shows and the sort order that marks it for
// the search box. The order never re-sorts rows.
class TcxGridDBColumn : public QObject {
    Q_OBJECT
public:
    explicit TcxGridDBColumn(QObject* view, const QString& name);

    QString FieldName;
    TcxDataSortOrder SortOrder = TcxDataSortOrder::soNone;
};

// The list's data in grid mode: rows are read from the table only when the view paints them,
// in the table's own order, so a million rows cost nothing up front.
class TcxGridDBTableView : public QAbstractListModel {
    Q_OBJECT
public:
    TcxGridDBTableView(QObject* owner, const QString& name);

    void setDataSource(TDataSource* dataSource);
    TDataSource* DataSource() const { return dataSource_; }
    void setStyles(TcxGridTableViewStyleSheet* styleSheet) { styles_ = styleSheet; }
    TcxGridTableViewStyleSheet* Styles() const { return styles_; }

    QList<TcxGridDBColumn*> Columns;

    // The table was opened, closed or re-read: the rows start afresh.
    void DataSetActiveChanged();
    // The list's own moves go to the table's cursor.
    void MoveTo(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The table's cursor now stands on this row (-1: no row).
    void CurrentRecordChanged(int row);

private:
    void dataSetDataChanged();
    int tableRowCount() const;

    TDataSource* dataSource_ = nullptr;
    TcxGridTableViewStyleSheet* styles_ = nullptr;
    int rows_ = 0;
};

// Binds the list widget to the view it shows.
class TcxGridLevel : public QObject {
    Q_OBJECT
public:
    TcxGridLevel(QObject* owner, const QString& name);

    TcxGridDBTableView* GridView = nullptr;
};
