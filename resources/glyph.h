#pragma once

#include <QIcon>
#include <QString>

// A picture of resources/svg by its name ("ilk", "zelto"), drawn sharp at every screen scale.
QIcon glyph(const QString& name);
