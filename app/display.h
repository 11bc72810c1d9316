#pragma once

#include <functional>

// Runs makeApplication (which creates the application object) so that failing to reach
// a display ends the program with one line saying it needs a graphical session, and
// status 1, instead of Qt's abort. Qt's messages on the way are held back and shown only
// when the application object stands.
void CreateWithGraphicalSession(const std::function<void()>& makeApplication);
