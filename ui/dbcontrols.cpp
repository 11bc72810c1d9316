#include "ui/dbcontrols.h"

#include "data/datasource.h"
#include "data/table.h"
#include "ui/errorreport.h"

namespace {

// Nothing from a file changed on disk: the window reads it again in a moment.
QString currentFieldText(const TDataSource* dataSource, const QString& fieldName) {
    const TJetTable* table = dataSource ? dataSource->DataSet() : nullptr;
    return table && table->Active() && table->RecordCount() > 0 && !table->FileChanged()
               ? table->FieldByName(fieldName)
               : QString();
}

}  // namespace

TcxDBLabel::TcxDBLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
}

void TcxDBLabel::setDataBinding(TDataSource* dataSource, const QString& fieldName) {
    dataSource_ = dataSource;
    fieldName_ = fieldName;
    connect(dataSource_, &TDataSource::DataChange, this, Reported([this] { DataSetChanged(); }));
}

void TcxDBLabel::DataSetChanged() { setText(currentFieldText(dataSource_, fieldName_)); }

TcxDBMemo::TcxDBMemo(QWidget* parent, const QString& name) : QPlainTextEdit(parent) {
    setObjectName(name);
    setReadOnly(true);
    setTabChangesFocus(true);
}

void TcxDBMemo::setDataBinding(TDataSource* dataSource, const QString& fieldName) {
    dataSource_ = dataSource;
    fieldName_ = fieldName;
    connect(dataSource_, &TDataSource::DataChange, this, Reported([this] { DataSetChanged(); }));
}

void TcxDBMemo::DataSetChanged() {
    // A search that stays on the entry shown changes nothing here: no new layout, no repaint.
    const QString text = currentFieldText(dataSource_, fieldName_);
    if (text == shown_) return;
    shown_ = text;
    setPlainText(text);
}
