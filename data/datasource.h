#pragma once

#include <QObject>

class TJetTable;

// Links a table to the controls that show it and passes on its data-change notification.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    void setDataSet(TJetTable* table);
    TJetTable* DataSet() const;

signals:
    void DataChange();

private:
    TJetTable* table_ = nullptr;
};
