#pragma once

#include <QString>

namespace iptools {

// The subnet mask of a wake favourite as the user types it: the netmask of the favourite's
// network, from which the wake makes its directed broadcast. Four decimal numbers from 0 to
// 255 without leading zeros (as the address field takes them), the ones first and then the
// zeros, with room left for a broadcast address: 128.0.0.0 to 255.255.255.252. An empty field
// is no mask at all. Surrounding blanks are dropped.
class TypedSubnetMask
{
public:
    TypedSubnetMask() = delete;

    // Why `text` cannot be stored as the mask, for the user; empty when it can.
    static QString problem(const QString &text);
};

} // namespace iptools
