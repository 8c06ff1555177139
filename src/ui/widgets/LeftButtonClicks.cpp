#include "ui/widgets/LeftButtonClicks.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>

namespace ui {

bool takeLeftButton(QMouseEvent *event)
{
    const bool left = event->button() == Qt::LeftButton;
    event->setAccepted(left);
    return left;
}

namespace {

// Swallows the other buttons' presses, double clicks and releases on a view's viewport before
// the view turns them into a selection; the context-menu request comes apart from them.
class OtherButtonsFilter : public QObject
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
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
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

void selectWithLeftButtonOnly(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new OtherButtonsFilter(view));
}

} // namespace ui
