#include "ui/widgets/RightClickKeepsSelection.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>

namespace ui {

namespace {

// Swallows the right button's presses, double clicks and releases on a view's viewport
// before the view turns them into a selection; the context-menu request comes apart from them.
class RightClickFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepSelectionOnRightClick(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new RightClickFilter(view));
}

} // namespace ui
