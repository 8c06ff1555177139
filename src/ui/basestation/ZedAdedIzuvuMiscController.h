#pragma once

#include "ui/basestation/APWDetailPopoverController.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

// The device details in a popover: the station's addresses inside and outside, its IPv6
// addresses and DNS servers, the model's icon and its back panel.
class ZedAdedIzuvuMiscController : public APWDetailPopoverController
{
    Q_OBJECT

public:
    explicit ZedAdedIzuvuMiscController(QObject *parent = nullptr)
        : APWDetailPopoverController(parent)
    { }

    // Also shows the model's images.
    void showDetailsPopoverWithPositioningView(QWidget *view) override;

    ZQMultipleTextFieldsOutlineView *internalV4IPList() const { return m_internalV4IPList; }
    ZQMultipleTextFieldsOutlineView *externalV4IPList() const { return m_externalV4IPList; }
    ZQMultipleTextFieldsOutlineView *v6IPList() const { return m_v6IPList; }
    ZQMultipleTextFieldsOutlineView *dnsServersList() const { return m_dnsServersList; }
    QLabel *backsideImageView() const { return m_backsideImageView; }
    QLabel *iconImageView() const { return m_iconImageView; }
    // The names of the images shown (empty before the first opening).
    QString backsideImageName() const { return m_backsideImageName; }
    QString iconImageName() const { return m_iconImageName; }

protected:
    QWidget *makeContentView() override;
    void fill() override;
    void contentViewGone() override;

private:
    QPointer<ZQMultipleTextFieldsOutlineView> m_internalV4IPList;
    QPointer<ZQMultipleTextFieldsOutlineView> m_externalV4IPList;
    QPointer<ZQMultipleTextFieldsOutlineView> m_v6IPList;
    QPointer<ZQMultipleTextFieldsOutlineView> m_dnsServersList;
    QPointer<QLabel> m_backsideImageView;
    QPointer<QLabel> m_iconImageView;
    QString m_backsideImageName;
    QString m_iconImageName;
};
