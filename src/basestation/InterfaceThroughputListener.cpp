#include "basestation/InterfaceThroughputListener.h"

InterfaceThroughputListener *InterfaceThroughputListener::sharedInstance()
{
    // Made on first use and kept for the rest of the process.
    static InterfaceThroughputListener *shared = nullptr;
    if (!shared)
        shared = new InterfaceThroughputListener;
    return shared;
}

InterfaceThroughputListener::InterfaceThroughputListener()
    : m_scanIntervall(2)
{ }
