#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// XML property lists as QVariant trees: dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qlonglong, real -> double, true/false -> bool,
// date -> QDateTime (UTC), data -> QByteArray.
namespace PropertyList {

// An invalid QVariant and a reason in *error when the text is not a well-formed plist.
QVariant parse(const QByteArray &xml, QString *error = nullptr);
QVariant readFile(const QString &path, QString *error = nullptr);

QByteArray serialize(const QVariant &value);
// Writes through a temporary file and a rename, so a crash leaves the old file or the new one.
bool writeFile(const QString &path, const QVariant &value, QString *error = nullptr);

} // namespace PropertyList

} // namespace platform
