#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform::Paths {

QString dataHome()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(path);
    return path;
}

QString storeFolder()
{
    return dataHome() + QStringLiteral("/Tarvik");
}

} // namespace platform::Paths
