// A foreign Qt application with one line edit; prints "ready" once it has the focus.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit edit(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    edit.show();
    edit.activateWindow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!edit.isActiveWindow() || !edit.hasFocus()) return;
        std::puts("ready");
        std::fflush(stdout);
        poll.stop();
    });
    poll.start(20);
    return app.exec();
}
