/*
 * Tries the file name extensions in a fixed order under one resource folder and returns the first
 * picture that loads.
 */
#include "platform/widgets/pictures.h"

#include <QFile>

namespace platform {

QPixmap findResourcePicture(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return {};
    }
    const QString base = QStringLiteral(":/pictures/") + name;
    for (const char* extension : {".png", ".bmp", ".xpm", ""}) {
        const QString path = base + QLatin1String(extension);
        if (QFile::exists(path)) {
            QPixmap picture(path);
            // An existing file that fails to load does not end the search.
            if (!picture.isNull()) {
                return picture;
            }
        }
    }
    return {};
}

}  // namespace platform
