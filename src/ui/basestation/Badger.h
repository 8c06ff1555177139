#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>

class BadgeView;

// Puts transfer rates on the application's tile: the tray entry, which stands for the dock
// tile here. It takes the tile's picture over with its own view, but the tile shows that view
// only when it is redrawn, which happens only when rates are handed in or quitting is marked.
class Badger : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Badger)

public:
    // The tile is the application's tray entry unless another is given.
    explicit Badger(QObject *parent = nullptr);
    explicit Badger(QSystemTrayIcon *tile, QObject *parent = nullptr);
    ~Badger() override;

    BadgeView *badgeView() const { return m_view.get(); }
    QSystemTrayIcon *tile() const { return m_tile; }

    void updateBadgeWithDownloadUpload(double download, double upload);
    void clearCompleted();
    void setQuitting();

private:
    // The tile shows the view's picture.
    void display();

    QPointer<QSystemTrayIcon> m_tile;
    std::unique_ptr<BadgeView> m_view;
    QSet<QString> m_completed;
};
