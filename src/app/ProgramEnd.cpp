#include "app/ProgramEnd.h"

#include "ui/shell/TarvikX_AppDelegate.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

void app::endProgram(TarvikX_AppDelegate *delegate)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : std::as_const(windows)) {
        if (window && !window->parentWidget())
            delete window.data();
    }
    delete delegate;
}
