// Zelto's entry: the command line's --help and --version, the application object, the main
// window, the message loop.
#include <optional>

#include "app/application.h"
#include "app/commandline.h"
#include "app/display.h"
#include "ui/UntMain.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
    std::optional<TZeltoApplication> application;
    CreateWithGraphicalSession([&] { application.emplace(argc, argv); });
    TFrmZelto FrmZelto;
    FrmZelto.show();
    return application->exec();
}
