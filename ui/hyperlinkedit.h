#pragma once

#include <QLineEdit>
#include <QString>

// A read-only mail link: a click or Ctrl+Enter hands "mailto:" plus the trimmed text to the
// desktop's mail handler. Nothing but a mailto: address is ever opened.
class TcxHyperLinkEdit : public QLineEdit {
    Q_OBJECT
public:
    TcxHyperLinkEdit(QWidget* parent, const QString& name);

    static constexpr auto kLinkPrefix = "mailto:";
    // The address the link opens, or empty when the text opens nothing.
    QString LinkTarget() const;
    void OpenLink() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setTextColour(const QColor& colour);
};
