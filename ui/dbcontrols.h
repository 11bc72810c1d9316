#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

class TDataSource;

// A label showing one field of the current record; empty while the table is closed or its
// file has changed on disk.
class TcxDBLabel : public QLabel {
    Q_OBJECT
public:
    TcxDBLabel(QWidget* parent, const QString& name);
    void setDataBinding(TDataSource* dataSource, const QString& fieldName);
    void DataSetChanged();

private:
    TDataSource* dataSource_ = nullptr;
    QString fieldName_;
};

// A read-only memo showing one field of the current record; empty while the table is closed
// or its file has changed on disk.
class TcxDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    TcxDBMemo(QWidget* parent, const QString& name);
    void setDataBinding(TDataSource* dataSource, const QString& fieldName);
    void DataSetChanged();

private:
    TDataSource* dataSource_ = nullptr;
    QString fieldName_;
    QString shown_;  // the field's text last set; the memo is read-only
};
