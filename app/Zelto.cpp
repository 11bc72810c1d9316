// Zelto's entry: the command line (--help, --version, a word to look up), one Zelto per
// session, the application object, the main window, the message loop.
#include <QMetaObject>
#include <optional>

#include "app/application.h"
#include "app/commandline.h"
#include "app/display.h"
#include "app/runtimefolder.h"
#include "app/termination.h"
#include "desktop/singleinstance.h"
#include "ui/UntMain.h"

int main(int argc, char** argv) {
    CatchTerminationSignals();
    const TCommandLine commandLine = AnswerCommandLine(argc, argv);
    if (commandLine.exitStatus) return *commandLine.exitStatus;
    NameTheUsersRuntimeFolder();
    std::optional<TZeltoApplication> application;
    CreateWithGraphicalSession([&] { application.emplace(argc, argv); });
    // A signal while the application object was being made: nothing is shown or held yet.
    if (TerminationRequested()) return 0;
    const QString word = QString::fromLocal8Bit(commandLine.word);
    TSingleInstance instance;
    // Started again in the session: the running copy shows itself (and the word), this one
    // ends. Where that copy does not answer, this one runs after all.
    if (!instance.claim() && TSingleInstance::handOver(word)) return 0;

    TFrmZelto FrmZelto;
    // From the message loop, whose error report takes what a lookup raises (a closed table).
    const auto show = [&FrmZelto](const QString& text) {
        if (text.isEmpty())
            FrmZelto.Gster1Click(nullptr);
        else
            FrmZelto.LookupForeignText(text);
    };
    QObject::connect(&instance, &TSingleInstance::showRequested, &FrmZelto, show,
                     Qt::QueuedConnection);
    // A signal while the window was being made (a long open, the start-up's box) ends the
    // program here, as it would from the message loop.
    if (TerminationRequested()) return 0;
    FrmZelto.show();
    if (!word.isEmpty())
        QMetaObject::invokeMethod(
            &FrmZelto, [&show, word] { show(word); }, Qt::QueuedConnection);
    return TerminationRequested() ? 0 : application->exec();
}
