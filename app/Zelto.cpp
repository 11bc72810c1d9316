// Zelto's entry: the command line's --help and --version, the application object, the main
// window, the message loop.
#include <optional>

#include "app/application.h"
#include "app/commandline.h"
#include "app/display.h"
#include "app/runtimefolder.h"
#include "app/termination.h"
#include "ui/UntMain.h"

int main(int argc, char** argv) {
    CatchTerminationSignals();
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
    NameTheUsersRuntimeFolder();
    std::optional<TZeltoApplication> application;
    CreateWithGraphicalSession([&] { application.emplace(argc, argv); });
    // A signal while the application object was being made: nothing is shown or held yet.
    if (TerminationRequested()) return 0;
    TFrmZelto FrmZelto;
    // A signal while the window was being made (a long open, the start-up's box) ends the
    // program here, as it would from the message loop.
    if (TerminationRequested()) return 0;
    FrmZelto.show();
    return TerminationRequested() ? 0 : application->exec();
}
