#pragma once

#include <QStringList>

// The about page's text, line by line, and the address its mail link opens.
QStringList AboutLines();
constexpr auto kContactAddress = "zelto@example.org";
