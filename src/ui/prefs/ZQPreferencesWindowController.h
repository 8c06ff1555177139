#pragma once

#include "ui/prefs/ZQPreferencesViewController.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

class QAction;
class QActionGroup;
class QToolBar;

// A preferences window: a toolbar whose items select panes, the selected pane filling the
// window, which takes the pane's size and keeps its top-left corner. It remembers the selected
// pane, its place and each pane's size in the settings. A null entry among the panes is a
// flexible space in the toolbar.
class ZQPreferencesWindowController : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPreferencesWindowController)

public:
    static inline const QString DidChangeViewNotification
        = QStringLiteral("ZQPreferencesWindowControllerDidChangeViewNotification");
    static inline const QString SelectedIdentifierKey
        = QStringLiteral("ZQPreferences Selected Identifier View");
    static inline const QString FrameTopLeftKey = QStringLiteral("ZQPreferences Frame Top Left");
    // "%1" is the pane's identifier.
    static inline const QString FrameKeyFormat = QStringLiteral("ZQPreferences %1 Frame");
    static inline const QString FlexibleSpaceIdentifier
        = QStringLiteral("NSToolbarFlexibleSpaceItem");

    // Takes the panes (null entries allowed) as children.
    explicit ZQPreferencesWindowController(
        const QList<ZQPreferencesViewController *> &viewControllers,
        const QString &title = QString(), QWidget *parent = nullptr);
    ~ZQPreferencesWindowController() override;

    QList<ZQPreferencesViewController *> viewControllers() const { return m_viewControllers; }
    void addViewController(ZQPreferencesViewController *viewController);
    QString title() const { return m_title; }

    ZQPreferencesViewController *firstViewController() const;
    ZQPreferencesViewController *viewControllerForIdentifier(const QString &identifier) const;
    QStringList toolbarItemIdentifiers() const;
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *toolbarItemForIdentifier(const QString &identifier) const;
    // The identifier of the toolbar's checked item.
    QString selectedToolbarItemIdentifier() const;

    int indexOfSelectedController() const;
    void selectControllerAtIndex(int index);
    void selectControllerWithIdentifier(const QString &identifier);
    void goNextTab();
    void goPreviousTab();
    void setSelectedViewController(ZQPreferencesViewController *viewController);
    ZQPreferencesViewController *selectedViewController() const;
    bool windowShouldClose();

    // "{x, y}" and "{{x, y}, {w, h}}"; malformed texts give nothing.
    static QString stringFromPoint(const QPoint &point);
    static std::optional<QPoint> pointFromString(const QString &text);
    static QString stringFromRect(const QRect &rect);
    static std::optional<QRect> rectFromString(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void windowDidLoad();
    void insertToolbarItem(ZQPreferencesViewController *viewController);
    void toolbarItemDidClick(QAction *item);
    void checkToolbarItem(const QString &identifier);
    void windowDidMove();
    void windowDidResize();
    bool resizable(ZQPreferencesViewController *pane, Qt::Orientation direction) const;

    QList<ZQPreferencesViewController *> m_viewControllers;
    QHash<QString, QRect> m_minimumViewRects; // <pane identifier, the pane's first size>
    QString m_title;
    QPointer<ZQPreferencesViewController> m_selectedViewController;
    QToolBar *m_toolbar;
    QActionGroup *m_toolbarItems;
    QHash<QString, QAction *> m_itemsByIdentifier;
    bool m_changingPane = false;
};
