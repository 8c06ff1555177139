/*
 * Base for the host detail panes. It holds a headerless, read-only table with single-row selection
 * that fills the widget, a warning view made only when first asked for, and a replaceable way of
 * opening addresses that subclasses use through openUrl.
 */
#include "ui/scanner/details/HostDetailsAbstractViewController.h"

#include "model/entities/ZQNetHost.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <QHeaderView>
#include <QUrl>
#include <QVBoxLayout>

HostDetailsAbstractViewController::HostDetailsAbstractViewController(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new ZQTableWidget(this))
{
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Installs the default opener, so openUrl has an opener from construction on.
    setUrlOpener({});
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
}

ZQWarningViewController *HostDetailsAbstractViewController::warningViewController()
{
    // Made on first use and kept hidden until shown; isWarningShown and removeWarning also work
    // when it was never made.
    if (!m_warningViewController) {
        m_warningViewController = new ZQWarningViewController(this);
        m_warningViewController->setObjectName(QStringLiteral("warningViewController"));
        m_warningViewController->hide();
    }
    return m_warningViewController;
}

bool HostDetailsAbstractViewController::isWarningShown() const
{
    return m_warningViewController && !m_warningViewController->isHidden();
}

void HostDetailsAbstractViewController::removeWarning()
{
    if (m_warningViewController)
        m_warningViewController->hide();
}

void HostDetailsAbstractViewController::setUrlOpener(UrlOpener opener)
{
    // An empty opener falls back to ui::openLinkOrSay, with this widget's window and a "Connect"
    // title.
    if (!opener)
        opener
            = [this](const QString &url) { ui::openLinkOrSay(window(), tr("Connect"), QUrl(url)); };
    m_urlOpener = std::move(opener);
}

void HostDetailsAbstractViewController::openUrl(const QString &url) const
{
    // Empty addresses are ignored rather than handed to the opener.
    if (!url.isEmpty() && m_urlOpener)
        m_urlOpener(url);
}
