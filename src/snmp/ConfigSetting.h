#pragma once

#include "snmp/InlineBuffer.h"

#include <string>

namespace snmp {

class ComponentBase;

// One configuration text taken apart: "Name=value" sets, "Name" alone queries. An index after
// the name ("Name(2)" or "Name[2]") is read and kept; no setting uses it.
struct ConfigSetting
{
    std::string name;
    int index = -1;
    bool isQuery = true;
    std::string value;
};

// After "=", leading blanks and then one leading double quote are skipped; trailing blanks and
// then one trailing double quote are dropped.
ConfigSetting SplitConfigSetting(const char *text);

// Runs a configuration text through the component's chain of handlers. Returns the code;
// `value` holds the answer of a query and is empty after a set or a failure.
int DispatchConfig(ComponentBase &component, const char *text, InlineBuffer &value);

} // namespace snmp
