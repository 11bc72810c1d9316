#include "resources/glyph.h"

#include <QDir>
#include <QFileInfo>

QIcon glyph(const QString& name) {
#ifdef ZELTO_RENDERED_GLYPHS
    // Without Qt's SVG icon engine the build has rendered each picture at fixed sizes
    // (":/zelto/NAME/SIZE.png"); the icon picks the nearest for each scale.
    QIcon icon;
    const QDir sizes(":/zelto/" + name);
    for (const QString& file : sizes.entryList(QDir::Files)) {
        const int size = QFileInfo(file).baseName().toInt();
        icon.addFile(sizes.filePath(file), QSize(size, size));
    }
    return icon;
#else
    return QIcon(":/zelto/" + name + ".svg");
#endif
}
