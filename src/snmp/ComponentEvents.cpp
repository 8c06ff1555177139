/*
 * Fills the parallel value and length arrays of one event and passes them to the component's
 * callback; in/out slots are read back by slot number after Raise returns.
 */
#include "snmp/ComponentEvents.h"

namespace snmp {

int EventArguments::Add(std::int64_t value, int length)
{
    // Past sixteen arguments an add is dropped, and the adders that return nothing ignore the -1.
    if (m_count >= kMaxArguments)
        return -1;
    m_args[m_count] = value;
    m_lengths[m_count] = length;
    // The slot number returned here is what the in/out adders give back for IntAt and TextAt.
    return m_count++;
}

void EventArguments::AddInt(std::int64_t value)
{
    Add(value, 0);
}

void EventArguments::AddText(const char *text)
{
    Add(TextArgument(text ? text : ""), 0);
}

void EventArguments::AddBytes(const void *bytes, std::size_t length)
{
    static const char empty = 0;
    Add(TextArgument(bytes ? static_cast<const char *>(bytes) : &empty), int(length));
}

int EventArguments::AddInOutInt(std::int64_t value)
{
    return Add(value, 0);
}

int EventArguments::AddInOutText(const char *text)
{
    return Add(TextArgument(text ? text : ""), 0);
}

const char *EventArguments::TextAt(int slot) const
{
    return ArgumentText(m_args[slot]);
}

int ComponentEventSink::Raise(int eventId, EventArguments &arguments) const
{
    if (!m_callback)
        return 0;
    return m_callback(
        m_userData, eventId, arguments.Count(), arguments.Args(), arguments.Lengths());
}

int ComponentEventSink::Raise(int eventId) const
{
    // An event without arguments is raised with count 0 and zeroed arrays.
    EventArguments none;
    return Raise(eventId, none);
}

} // namespace snmp
