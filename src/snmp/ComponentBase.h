#pragma once

#include "snmp/InlineBuffer.h"

namespace snmp {

// Root of the engine's class family: the last error (code and text) that every operation leaves
// for its caller, and the code page of the texts crossing the component boundary. Operations
// start with ClearError() and end with the code they return; a non-zero code keeps its text
// until the next operation.
class ComponentBase
{
public:
    static constexpr int ErrOutOfMemory = 200;
    static constexpr int ErrUnknownSetting = -1;

    ComponentBase() = default;
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase &) = delete;
    ComponentBase &operator=(const ComponentBase &) = delete;

    int LastErrorCode() const { return m_errorCode; }
    const char *LastError() const { return m_errorText.Text(); }
    bool HasErrorText() const { return !m_errorText.IsEmpty(); }

    void ClearError();
    // Records code and text and returns the code. A null text leaves the current text; code 200
    // always reads "Out of memory.".
    int SetError(int code, const char *text);
    // Replaces the text only when none is set yet (for the "... unless a text is set" rules).
    void SetErrorTextIfEmpty(const char *text);
    void SetErrorCodeOnly(int code) { m_errorCode = code; }

    int CodePage() const { return m_codePage; }
    void SetCodePage(int codePage) { m_codePage = codePage; }
    bool CharsetMode() const { return m_charsetMode; }
    void SetCharsetMode(bool on) { m_charsetMode = on; }

    // One link of the configuration chain: a class compares `name` (ASCII case ignored) with its
    // own settings and hands unknown names to its base class. `value` is null for a query, whose
    // answer goes into `answer`. The root answers every name with -1 "Unknown config setting.".
    virtual int HandleConfig(const char *name, const char *value, InlineBuffer &answer);

private:
    int m_errorCode = 0;
    InlineBuffer m_errorText;
    int m_codePage = 0;
    bool m_charsetMode = false;
};

} // namespace snmp
