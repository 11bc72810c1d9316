/*
 * Shows an address as a link and opens it on a left click or Ctrl+Enter. Both paths go through
 * OpenLink, which checks what LinkTarget builds from the text before the desktop gets it.
 */
#include "ui/hyperlinkedit.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

TcxHyperLinkEdit::TcxHyperLinkEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    setObjectName(name);
    setReadOnly(true);
    setFrame(false);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextColour(kLinkColour);
}

QString TcxHyperLinkEdit::LinkTarget() const {
    const QString address = text().trimmed();
    if (address.isEmpty()) return {};
    // " a@b " becomes "mailto:a@b", while "MAILTO:a@b" already has the prefix in another case and
    // is kept.
    return address.startsWith(kLinkPrefix, Qt::CaseInsensitive) ? address : kLinkPrefix + address;
}

void TcxHyperLinkEdit::OpenLink() const {
    // An empty target makes an invalid URL, so a blank field opens nothing. QUrl gives the scheme
    // in lower case, so "MAILTO:" passes too.
    const QUrl url(LinkTarget(), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == "mailto") QDesktopServices::openUrl(url);
}

void TcxHyperLinkEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // Dragging off the field before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenLink();
}

void TcxHyperLinkEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() & Qt::ControlModifier) {
        OpenLink();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TcxHyperLinkEdit::enterEvent(QEnterEvent* event) {
    setTextColour(kHotColour);
    QLineEdit::enterEvent(event);
}

void TcxHyperLinkEdit::leaveEvent(QEvent* event) {
    setTextColour(kLinkColour);
    QLineEdit::leaveEvent(event);
}

void TcxHyperLinkEdit::setTextColour(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Text, colour);
    setPalette(colours);
}
