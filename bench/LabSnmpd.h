#pragma once

#include <string>
#include <sys/types.h>

// What the SNMP benchmarks that talk to snmpd share: a private network namespace of their own
// to run in, and an snmpd inside it.
namespace bench {

// Moves the rest of the program into a private network and mount namespace whose only link is
// its loopback, so no datagram the program or its peer tools send can leave the machine's
// loopback of that namespace. The first call re-executes the program under `unshare` (needs
// root) with the MIB search emptied, so the peer tools load no modules; the call in the
// re-executed program brings the loopback up. False when either step failed.
bool enterPrivateNamespace(int argc, char **argv);

// Starts snmpd in the foreground on udp:127.0.0.1:<port>, with `config` as its whole
// configuration (written to <folder>/snmpd.conf) and its persistent state in `folder`; its
// output is discarded. The process id, or -1 when the configuration or the process could not
// be made.
pid_t startSnmpd(const std::string &folder, int port, const std::string &config);
// Ends an snmpd started by startSnmpd and waits for it; nothing for a pid that is not one.
void stopSnmpd(pid_t pid);

} // namespace bench
