/*
 * Runs a preferences window that shows one pane at a time below an exclusive toolbar, with one
 * checkable item per pane and a stretching space for each null entry in the list. Toolbar clicks,
 * tab stepping and the start-up restore all end in setSelectedViewController. It asks the old pane
 * to commit, swaps the central widget, sizes the window from the pane's first size and saved
 * frame, and posts a change notification. User defaults hold the selected identifier, the window's
 * top-left and each pane's size as brace strings that pointFromString and rectFromString read
 * back.
 */
#include "ui/prefs/ZQPreferencesWindowController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/prefs/ZQPreferencesViewController.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLayout>
#include <QRegularExpression>
#include <QToolBar>

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// Seven digits are room for any screen; longer numbers are no place or size of ours.
const QString kNumber = QStringLiteral(R"(\s*(-?\d{1,7}(?:\.\d+)?)\s*)");

} // namespace

ZQPreferencesWindowController::ZQPreferencesWindowController(
    const QList<ZQPreferencesViewController *> &viewControllers, const QString &title,
    QWidget *parent)
    : QMainWindow(parent)
    , m_viewControllers(viewControllers)
    , m_title(title)
    , m_toolbar(new QToolBar(this))
    , m_toolbarItems(new QActionGroup(this))
{
    setObjectName(QStringLiteral("preferencesWindow"));
    m_toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbarItems->setExclusive(true);
    connect(m_toolbarItems, &QActionGroup::triggered, this,
        &ZQPreferencesWindowController::toolbarItemDidClick);
    // Null entries become flexible spaces, so toolbar order and list order stay the same.
    for (ZQPreferencesViewController *pane : std::as_const(m_viewControllers))
        insertToolbarItem(pane);
    // The window has no menu of its own, so its close keys are its own: the desktop's Close
    // Window key, Ctrl+W wherever that is another, and Escape, as other settings windows.
    auto *closeAction = new QAction(tr("Close"), this);
    closeAction->setObjectName(QStringLiteral("closePreferencesAction"));
    // Starts from the platform's own bindings for Close. Ctrl+W is added only when absent, so it
    // is never bound twice.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        keys << QKeySequence(Qt::CTRL | Qt::Key_W);
    keys << QKeySequence(Qt::Key_Escape);
    closeAction->setShortcuts(keys);
    // Window context makes the keys work wherever focus is inside this window, not just on the
    // toolbar.
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Runs last, once every toolbar item exists, so checkToolbarItem can find the restored pane's
    // item.
    windowDidLoad();
}

ZQPreferencesWindowController::~ZQPreferencesWindowController() = default;

void ZQPreferencesWindowController::windowDidLoad()
{
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    // An unknown or empty stored identifier falls back to the first non-null pane. An empty list
    // selects nothing.
    if (!m_viewControllers.isEmpty()) {
        ZQPreferencesViewController *pane
            = viewControllerForIdentifier(defaults().stringValue(SelectedIdentifierKey));
        setSelectedViewController(pane ? pane : firstViewController());
    }
    // The position is restored only when the stored text parses. The window is not visible yet, so
    // windowDidMove does not write this move back.
    if (const std::optional<QPoint> topLeft
        = pointFromString(defaults().stringValue(FrameTopLeftKey)))
        move(*topLeft);
}

void ZQPreferencesWindowController::insertToolbarItem(ZQPreferencesViewController *pane)
{
    // A null pane stands for an expanding spacer widget and gets no action and no identifier
    // entry.
    if (!pane) {
        auto *space = new QWidget(m_toolbar);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_toolbar->addWidget(space);
        return;
    }
    // Panes stay hidden children of the window until selected. The action's data carries the
    // identifier that toolbarItemDidClick reads.
    pane->setParent(this);
    pane->hide();
    QAction *item = m_toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
    item->setData(pane->identifier());
    item->setCheckable(true);
    m_toolbarItems->addAction(item);
    m_itemsByIdentifier.insert(pane->identifier(), item);
}

void ZQPreferencesWindowController::addViewController(ZQPreferencesViewController *viewController)
{
    // Appending to the list and the toolbar together keeps their indexes matched for goNextTab and
    // goPreviousTab.
    m_viewControllers << viewController;
    insertToolbarItem(viewController);
    // Checks the current pane's item again once the new action is in the exclusive group.
    if (m_selectedViewController)
        checkToolbarItem(m_selectedViewController->identifier());
}

ZQPreferencesViewController *ZQPreferencesWindowController::firstViewController() const
{
    for (ZQPreferencesViewController *pane : m_viewControllers)
        if (pane)
            return pane;
    return nullptr;
}

ZQPreferencesViewController *ZQPreferencesWindowController::viewControllerForIdentifier(
    const QString &identifier) const
{
    for (ZQPreferencesViewController *pane : m_viewControllers)
        if (pane && pane->identifier() == identifier)
            return pane;
    return nullptr;
}

