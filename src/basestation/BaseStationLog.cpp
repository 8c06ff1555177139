/*
 * Defines the logging category that base-station code logs under.
 */
#include "basestation/BaseStationLog.h"

Q_LOGGING_CATEGORY(lcBaseStation, "tarvik.basestation")
