// Zelto's entry: the command line's --help and --version, the application object, the main
// window, the message loop.
#include <optional>

#include "UntMain.h"
#include "application.h"
#include "commandline.h"
#include "display.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
    std::optional<TZeltoApplication> application;
    CreateWithGraphicalSession([&] { application.emplace(argc, argv); });
    FrmZelto = new TFrmZelto;
    FrmZelto->show();
    const int status = application->exec();
    delete FrmZelto;
    FrmZelto = nullptr;
    return status;
}
