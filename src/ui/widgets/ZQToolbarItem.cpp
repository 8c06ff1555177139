/*
 * Toolbar actions keyed by their object name. validate asks the delegate of the first ZQToolbar
 * showing the item. The adaptive space item watches a linked view through an event filter, and
 * resizes every widget it has created for a toolbar, which it tracks by guarded pointers.
 */
#include "ui/widgets/ZQToolbarItem.h"

#include "ui/widgets/ZQToolbar.h"

#include <QEvent>
#include <QMouseEvent>

ZQToolbarItem::ZQToolbarItem(const QString &identifier, QObject *parent)
    : QWidgetAction(parent)
{
    setObjectName(identifier);
}

void ZQToolbarItem::validate()
{
    // Only the first associated ZQToolbar with a delegate decides; if none shows the item, its
    // enabled state is left unchanged.
    for (QObject *container : associatedObjects()) {
        auto *toolbar = qobject_cast<ZQToolbar *>(container);
        if (!toolbar || !toolbar->delegate())
            continue;
        ZQToolbarDelegate *delegate = toolbar->delegate();
        // validateToolbarItem wins over validateUserInterfaceItem; when neither answers, the item
        // is enabled.
        if (auto answer = delegate->validateToolbarItem(this))
            setEnabled(*answer);
        else if (auto other = delegate->validateUserInterfaceItem(this))
            setEnabled(*other);
        else
            setEnabled(true);
        return;
    }
}

ZQClickThroughView::ZQClickThroughView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQClickThroughView::mousePressEvent(QMouseEvent *event)
{
    // acceptsFirstMouse is false here, so any press into an inactive window only activates it;
    // accepting the event keeps it from reaching the parent bar.
    if (!acceptsFirstMouse() && !isActiveWindow()) {
        activateWindow();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

ZQToolbarAdaptiveSpaceItem::ZQToolbarAdaptiveSpaceItem(const QString &identifier, QObject *parent)
    : ZQToolbarItem(identifier, parent)
{
    setPaletteLabel(tr("Adaptive Space Item"));
}

void ZQToolbarAdaptiveSpaceItem::setLinkedView(QWidget *view)
{
    // The filter moves from the old view to the new one, so only one view drives the width.
    if (m_linkedView)
        m_linkedView->removeEventFilter(this);
    m_linkedView = view;
    if (view)
        view->installEventFilter(this);
    updateWidth();
}

void ZQToolbarAdaptiveSpaceItem::setLeftOffset(qint64 offset)
{
    m_leftOffset = offset;
    updateWidth();
}

void ZQToolbarAdaptiveSpaceItem::updateWidth()
{
    if (!m_linkedView)
        return;
    // For example, a 200-pixel view with offset 0 gives 184; a 4-pixel view gives -12, which is
    // held at -8, and the widgets are then 0 wide.
    const qint64 w = m_linkedView->width() - 16 + m_leftOffset;
    m_size = QSize(int(w > -8 ? w : -8), 0);
    // Entries whose widget was destroyed read null and are skipped.
    for (const auto &view : std::as_const(m_views)) {
        if (view)
            view->setFixedWidth(std::max(0, m_size.width()));
    }
}

QWidget *ZQToolbarAdaptiveSpaceItem::createWidget(QWidget *parent)
{
    auto *view = new ZQClickThroughView(parent);
    // Before any linked view is set, m_size is a default QSize with width -1, so a new widget
    // starts 0 wide.
    view->setFixedWidth(std::max(0, m_size.width()));
    m_views.append(view);
    return view;
}

bool ZQToolbarAdaptiveSpaceItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkedView
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        updateWidth();
    // The event is passed on, never consumed, so the linked view still receives it.
    return ZQToolbarItem::eventFilter(watched, event);
}