QStringList ZQPreferencesWindowController::toolbarItemIdentifiers() const
{
    QStringList identifiers;
    for (ZQPreferencesViewController *pane : m_viewControllers)
        identifiers << (pane ? pane->identifier() : FlexibleSpaceIdentifier);
    return identifiers;
}

QAction *ZQPreferencesWindowController::toolbarItemForIdentifier(const QString &identifier) const
{
    return m_itemsByIdentifier.value(identifier);
}

QString ZQPreferencesWindowController::selectedToolbarItemIdentifier() const
{
    QAction *checked = m_toolbarItems->checkedAction();
    // Empty string when no item is checked.
    return checked ? checked->data().toString() : QString();
}

void ZQPreferencesWindowController::checkToolbarItem(const QString &identifier)
{
    if (QAction *item = m_itemsByIdentifier.value(identifier))
        item->setChecked(true);
}

void ZQPreferencesWindowController::toolbarItemDidClick(QAction *item)
{
    if (item)
        selectControllerWithIdentifier(item->data().toString());
}

int ZQPreferencesWindowController::indexOfSelectedController() const
{
    if (!m_selectedViewController)
        return -1;
    // indexOf returns the first match, so with duplicate identifiers this finds the first such
    // slot.
    return int(toolbarItemIdentifiers().indexOf(m_selectedViewController->identifier()));
}

void ZQPreferencesWindowController::selectControllerAtIndex(int index)
{
    if (index >= 0 && index < m_viewControllers.size())
        setSelectedViewController(m_viewControllers.at(index));
}

void ZQPreferencesWindowController::selectControllerWithIdentifier(const QString &identifier)
{
    setSelectedViewController(viewControllerForIdentifier(identifier));
}

void ZQPreferencesWindowController::goNextTab()
{
    const int count = int(m_viewControllers.size());
    // Having at least one non-null pane guarantees the skipping loop below ends.
    if (!firstViewController())
        return;
    // With nothing selected the index is -1, so the first step lands on slot 0. For [A, null, B]
    // with B selected, (2+1)%3 = 0 selects A.
    int index = indexOfSelectedController();
    do
        index = (index + 1) % count;
    while (!m_viewControllers.at(index));
    selectControllerAtIndex(index);
}

void ZQPreferencesWindowController::goPreviousTab()
{
    const int count = int(m_viewControllers.size());
    if (!firstViewController())
        return;
    int index = indexOfSelectedController();
    // From no selection this steps back from slot 0 and wraps to the last non-null pane. For [A,
    // null, B] that is (0-1+3)%3 = 2, which is B.
    if (index < 0)
        index = 0;
    do
        index = (index - 1 + count) % count;
    while (!m_viewControllers.at(index));
    selectControllerAtIndex(index);
}

bool ZQPreferencesWindowController::resizable(
    ZQPreferencesViewController *pane, Qt::Orientation direction) const
{
    const std::optional<bool> answer
        = direction == Qt::Horizontal ? pane->hasResizableWidth() : pane->hasResizableHeight();
    // The pane's own answer wins over its size policy.
    if (answer)
        return *answer;
    const QSizePolicy::Policy policy = direction == Qt::Horizontal
        ? pane->sizePolicy().horizontalPolicy()
        : pane->sizePolicy().verticalPolicy();
    // Only policies with ExpandFlag count, that is Expanding and MinimumExpanding. Preferred,
    // Fixed and Ignored do not.
    return policy & QSizePolicy::ExpandFlag;
}

