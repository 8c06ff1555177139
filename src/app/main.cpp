#include "ui/shell/TarvikX_AppDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("TarvikX"));
    QApplication::setApplicationDisplayName(QStringLiteral("TarvikX"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Papirus"));

    auto *delegate = TarvikX_AppDelegate::instance();
    QTimer::singleShot(0, delegate, &TarvikX_AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
