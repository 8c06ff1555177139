#include "snmp/qt/ZQExceptionWrapper.h"

#include "platform/Logging.h"

QString ZQExceptionWrapper::raise(
    const QString &name, const QString &format, const QString &argument)
{
    const QString message = format.arg(argument);
    // The engine's error texts name codes, hosts and settings, never a password or community.
    qCDebug(lcSnmp).noquote() << "SNMP call failed:" << (name.isEmpty() ? message : name);
    return message;
}
