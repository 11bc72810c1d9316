// A foreign Qt application: a window of line edits, the last one focused and holding the
// given text; prints "ready" once it has the focus. Usage: qt_target TEXT [EDITS]
#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int edits = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    QWidget window;
    auto* layout = new QGridLayout(&window);
    QLineEdit* edit = nullptr;
    for (int i = 0; i < edits; ++i) layout->addWidget(edit = new QLineEdit, i / 20, i % 20);
    edit->setText(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isActiveWindow() || !edit->hasFocus()) return;
        std::puts("ready");
        std::fflush(stdout);
        poll.stop();
    });
    poll.start(20);
    return app.exec();
}
