#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "tarvik.platform")
Q_LOGGING_CATEGORY(lcStore, "tarvik.store")
Q_LOGGING_CATEGORY(lcModel, "tarvik.model")
Q_LOGGING_CATEGORY(lcScan, "tarvik.scan")
Q_LOGGING_CATEGORY(lcDnssd, "tarvik.dnssd")
Q_LOGGING_CATEGORY(lcNetlink, "tarvik.netlink")
Q_LOGGING_CATEGORY(lcKeychain, "tarvik.keychain")
Q_LOGGING_CATEGORY(lcUi, "tarvik.ui")
Q_LOGGING_CATEGORY(lcSnmp, "tarvik.snmp")
