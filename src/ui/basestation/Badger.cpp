/*
 * Turns transfer rates into the picture of a tray icon. Both constructors make a 40 by 40
 * BadgeView; the default one looks for the tray icon of an application delegate that is a direct
 * child of the application. updateBadgeWithDownloadUpload redraws only when a rate changed, while
 * setQuitting always redraws. display does nothing without a tile.
 */
#include "ui/basestation/Badger.h"

#include "ui/basestation/BadgeView.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The application's tray entry, without making the application's delegate where there is none.
QSystemTrayIcon *applicationTile()
{
    // Only a direct child of the application counts; with no application object or no such child,
    // there is no tile.
    auto *app = qApp ? qApp->findChild<TarvikX_AppDelegate *>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
    return app ? app->trayIcon() : nullptr;
}

} // namespace

Badger::Badger(QObject *parent)
    : Badger(applicationTile(), parent)
{ }

Badger::Badger(QSystemTrayIcon *tile, QObject *parent)
    : QObject(parent)
    , m_tile(tile)
    , m_view(std::make_unique<BadgeView>(QRect(0, 0, 40, 40)))
{ }

Badger::~Badger() = default;

void Badger::updateBadgeWithDownloadUpload(double download, double upload)
{
    // The rates are compared exactly, so handing in the same rates again causes no redraw.
    const bool changed = download != m_view->downloadRate() || upload != m_view->uploadRate();
    m_view->setDownloadRate(download);
    m_view->setUploadRate(upload);
    if (changed)
        display();
}

void Badger::clearCompleted()
{
    const bool held = !m_completed.isEmpty();
    m_completed.clear();
    // The tray's text stands for the tile's badge label.
    if (held && m_tile)
        m_tile->setToolTip(QString());
}

void Badger::setQuitting()
{
    clearCompleted();
    m_view->setQuitting(true);
    display();
}

void Badger::display()
{
    if (m_tile)
        m_tile->setIcon(QIcon(QPixmap::fromImage(m_view->renderedImage())));
}
