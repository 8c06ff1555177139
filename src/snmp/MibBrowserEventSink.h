/*
 * Exposes the MIB browser engine through numbered properties and methods: GetProperty, SetProperty
 * and DoMethod take an id with raw 64-bit values and lengths. The overridden Fire methods are
 * where the engine's errors, imports, nodes and traps leave it, beside the event sink built from
 * the caller's callback and user data.
 */
#pragma once

#include "snmp/ComponentEvents.h"
#include "snmp/ComponentInterface.h"
#include "snmp/InlineBuffer.h"
#include "snmp/MibBrowser.h"

#include <cstdint>

namespace snmp {

// The MIB browser as the numbered interface reaches it: the engine, the callback its events go
// through, and its table of properties and methods.
class MibBrowserEventSink : public MibBrowser
{
public:
    MibBrowserEventSink(ComponentEventCallback callback, void *userData);

    std::int64_t GetProperty(int id, int index, int *length);
    int SetProperty(int id, int index, std::int64_t value, int length);
    int DoMethod(int id, int argCount, std::int64_t *args, int *lengths);

protected:
    void FireError(int code, const char *text) override;
    void FireImportSymbols(const char *symbols, const char *module) override;
    void FireMibNode(const char *label, const char *oid, int type, const char *typeName, int syntax,
        const char *syntaxText, int access, const char *index, const char *parentName,
        const char *description, const char *modules, const char *files) override;
    void FireTrap(const char *label, int trapNumber, const char *enterprise, const char *objects,
        const char *description, int zero, const char *modules, const char *files) override;

private:
    // Static, so one table serves the class rather than each object.
    static const InterfaceTable<MibBrowserEventSink> &Interface();
    int Finish(int code);

    ComponentEventSink m_events;
    InlineBuffer m_textResult;
    InlineBuffer m_methodResult;
};

} // namespace snmp
