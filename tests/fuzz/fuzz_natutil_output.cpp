#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSWiFiStatus.h"

#include <cstddef>
#include <cstdint>

// The store's naming is not linked into the fuzzers.
APBSClientNaming APBSClientNaming::system()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const auto results = APBSNatUtilInterface::resultsFromOutput(output, &error);
    if (results) {
        for (const APBSStaticPortForwarding &f : results->portForwardings) {
            // The address is the first host, or nothing.
            if (f.hosts.isEmpty() != f.ipAddress.isEmpty() && !f.hosts.value(0).isEmpty())
                __builtin_trap();
        }
    } else if (error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
