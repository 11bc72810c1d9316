#include "ui/dbcontrols.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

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
    setTextFormat(Qt::PlainText);
}

void TcxDBLabel::DockTop(const QMargins& margins, int height) {
    dockMargins_ = margins;
    dockHeight_ = height;
    parentWidget()->installEventFilter(this);
    followParent();
}

void TcxDBLabel::followParent() {
    const int width = parentWidget()->width() - dockMargins_.left() - dockMargins_.right();
    // A size fixed both ways: Qt then asks no layout to make room for a new text.
    setFixedSize(std::max(width, 0), dockHeight_);
    move(dockMargins_.left(), dockMargins_.top());
}

bool TcxDBLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
    return QLabel::eventFilter(watched, event);
}

void TcxDBLabel::paintEvent(QPaintEvent* event) {
    const QRect room = contentsRect();
    if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, room.width()),
                          foregroundRole());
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
    // Nothing is typed here to undo, and an entry shown must not stay in an undo stack.
    document()->setUndoRedoEnabled(false);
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
    // One edit of the whole text: setPlainText also rebuilds the document and lays the new
    // text out only to select it, a layout the next paint makes again for the lines in view.
    QTextCursor all(document());
    all.beginEditBlock();
    all.setPosition(document()->characterCount() - 1, QTextCursor::KeepAnchor);
    all.insertText(text);
    all.endEditBlock();
    // The start of the new entry in view, the caret there, as a new text shows.
    setTextCursor(QTextCursor(document()));
}
