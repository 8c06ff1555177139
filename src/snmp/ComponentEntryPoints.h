#pragma once

#include "snmp/ComponentEvents.h"

#include <cstdint>

namespace snmp {

// The numbered entry points over one component class, alike for every member of the family: a
// null component reads 0 (or an empty text) and refuses sets and methods with -1. A member's
// interface header gives them its own names; its sink's source instantiates them once, so a
// caller needs no more than the interface header.
template<class S> struct ComponentEntryPoints
{
    // None when the component cannot be made.
    static S *Create(ComponentEventCallback callback, void *userData);
    static int Destroy(S *component);
    // An integer, or a pointer to text or bytes that the component owns (valid until that
    // property changes); *length receives the byte count of byte properties.
    static std::int64_t Get(S *component, int propertyId, int index, int *length);
    // An integer, or a pointer to text (none counts as empty) or bytes of `length`.
    static int Set(S *component, int propertyId, int index, std::int64_t value, int length);
    // Text results come back in the argument array after the inputs.
    static int Do(S *component, int methodId, int argCount, std::int64_t *args, int *lengths);
    static const char *GetLastError(S *component);
    static int GetLastErrorCode(S *component);
};

// The receiving members (agent and trap manager) also check an index by property id.
template<class S> struct ReceiverEntryPoints : ComponentEntryPoints<S>
{
    // 280 for ids 7 to 10 unless 0 <= index < objCount; 0 otherwise.
    static int CheckIndex(S *component, int propertyId, int index);
};

} // namespace snmp
