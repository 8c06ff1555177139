/*
 * Parses a configuration text of the form name(index)=value, or a bare name for a query, and hands
 * it down a component's HandleConfig chain, giving a successful query's answer back to the caller.
 */
#include "snmp/ConfigSetting.h"

#include "snmp/ComponentBase.h"
#include "snmp/TextHelpers.h"

#include <string_view>

namespace snmp {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

ConfigSetting SplitConfigSetting(const char *text)
{
    ConfigSetting setting;
    const std::string_view all = text ? text : "";
    const size_t eq = all.find('=');
    std::string_view name = all.substr(0, eq);
    // Without '=' the whole text is the name and the setting is a query.
    setting.isQuery = eq == std::string_view::npos;

    // From the first '(' or '[' on, the text is cut from the name even without a closing mark; the
    // index is read only when one follows, so "Foo(3)=x" gives name Foo and index 3.
    const size_t open = name.find_first_of("([");
    if (open != std::string_view::npos) {
        const char close = name[open] == '(' ? ')' : ']';
        const size_t end = name.find(close, open + 1);
        if (end != std::string_view::npos)
            setting.index
                = ParseDecimal32(std::string(name.substr(open + 1, end - open - 1)).c_str());
        name = name.substr(0, open);
    }
    setting.name = trimmed(name);

    if (!setting.isQuery) {
        std::string_view value = all.substr(eq + 1);
        while (!value.empty() && IsBlank(value.front()))
            value.remove_prefix(1);
        // One quote comes off each end, after the surrounding blanks, so ` "a b" ` gives a b.
        if (!value.empty() && value.front() == '"')
            value.remove_prefix(1);
        while (!value.empty() && IsBlank(value.back()))
            value.remove_suffix(1);
        if (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        setting.value = value;
    }
    return setting;
}

int DispatchConfig(ComponentBase &component, const char *text, InlineBuffer &value)
{
    value.Clear();
    const ConfigSetting setting = SplitConfigSetting(text);
    InlineBuffer answer;
    const int code = component.HandleConfig(
        setting.name.c_str(), setting.isQuery ? nullptr : setting.value.c_str(), answer);
    // Only a successful query copies its answer out.
    if (code == 0 && setting.isQuery)
        value = answer;
    return code;
}

} // namespace snmp
