/*
 * Relays the current table's DataChange as its own signal.
 */
#include "data/datasource.h"

#include "data/table.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

void TDataSource::setDataSet(TJetTable* table) {
    // Setting the same table again would otherwise relay each change twice.
    if (table_) disconnect(table_, &TJetTable::DataChange, this, &TDataSource::DataChange);
    table_ = table;
    if (table_) connect(table_, &TJetTable::DataChange, this, &TDataSource::DataChange);
}

TJetTable* TDataSource::DataSet() const { return table_; }
