#pragma once

#include "snmp/InlineBuffer.h"

#include <cstdint>

namespace snmp {

// The one callback through which a component raises its events: user data, event id, argument
// count, the arguments as 64-bit values (integers, text and byte pointers, or for in/out
// arguments the value itself, which the handler may change in place) and a parallel array of
// byte lengths (for byte arguments). The result is ignored except by the host hook "wait"
// (-1 ends the wait as interrupted).
using ComponentEventCallback
    = int (*)(void *userData, int eventId, int argCount, std::int64_t *args, int *lengths);

// Host hooks shared by every component of the engine.
enum HostEventId : int
{
    kHostEventWait = 2000, // (wait in milliseconds, in/out)
    kHostEventStartNotify = 2001, // (descriptor, event mask, notifier handle in/out)
    kHostEventStopNotify = 2002, // (notifier handle)
};

// Builds the argument arrays of one event, raises it and reads the in/out arguments back.
// Texts that are absent are passed as empty texts; bytes go with their length.
class EventArguments
{
public:
    static constexpr int kMaxArguments = 16;

    void AddInt(std::int64_t value);
    void AddText(const char *text);
    void AddBytes(const void *bytes, std::size_t length);
    // In/out integer: the handler reads and may overwrite the slot; IntAt gives it back.
    int AddInOutInt(std::int64_t value);
    // In/out text: the slot holds a text pointer; the handler may point it at a text of its
    // own that stays valid until the next event. TextAt gives whatever it holds then.
    int AddInOutText(const char *text);

    std::int64_t IntAt(int slot) const { return m_args[slot]; }
    const char *TextAt(int slot) const;

    int Count() const { return m_count; }
    std::int64_t *Args() { return m_args; }
    int *Lengths() { return m_lengths; }

private:
    int Add(std::int64_t value, int length);

    std::int64_t m_args[kMaxArguments] = {};
    int m_lengths[kMaxArguments] = {};
    int m_count = 0;
};

// The callback of one component object with its user data. Raising without a callback does
// nothing and returns 0.
class ComponentEventSink
{
public:
    ComponentEventSink(ComponentEventCallback callback, void *userData)
        : m_callback(callback)
        , m_userData(userData)
    { }

    int Raise(int eventId, EventArguments &arguments) const;
    int Raise(int eventId) const;

private:
    ComponentEventCallback m_callback;
    void *m_userData;
};

// Arguments of the numbered entry points as the engine's types: 64-bit values that carry an
// integer, a text pointer or a byte pointer.
inline const char *ArgumentText(std::int64_t value)
{
    const char *text = reinterpret_cast<const char *>(static_cast<std::intptr_t>(value));
    return text ? text : "";
}

inline std::int64_t TextArgument(const char *text)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(text));
}

} // namespace snmp
