#pragma once

#include <QLabel>
#include <QMargins>
#include <QPlainTextEdit>
#include <QString>

class TDataSource;

// A label showing one field of the current record as plain text; empty while the table is
// closed or its file has changed on disk.
class TcxDBLabel : public QLabel {
    Q_OBJECT
public:
    TcxDBLabel(QWidget* parent, const QString& name);
    void setDataBinding(TDataSource* dataSource, const QString& fieldName);
    void DataSetChanged();
    // Lays the label across its parent's top, within the margins, at a fixed height, outside
    // the parent's layout (which leaves that strip free). Its size then follows the parent's
    // width alone: a new text lays nothing out again, and one wider than the label ends in an
    // ellipsis instead of widening the parent.
    void DockTop(const QMargins& margins, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followParent();

    TDataSource* dataSource_ = nullptr;
    QString fieldName_;
    QMargins dockMargins_;
    int dockHeight_ = 0;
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
