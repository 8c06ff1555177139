#pragma once

#include <QString>

// Where the manager object reports a failed call: the message is formatted and logged, and
// nothing is thrown, so the caller goes on and reads lastError / lastErrorCode.
class ZQExceptionWrapper
{
public:
    // `format` takes the arguments as %1, %2, ...
    static QString raise(const QString &name, const QString &format, const QString &argument);
};
