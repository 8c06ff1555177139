#include "ui/scanner/export/ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

ReportDocument::ReportDocument(const QString &templateFolder, QObject *parent)
    : QTextDocument(parent)
    , m_folder(QDir::cleanPath(templateFolder))
{ }

QVariant ReportDocument::loadResource(int type, const QUrl &name)
{
    // Only a relative name, resolved inside the folder and staying there.
    if (!name.isRelative() || name.hasQuery() || name.path().isEmpty())
        return {};
    const QString path = QDir::cleanPath(m_folder + QLatin1Char('/') + name.path());
    if (!path.startsWith(m_folder + QLatin1Char('/')))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (type == QTextDocument::ImageResource)
        return QImage::fromData(data);
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return data;
}
