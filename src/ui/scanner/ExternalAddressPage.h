#pragma once

#include <QByteArray>
#include <QString>

// A page that states the caller's external IPv4 address: the last dotted quad in it whose
// four parts are each at most 255, or empty when there is none.
namespace ExternalAddressPage {

QString lastValidDottedQuad(const QByteArray &page);

} // namespace ExternalAddressPage
