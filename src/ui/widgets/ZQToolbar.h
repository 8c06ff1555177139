#pragma once

#include <optional>

#include <QPointer>
#include <QToolBar>

class ZQToolbar;
class QAction;

// Answers for a toolbar: which items it allows and shows, and the item for an identifier.
class ZQToolbarDelegate
{
public:
    virtual ~ZQToolbarDelegate() = default;
    virtual QStringList toolbarAllowedItemIdentifiers(ZQToolbar *) { return {}; }
    virtual QStringList toolbarDefaultItemIdentifiers(ZQToolbar *) { return {}; }
    virtual QAction *toolbarItemForItemIdentifier(ZQToolbar *, const QString &, bool)
    {
        return nullptr;
    }
    // An empty answer means the delegate does not answer that question.
    virtual std::optional<bool> validateToolbarItem(QAction *) { return std::nullopt; }
    virtual std::optional<bool> validateUserInterfaceItem(QAction *) { return std::nullopt; }
};

// A toolbar built from item identifiers through its delegate. The standard identifiers add a
// flexible space, a fixed space or a separator. Items are shared between a window's toolbars;
// only the toolbar on show holds them (attach / detach).
class ZQToolbar : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQToolbar)

public:
    static const QString FlexibleSpaceIdentifier; // "NSToolbarFlexibleSpaceItem"
    static const QString SpaceIdentifier; // "NSToolbarSpaceItem"
    static const QString SeparatorIdentifier; // "NSToolbarSeparatorItem"

    ZQToolbar(const QString &identifier, ZQToolbarDelegate *delegate, QWidget *parent = nullptr);

    QString identifier() const { return m_identifier; }
    ZQToolbarDelegate *delegate() const { return m_delegate; }

    // Asks the delegate for its default items and puts them in place.
    void attach();
    // Gives the shared items back, so another toolbar can show them.
    void detach();

    QStringList itemIdentifiers() const;
    QAction *itemWithIdentifier(const QString &identifier) const;
    QList<QAction *> items() const { return m_items; }
    // The widget of the last item, when it is one.
    QWidget *lastItemWidget() const;

private:
    QString m_identifier;
    ZQToolbarDelegate *m_delegate; // non-owning
    QList<QAction *> m_items; // shared items are owned by whoever made them
    QList<QAction *> m_ownItems; // spaces and separators made here
};
