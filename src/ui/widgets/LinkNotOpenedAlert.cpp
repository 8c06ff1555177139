#include "ui/widgets/LinkNotOpenedAlert.h"

#include "ui/widgets/ZQAlert.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

// The link as a person reads it: every escape decoded (a mail subject's "%26" is its "&"),
// except characters that would change how the line reads (line breaks, other control and
// direction characters), which keep their escapes.
QString linkForDisplay(const QUrl &url)
{
    const QString decoded = QUrl::fromPercentEncoding(url.toEncoded());
    QString shown;
    shown.reserve(decoded.size());
    for (const char32_t c : decoded.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown += QString::fromLatin1(QUrl::toPercentEncoding(character));
            break;
        default:
            shown += character;
        }
    }
    return shown;
}

} // namespace

QMessageBox *showLinkNotOpenedAlert(
    QWidget *window, const QString &title, const QUrl &url, const QString &informativeText)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, title,
        QCoreApplication::translate(
            "LinkNotOpenedAlert", "No application on this computer opens the link “%1”.")
            .arg(linkForDisplay(url)),
        QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("linkNotOpenedAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(informativeText);
    ZQAlert::fitInformativeText(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}

} // namespace ui
