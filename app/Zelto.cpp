// Zelto's entry: the application object, the main window, the message loop. The command
// line is not read.
#include "app/application.h"
#include "ui/UntMain.h"

int main(int argc, char** argv) {
    TZeltoApplication application(argc, argv);
    TFrmZelto FrmZelto;
    FrmZelto.show();
    return application.exec();
}
