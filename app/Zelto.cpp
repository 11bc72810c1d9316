// Zelto's entry: the application object, the main window, the message loop. The command
// line is not read.
#include "UntMain.h"
#include "application.h"
#include "termination.h"

int main(int argc, char** argv) {
    TZeltoApplication application(argc, argv);
    FrmZelto = new TFrmZelto;
    // A signal while the window was being made (a long open, the start-up's box) ends the
    // program here, as it would from the message loop.
    if (!TerminationRequested()) FrmZelto->show();
    const int status = TerminationRequested() ? 0 : application.exec();
    delete FrmZelto;
    FrmZelto = nullptr;
    return status;
}
