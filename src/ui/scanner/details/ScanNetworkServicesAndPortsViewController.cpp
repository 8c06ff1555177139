/*
 * Hosts a host's services table and ports table as two child widgets, made on first use and
 * stacked in one grid cell, and cross-fades between them. Each accessor creates its child hidden
 * and hands it whatever URL opener and host were already set, so setters and first access may come
 * in either order. setUrlOpener passes later changes only to children already made, while
 * setNetworkHost creates both. present() records the tab being shown in m_current, builds the
 * shared layout on its first call and runs a parallel fade whose finish handler hides the old tab,
 * unless that tab was presented again while the fade ran.
 */
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"

#include "ui/scanner/details/HostDetailsPortsViewController.h"
#include "ui/scanner/details/HostDetailsServicesViewController.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

ScanNetworkServicesAndPortsViewController::ScanNetworkServicesAndPortsViewController(
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("servicesAndPorts"));
}

HostDetailsServicesViewController *
ScanNetworkServicesAndPortsViewController::hostDetailsServicesViewController()
{
    // Created once and parented to this container, so Qt deletes it with the container; it stays
    // hidden until present() shows it.
    if (!m_services) {
        m_services = new HostDetailsServicesViewController(this);
        m_services->hide();
        // An empty opener is not handed on; a later setUrlOpener reaches the child then.
        if (m_urlOpener)
            m_services->setUrlOpener(m_urlOpener);
        // The host may still be null here; setNetworkHost passes on the real one later.
        m_services->setNetworkHost(m_networkHost);
    }
    return m_services;
}

HostDetailsPortsViewController *
ScanNetworkServicesAndPortsViewController::hostDetailsPortsViewController()
{
    if (!m_ports) {
        m_ports = new HostDetailsPortsViewController(this);
        m_ports->hide();
        if (m_urlOpener)
            m_ports->setUrlOpener(m_urlOpener);
        m_ports->setNetworkHost(m_networkHost);
    }
    return m_ports;
}

void ScanNetworkServicesAndPortsViewController::setUrlOpener(
    const std::function<void(const QString &)> &opener)
{
    // Kept so that a child made after this call gets the opener too.
    m_urlOpener = opener;
    if (m_services)
        m_services->setUrlOpener(opener);
    if (m_ports)
        m_ports->setUrlOpener(opener);
}

void ScanNetworkServicesAndPortsViewController::setNetworkHost(ZQNetHost *host)
{
    // The same host again stops here and does not reach the children.
    if (host == m_networkHost)
        return;
    m_networkHost = host;
    // Going through the accessors creates both children if needed, so both follow the host even
    // before either has been shown.
    hostDetailsServicesViewController()->setNetworkHost(host);
    hostDetailsPortsViewController()->setNetworkHost(host);
}

void ScanNetworkServicesAndPortsViewController::presentServicesTableView()
{
    present(hostDetailsServicesViewController(), hostDetailsPortsViewController());
}

void ScanNetworkServicesAndPortsViewController::presentPortsTableView()
{
    present(hostDetailsPortsViewController(), hostDetailsServicesViewController());
}

void ScanNetworkServicesAndPortsViewController::present(
    HostDetailsAbstractViewController *shown, HostDetailsAbstractViewController *hidden)
{
    // Presenting the tab already shown, or already fading in, starts no second animation.
    if (m_current == shown)
        return;
    m_current = shown;
    // Both fill the container; the new one fades in over the old one, which goes at the end.
    if (!layout()) {
        // Both children share cell 0,0, so they overlap at full size; whichever was raised last is
        // on top.
        auto *stack = new QGridLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(hostDetailsServicesViewController(), 0, 0);
        stack->addWidget(hostDetailsPortsViewController(), 0, 0);
    }
    auto *in = new QGraphicsOpacityEffect(shown);
    in->setOpacity(0.0);
    shown->setGraphicsEffect(in);
    shown->show();
    shown->raise();
    auto *group = new QParallelAnimationGroup(this);
    auto *fadeIn = new QPropertyAnimation(in, "opacity", group);
    fadeIn->setDuration(CrossFadeMs);
    fadeIn->setEndValue(1.0);
    group->addAnimation(fadeIn);
    // Only a tab that is actually visible fades out; on the first present nothing does, and the
    // new tab fades in alone.
    if (hidden->isVisibleTo(this)) {
        auto *out = new QGraphicsOpacityEffect(hidden);
        out->setOpacity(1.0);
        hidden->setGraphicsEffect(out);
        auto *fadeOut = new QPropertyAnimation(out, "opacity", group);
        fadeOut->setDuration(CrossFadeMs);
        fadeOut->setEndValue(0.0);
        group->addAnimation(fadeOut);
    }
    // Guarded pointers, because a tab could be deleted during the 800 ms before the handler runs.
    QPointer<HostDetailsAbstractViewController> keep(shown), gone(hidden);
    connect(group, &QAbstractAnimation::finished, this, [this, keep, gone] {
        // If the user switched back during the fade (services, then ports, then services within
        // 800 ms), the old tab is current again and must stay visible.
        if (gone && gone != m_current) {
            gone->hide();
            gone->setGraphicsEffect(nullptr);
        }
        // Once the fade is over the effect is removed, and the widget paints without it.
        if (keep)
            keep->setGraphicsEffect(nullptr);
    });
    // The group deletes itself when it stops; its two animations are its children and go with it.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
