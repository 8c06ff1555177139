#pragma once

#include <QString>

namespace platform::Paths {

// <XDG data home>, created on demand.
QString dataHome();
// <XDG data home>/Tarvik: the scan database lives here (removed whole when it is deleted).
QString storeFolder();

} // namespace platform::Paths
