// Zelto's entry: the application object, the main window, the message loop. The command
// line is not read.
#include "app/application.h"
#include "app/termination.h"
#include "ui/UntMain.h"

int main(int argc, char** argv) {
    TZeltoApplication application(argc, argv);
    TFrmZelto FrmZelto;
    // A signal while the window was being made (a long open, the start-up's box) ends the
    // program here, as it would from the message loop.
    if (TerminationRequested()) return 0;
    FrmZelto.show();
    return TerminationRequested() ? 0 : application.exec();
}
