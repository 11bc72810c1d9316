#pragma once

#include <QStringList>

// The about page's text, line by line.
QStringList AboutLines();
// Build settings (ZELTO_CONTACT_ADDRESS, ZELTO_AUTHOR): the address the about page's mail
// link opens, and the author the page and the tray menu name.
extern const char* const kContactAddress;
extern const char* const kAuthor;
