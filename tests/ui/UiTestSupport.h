#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QString>

// What the window tests share: the folder their screenshots go to, and finding the alerts the
// program shows and their buttons.
namespace uitest {

// screenshots/ in the build folder, made when missing: written for a reader to look at, never
// committed.
inline QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("TARVIK_BUILD_DIR", QDir::currentPath())
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The shown alert of that object name; null when none is shown.
inline QMessageBox *openAlert(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->objectName() == objectName)
            return box;
    }
    return nullptr;
}

// Every alert shown now, whatever its name or parent.
inline QList<QMessageBox *> visibleAlerts()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// The alert's button of that title; null when it has none.
inline QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

} // namespace uitest
