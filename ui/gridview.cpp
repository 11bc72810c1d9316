/*
 * Presents a table's records to a list as one read-only column and keeps list and table cursor in
 * step. The row count is cached in rows_, which changes only inside a model reset. Cursor moves go
 * out through CurrentRecordChanged, and the list's own moves come in through MoveTo, which needs a
 * data source set first.
 */
#include "ui/gridview.h"

#include "data/datasource.h"
#include "data/table.h"

TcxGridDBColumn::TcxGridDBColumn(QObject* view, const QString& name) : QObject(view) {
    setObjectName(name);
}

TcxGridDBTableView::TcxGridDBTableView(QObject* owner, const QString& name)
    : QAbstractListModel(owner) {
    setObjectName(name);
}

void TcxGridDBTableView::setDataSource(TDataSource* dataSource) {
    dataSource_ = dataSource;
    connect(dataSource_, &TDataSource::DataChange, this, &TcxGridDBTableView::dataSetDataChanged);
}

int TcxGridDBTableView::tableRowCount() const {
    const TJetTable* table = dataSource_ ? dataSource_->DataSet() : nullptr;
    return table && table->Active() ? table->RecordCount() : 0;
}

void TcxGridDBTableView::DataSetActiveChanged() {
    beginResetModel();
    rows_ = tableRowCount();
    endResetModel();
    const TJetTable* table = dataSource_ ? dataSource_->DataSet() : nullptr;
    // A count above 0 implies a data source and an open table, so table is not null when RecNo is
    // read.
    emit CurrentRecordChanged(rows_ > 0 ? table->RecNo() : -1);
}

void TcxGridDBTableView::dataSetDataChanged() {
    // A different count means rows came or went, so the model is reset; otherwise only the
    // cursor's row is announced.
    if (tableRowCount() != rows_) {
        DataSetActiveChanged();
        return;
    }
    emit CurrentRecordChanged(rows_ > 0 ? dataSource_->DataSet()->RecNo() : -1);
}

void TcxGridDBTableView::MoveTo(int row) {
    TJetTable* table = dataSource_->DataSet();
    if (row != table->RecNo()) table->MoveTo(row);
}

int TcxGridDBTableView::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant TcxGridDBTableView::data(const QModelIndex& index, int role) const {
    // With no data source rows_ is 0, so this test also guards the pointer used below.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    return dataSource_->DataSet()->headword(index.row());
}

Qt::ItemFlags TcxGridDBTableView::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

TcxGridLevel::TcxGridLevel(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}
