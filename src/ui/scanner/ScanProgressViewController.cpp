/*
 * Shows a progress bar and a status line that follow two properties of a scanner object, read by
 * name through Qt's meta-object system rather than through a typed interface. setNetworkScanner
 * drops the old connections and ties each property's notify signal to the matching private slot.
 * It then refreshes both once, so the view is current before the first change arrives. The two
 * replace methods swap this view and another widget within one parent through swapIn, which hides
 * the outgoing widget and fades the incoming one in.
 */
#include "ui/scanner/ScanProgressViewController.h"

#include <algorithm>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QMetaProperty>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

QMetaProperty propertyOf(const QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

// Puts `incoming` where `outgoing` was (its place in the host's layout, if it has one) and
// fades it in.
void swapIn(QWidget *outgoing, QWidget *incoming)
{
    QWidget *host = outgoing->parentWidget();
    // The incoming widget must share the outgoing one's parent before a layout swap; setParent
    // also hides it, and the show below makes it visible again.
    if (incoming->parentWidget() != host)
        incoming->setParent(host);
    // Only a widget that sits in the host's layout gets its slot taken over; otherwise placement
    // is left to the caller, as replaceViewWithProgressView does with setGeometry.
    if (QLayout *layout = host->layout(); layout && layout->indexOf(outgoing) >= 0)
        layout->replaceWidget(outgoing, incoming);
    outgoing->hide();
    // The effect is owned by the incoming widget and starts fully transparent, so the widget does
    // not flash at full opacity before the fade begins.
    auto *effect = new QGraphicsOpacityEffect(incoming);
    effect->setOpacity(0.0);
    incoming->setGraphicsEffect(effect);
    incoming->show();
    incoming->raise();
    auto *fade = new QPropertyAnimation(effect, "opacity", incoming);
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Once the widget is fully opaque the effect is removed, and Qt deletes it, so the widget
    // stops being painted through the effect.
    QObject::connect(fade, &QPropertyAnimation::finished, incoming,
        [incoming] { incoming->setGraphicsEffect(nullptr); });
    // The animation deletes itself when it stops; its parent is the incoming widget, so it also
    // goes away with that widget.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

ScanProgressViewController::ScanProgressViewController(QWidget *parent)
    : QWidget(parent)
    , m_progressIndicator(new QProgressBar)
    , m_mainStatusTextField(new QLabel)
{
    setObjectName(QStringLiteral("ScanProgressView"));
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    // The bar counts in thousandths, and updateProgress scales the scanner's 0 to 1 value onto it,
    // so 0.25 becomes 250.
    m_progressIndicator->setRange(0, ProgressRange);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedWidth(320);
    m_mainStatusTextField->setObjectName(QStringLiteral("mainStatusTextField"));
    m_mainStatusTextField->setTextFormat(Qt::PlainText);
    m_mainStatusTextField->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_progressIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_mainStatusTextField, 0, Qt::AlignHCenter);
    layout->addStretch();
}

ScanProgressViewController::~ScanProgressViewController() = default;

void ScanProgressViewController::setNetworkScanner(QObject *scanner)
{
    // Handing in the same scanner again neither rebinds nor emits networkScannerChanged.
    if (scanner == m_networkScanner)
        return;
    // Cuts the old scanner's connections, so it can no longer drive this view.
    for (const auto &binding : std::as_const(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_networkScanner = scanner;
    if (scanner) {
        // Bound through the properties' change signals, so the view follows every change.
        auto bind = [this, scanner](const char *property, const char *slot) {
            const QMetaProperty source = propertyOf(scanner, property);
            const int target = metaObject()->indexOfSlot(slot);
            // A property without a notify signal, or a slot that cannot be found, is skipped
            // silently; that value then only updates when a scanner is handed in.
            if (source.hasNotifySignal() && target >= 0)
                m_bindings.append(
                    connect(scanner, source.notifySignal(), this, metaObject()->method(target)));
        };
        bind("scanProgress", "updateProgress()");
        bind("mainStatus", "updateStatus()");
    }
    // With a null scanner these leave the bar at 0 and the line empty.
    updateProgress();
    updateStatus();
    emit networkScannerChanged();
}

void ScanProgressViewController::replaceViewWithProgressView(QWidget *view)
{
    // Without a parent widget there is nothing to swap into.
    if (!view || view == this || !view->parentWidget())
        return;
    // The frame is taken before the swap, while the outgoing view still has its geometry; a view
    // that has not been sized yet uses sizeHint, centred on the old view's centre.
    QRect frame(QPoint(), size().isEmpty() ? sizeHint() : size());
    frame.moveCenter(view->geometry().center());
    swapIn(view, this);
    // The manual frame applies only when no layout places this view.
    if (!parentWidget()->layout() || parentWidget()->layout()->indexOf(this) < 0)
        setGeometry(frame);
}

void ScanProgressViewController::replaceProgressViewWithView(QWidget *view)
{
    if (!view || view == this || !parentWidget())
        return;
    swapIn(this, view);
}

void ScanProgressViewController::updateProgress()
{
    const double progress = m_networkScanner
        ? propertyOf(m_networkScanner, "scanProgress").read(m_networkScanner).toDouble()
        : 0.0;
    // Clamped and truncated: 1.3 gives 1000, -0.2 gives 0 and 0.4567 gives 456. A scanner that was
    // destroyed leaves the QPointer null, which reads as 0.
    m_progressIndicator->setValue(int(std::clamp(progress, 0.0, 1.0) * ProgressRange));
}

void ScanProgressViewController::updateStatus()
{
    m_mainStatusTextField->setText(m_networkScanner
            ? propertyOf(m_networkScanner, "mainStatus").read(m_networkScanner).toString()
            : QString());
}
