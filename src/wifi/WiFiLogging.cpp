/*
 * Defines the lcWifi logging category, named tarvik.wifi.
 */
#include "wifi/WiFiLogging.h"

Q_LOGGING_CATEGORY(lcWifi, "tarvik.wifi")
