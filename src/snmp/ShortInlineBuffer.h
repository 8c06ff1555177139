#pragma once

#include "snmp/InlineBuffer.h"

namespace snmp {

// Engine ids, user names, passwords and keys: mostly 20 bytes or fewer.
using ShortInlineBuffer = BasicInlineBuffer<20>;

} // namespace snmp
