#include "ui/searchbox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

namespace {

bool isTab(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

bool endsEditing(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
           key->key() == Qt::Key_Escape;
}

// The box's background with a share of red in it: light pink on a light desktop, a dark red
// on a dark one, under the desktop's own text colour either way.
QColor notFoundTint(const QColor& base) {
    constexpr double kShare = 0.35;
    const QColor red(255, 80, 80);
    const auto mix = [&](int from, int to) { return int(from + (to - from) * kShare); };
    return QColor(mix(base.red(), red.red()), mix(base.green(), red.green()),
                  mix(base.blue(), red.blue()));
}

}  // namespace

TdxBarEdit::TdxBarEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    setObjectName(name);
    // Right-clicks go to the toolbar manager's menu, as anywhere on a toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);
}

QString TdxBarEdit::CurrentText() const { return editing_ ? text().left(kMaxTextLength) : stored_; }

void TdxBarEdit::setStoredText(const QString& text) {
    stored_ = text;
    if (!editing_) setText(stored_);
    showMark();
}

void TdxBarEdit::MarkNotFound(bool notFound) {
    notFound_ = notFound && !text().isEmpty();
    notFoundText_ = text();
    showMark();
}

void TdxBarEdit::showMark() {
    // A mark for a text the box no longer shows (the editor closed on its stored text).
    if (notFound_ && text() != notFoundText_) notFound_ = false;
    QPalette colours;
    if (notFound_) {
        const QPalette desktop = parentWidget() ? parentWidget()->palette() : QPalette();
        colours.setColor(QPalette::Base, notFoundTint(desktop.color(QPalette::Base)));
        colours.setColor(QPalette::Text, desktop.color(QPalette::Text));
    }
    // An empty palette gives the box the desktop's colours back.
    setPalette(colours);
}

void TdxBarEdit::FocusEditor() {
    // A hidden box (the about page showing) must not take the keys meant for what shows.
    if (!isVisibleTo(window())) return;
    if (hasFocus()) {
        if (!editing_) openEditor();
        selectAll();
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

void TdxBarEdit::openEditor() {
    editing_ = true;
    setText(stored_);
    selectAll();
}

void TdxBarEdit::closeEditor() {
    editing_ = false;
    setText(stored_);
    showMark();
}

void TdxBarEdit::storeTypedText() { stored_ = text().left(kMaxTextLength); }

bool TdxBarEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The box takes Tab itself, so Ctrl+Tab does not switch pages from here.
        if (isTab(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && isTab(static_cast<QKeyEvent*>(event))) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void TdxBarEdit::keyPressEvent(QKeyEvent* event) {
    if (!editing_) openEditor();
    if (isTab(event)) {
        if (!(event->modifiers() & Qt::ControlModifier)) {
            storeTypedText();
            selectAll();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        storeTypedText();
        closeEditor();
        emit EditorClosed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        closeEditor();
        emit EditorClosed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TdxBarEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // Alt goes to the menu keys, never to the box; held keys report one release.
    const bool alt = event->key() == Qt::Key_Alt || (event->modifiers() & Qt::AltModifier);
    if (!editing_ || endsEditing(event) || alt || event->isAutoRepeat()) return;
    emit KeyUp(event);
}

void TdxBarEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    openEditor();
    openedByClick_ = event->reason() == Qt::MouseFocusReason;
}

void TdxBarEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    openedByClick_ = openingClickHeld_ = false;
    if (!editing_) return;
    closeEditor();
    // The window keeps this box as its focus widget when the application or a popup takes
    // the focus; the editor must not reopen by itself when they give it back.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        emit EditorClosed();
}

void TdxBarEdit::mousePressEvent(QMouseEvent* event) {
    if (openedByClick_ || !editing_) {
        if (!editing_) openEditor();
        openedByClick_ = false;
        openingClickHeld_ = true;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TdxBarEdit::mouseMoveEvent(QMouseEvent* event) {
    if (openingClickHeld_) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TdxBarEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (openingClickHeld_) {
        openingClickHeld_ = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
