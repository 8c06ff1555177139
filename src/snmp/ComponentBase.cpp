/*
 * Keeps the last error code and text of a component and answers the two root configuration
 * settings, CodePage and CharsetMode; any other name ends the configuration chain with error -1.
 */
#include "snmp/ComponentBase.h"

#include "snmp/TextHelpers.h"

namespace snmp {

void ComponentBase::ClearError()
{
    m_errorCode = 0;
    m_errorText.Clear();
}

int ComponentBase::SetError(int code, const char *text)
{
    m_errorCode = code;
    if (code == ErrOutOfMemory)
        m_errorText.Assign("Out of memory.");
    else if (text)
        m_errorText.Assign(text);
    return code;
}

void ComponentBase::SetErrorTextIfEmpty(const char *text)
{
    if (m_errorText.IsEmpty())
        m_errorText.Assign(text);
}

int ComponentBase::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    if (EqualsNoCase(name, "CodePage")) {
        // A set parses the value as a decimal, while a query writes the current code page into
        // answer.
        if (value)
            m_codePage = ParseDecimal32(value);
        else
            FormatDecimal(m_codePage, answer);
        return 0;
    }
    if (EqualsNoCase(name, "CharsetMode")) {
        if (value)
            m_charsetMode = ParseFlag(value);
        else {
            // A query answers with one raw byte, 1 or 0, not with a digit character.
            const char flag = m_charsetMode ? 1 : 0;
            answer.Assign(&flag, 1);
        }
        return 0;
    }
    return SetError(ErrUnknownSetting, "Unknown config setting.");
}

} // namespace snmp