void ZQPreferencesWindowController::setSelectedViewController(ZQPreferencesViewController *pane)
{
    ZQPreferencesViewController *old = m_selectedViewController;
    // Reselecting the shown pane, or null when nothing is shown, does nothing.
    if (pane == old)
        return;
    if (old) {
        // The exclusive group has already checked the clicked item, so the old pane's item is
        // checked again to match the pane still shown.
        if (!old->commitEditing()) {
            checkToolbarItem(old->identifier());
            return;
        }
        if (isVisible())
            old->viewWillDisappear();
        // Taken out without being deleted: the window keeps its panes.
        takeCentralWidget();
        // Put back under the window and hidden, so it does not become a separate top-level window.
        old->setParent(this);
        old->hide();
        old->viewDidDisappear();
        // Cleared before the new pane is set up, so a null pane leaves the window with no
        // selection.
        m_selectedViewController.clear();
    }
    if (!pane)
        return;
    // Suppresses windowDidResize while the resizes below run, so their interim sizes are not saved
    // as the pane's frame.
    m_changingPane = true;
    if (m_title.isEmpty())
        setWindowTitle(pane->toolbarItemLabel());
    checkToolbarItem(pane->identifier());
    // Read back by windowDidLoad to reopen this pane next time.
    defaults().setValue(SelectedIdentifierKey, pane->identifier());

    // Its first size is its smallest.
    if (!m_minimumViewRects.contains(pane->identifier())) {
        // A pane its creator already resized keeps that size as its minimum; otherwise its size
        // hint is used.
        const QSize first = pane->testAttribute(Qt::WA_Resized) ? pane->size() : pane->sizeHint();
        m_minimumViewRects.insert(pane->identifier(), QRect(QPoint(0, 0), first));
    }
    const QRect minimum = m_minimumViewRects.value(pane->identifier());
    const QRect saved
        = rectFromString(defaults().stringValue(FrameKeyFormat.arg(pane->identifier())))
              .value_or(minimum);
    const bool wide = resizable(pane, Qt::Horizontal);
    const bool tall = resizable(pane, Qt::Vertical);
    // A saved size applies per direction only if that direction is resizable and not below the
    // minimum. Minimum 400x300 with saved 500x250, both resizable, gives 500x300.
    const QSize view(wide && saved.width() >= minimum.width() ? saved.width() : minimum.width(),
        tall && saved.height() >= minimum.height() ? saved.height() : minimum.height());

    pane->setMinimumSize(minimum.size());
    // Non-resizable directions are capped at the computed size, so they are fixed.
    pane->setMaximumSize(
        wide ? QWIDGETSIZE_MAX : view.width(), tall ? QWIDGETSIZE_MAX : view.height());
    // Remembered so the pane switch leaves the window's top-left where it was.
    const QPoint topLeft = pos();
    setCentralWidget(pane);
    pane->show();
    m_toolbar->adjustSize();
    // Window height is the pane's height plus the toolbar's.
    resize(view.width(), view.height() + m_toolbar->sizeHint().height());
    layout()->activate();
    // Whatever the window's chrome takes, the pane gets its size.
    const QSize missing = view - pane->size();
    if (!missing.isNull()) {
        resize(size() + missing);
        layout()->activate();
    }
    move(topLeft);

    m_selectedViewController = pane;
    m_changingPane = false;
    // When hidden, showEvent calls viewWillAppear later instead.
    if (isVisible())
        pane->viewWillAppear();
    QWidget *focused = focusWidget();
    // Focus moves to the initial key view only if focus is not already inside the new pane.
    if (!focused || focused == this || !pane->isAncestorOf(focused)) {
        if (QWidget *initial = pane->initialKeyView())
            initial->setFocus();
    }
    // Posted only after the pane is in place and recorded as selected.
    platform::NotificationCenter::defaultCenter().post(DidChangeViewNotification, this);
}

ZQPreferencesViewController *ZQPreferencesWindowController::selectedViewController() const
{
    return m_selectedViewController;
}

bool ZQPreferencesWindowController::windowShouldClose()
{
    // With no pane shown the window always closes.
    return !m_selectedViewController || m_selectedViewController->commitEditing();
}

void ZQPreferencesWindowController::closeEvent(QCloseEvent *event)
{
    if (!windowShouldClose()) {
        // An ignored event keeps the window open and the pane shown.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void ZQPreferencesWindowController::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows and hides come from the window system, such as restoring from minimized,
    // and do not call the pane hooks.
    if (m_selectedViewController && !event->spontaneous())
        m_selectedViewController->viewWillAppear();
}

void ZQPreferencesWindowController::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (m_selectedViewController && !event->spontaneous()) {
        m_selectedViewController->viewWillDisappear();
        m_selectedViewController->viewDidDisappear();
    }
}

void ZQPreferencesWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    windowDidMove();
}

void ZQPreferencesWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    windowDidResize();
}

void ZQPreferencesWindowController::windowDidMove()
{
    // Only positions of a shown window are stored.
    if (isVisible())
        defaults().setValue(FrameTopLeftKey, stringFromPoint(pos()));
}

void ZQPreferencesWindowController::windowDidResize()
{
    // Stores the pane's own rect, origin 0,0 and its size, which setSelectedViewController reads
    // back as the saved frame.
    if (m_selectedViewController && !m_changingPane)
        defaults().setValue(FrameKeyFormat.arg(m_selectedViewController->identifier()),
            stringFromRect(m_selectedViewController->rect()));
}

QString ZQPreferencesWindowController::stringFromPoint(const QPoint &point)
{
    // Writes "{10, -20}", the form pointFromString reads.
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

std::optional<QPoint> ZQPreferencesWindowController::pointFromString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*\{%1,%1\}\s*$)").arg(kNumber));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Fractions are rounded, so "{12.6, 3}" gives (13, 3). Numbers longer than seven digits fail
    // the pattern and give nothing.
    return QPoint(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()));
}

QString ZQPreferencesWindowController::stringFromRect(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

std::optional<QRect> ZQPreferencesWindowController::rectFromString(const QString &text)
{
    // Built once. The pattern is the point form nested, such as "{{0, 0}, {480, 320}}".
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*\{\s*\{%1,%1\}\s*,\s*\{%1,%1\}\s*\}\s*$)").arg(kNumber));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int width = qRound(m.captured(3).toDouble());
    const int height = qRound(m.captured(4).toDouble());
    // A negative size never reaches a pane's frame; that text counts as not stored.
    if (width < 0 || height < 0)
        return std::nullopt;
    return QRect(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()), width, height);
}
