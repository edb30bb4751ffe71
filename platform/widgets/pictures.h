#pragma once

#include <functional>

#include <QPixmap>
#include <QString>

namespace platform {

// Finds the picture a template names (icons, picture buttons); a null pixmap when
// there is none, and the control then shows no picture.
using PictureLookup = std::function<QPixmap(const QString& name)>;

// Looks in the program's Qt resources: ":/pictures/<name>" with the extension
// .png, .bmp or .xpm, or as given.
QPixmap findResourcePicture(const QString& name);

}  // namespace platform
