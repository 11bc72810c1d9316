#pragma once

#include <QString>

// The text of this application's own focused control, read directly: its whole text, or
// for a control without text its name, as the capture reads another application's.
// Throws EZeltoError with ForeignTextMessage::NoFocusedControl when no control has the focus.
QString OwnFocusedText();
