#include "platform/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("TarvikX"));
    platform::UserDefaults::standard().registerBundledDefaults();

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainAppWindow"));
    window.setWindowTitle(QStringLiteral("TarvikX"));
    window.setCentralWidget(new QLabel(QObject::tr("TarvikX"), &window));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
