#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

// A read-only mail link: a click or Ctrl+Enter hands "mailto:" plus the trimmed text to the
// desktop's mail handler. Nothing but a mailto: address is ever opened.
class TcxHyperLinkEdit : public QLineEdit {
    Q_OBJECT
public:
    TcxHyperLinkEdit(QWidget* parent, const QString& name);

    static constexpr auto kLinkPrefix = "mailto:";
    // Maroon; black while the pointer is over it.
    static constexpr QColor kLinkColour{0x80, 0, 0};
    static constexpr QColor kHotColour{0, 0, 0};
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
