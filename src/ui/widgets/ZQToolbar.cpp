/*
 * Builds a toolbar's actions from the identifiers its delegate lists, in that order. The three
 * standard identifiers become spacer and separator actions made and owned here, and any other
 * identifier is looked up through the delegate. m_items holds everything shown, and m_ownItems
 * holds the part to delete. detach empties both, and attach always starts with detach.
 */
#include "ui/widgets/ZQToolbar.h"

#include "ui/widgets/ZQToolbarItem.h"

#include <QWidgetAction>

const QString ZQToolbar::FlexibleSpaceIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString ZQToolbar::SpaceIdentifier = QStringLiteral("NSToolbarSpaceItem");
const QString ZQToolbar::SeparatorIdentifier = QStringLiteral("NSToolbarSeparatorItem");

ZQToolbar::ZQToolbar(const QString &identifier, ZQToolbarDelegate *delegate, QWidget *parent)
    : QToolBar(parent)
    , m_identifier(identifier)
    , m_delegate(delegate)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void ZQToolbar::attach()
{
    // Detaching first means a repeated attach neither doubles the items nor leaks the spacers it
    // made before.
    detach();
    if (!m_delegate)
        return;
    for (const QString &id : m_delegate->toolbarDefaultItemIdentifiers(this)) {
        QAction *action = nullptr;
        if (id == FlexibleSpaceIdentifier || id == SpaceIdentifier) {
            auto *spacer = new QWidget;
            // A flexible space expands into spare width; a fixed space is 16 pixels wide.
            if (id == FlexibleSpaceIdentifier)
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                spacer->setFixedWidth(16);
            auto *widgetAction = new ZQToolbarItem(id, this);
            widgetAction->setDefaultWidget(spacer);
            action = widgetAction;
            m_ownItems.append(action);
        } else if (id == SeparatorIdentifier) {
            action = new ZQToolbarItem(id, this);
            action->setSeparator(true);
            m_ownItems.append(action);
        } else {
            action = m_delegate->toolbarItemForItemIdentifier(this, id, true);
        }
        // An identifier the delegate has no item for is skipped, leaving no gap.
        if (!action)
            continue;
        addAction(action);
        m_items.append(action);
        // Validation runs after addAction because validate looks for its toolbar among the
        // action's associated objects, which only include this bar once the action is added.
        if (auto *item = qobject_cast<ZQToolbarItem *>(action))
            item->validate();
    }
}

void ZQToolbar::detach()
{
    // Delegate items are only removed, not deleted, since another toolbar may show them next.
    for (QAction *action : std::as_const(m_items))
        removeAction(action);
    m_items.clear();
    qDeleteAll(m_ownItems);
    m_ownItems.clear();
}

QStringList ZQToolbar::itemIdentifiers() const
{
    QStringList ids;
    for (QAction *action : m_items)
        ids << action->objectName();
    return ids;
}

QAction *ZQToolbar::itemWithIdentifier(const QString &identifier) const
{
    for (QAction *action : m_items) {
        if (action->objectName() == identifier)
            return action;
    }
    return nullptr;
}

QWidget *ZQToolbar::lastItemWidget() const
{
    // Null when there are no items or when the last action has no widget on this bar.
    return m_items.isEmpty() ? nullptr : widgetForAction(m_items.last());
}
