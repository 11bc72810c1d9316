#pragma once

#include <QString>

// The program's plain message box: captioned with the application title, one OK button,
// no icon, centred on the screen, modal.
void ShowMessageBox(const QString& text);
