// A Qt program for the capture's tests: Qt's widgets are no Win32 controls, and only UI
// Automation reaches them. One window whose one widget has the focus, of the kind the
// argument names (line, multiline, password, button).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString kind = application.arguments().value(1);
    QWidget window;
    // A title worth reading, which the capture must never take for the text.
    window.setWindowTitle(QStringLiteral("Başlık"));
    auto* layout = new QVBoxLayout(&window);
    QWidget* focused = nullptr;
    if (kind == u"multiline") {
        focused = new QTextEdit;
    } else if (kind == u"button") {
        focused = new QPushButton(QStringLiteral("Düğme"));
    } else {
        auto* line = new QLineEdit;
        if (kind == u"password") line->setEchoMode(QLineEdit::Password);
        focused = line;
    }
    layout->addWidget(focused);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    focused->setFocus();
    return application.exec();
}
