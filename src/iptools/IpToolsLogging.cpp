/*
 * Defines the lcIpTools logging category that the IP tools code logs under.
 */
#include "iptools/IpToolsLogging.h"

Q_LOGGING_CATEGORY(lcIpTools, "tarvik.iptools")
