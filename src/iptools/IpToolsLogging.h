#pragma once

#include <QLoggingCategory>

// Never carries a password or the output of a remote command.
Q_DECLARE_LOGGING_CATEGORY(lcIpTools)
