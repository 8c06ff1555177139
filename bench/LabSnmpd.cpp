/*
 * Sets up the isolated lab that the snmpd benchmarks run in. enterPrivateNamespace works across an
 * exec: the outer call replaces the process, and the inner call, recognised by an environment
 * marker, only brings the loopback up. startSnmpd writes the configuration before forking the
 * daemon, and stopSnmpd signals that pid and reaps it.
 */
#include "LabSnmpd.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

bool enterPrivateNamespace(int argc, char **argv)
{
    // The re-executed command sets this variable through env, so the second run skips this branch
    // instead of unsharing again and again.
    if (!std::getenv("TARVIK_BENCH_NAMESPACE")) {
        std::vector<char *> args = { const_cast<char *>("unshare"), const_cast<char *>("--net"),
            const_cast<char *>("--mount"), const_cast<char *>("--propagation"),
            const_cast<char *>("private"), const_cast<char *>("env"),
            const_cast<char *>("TARVIK_BENCH_NAMESPACE=1"), const_cast<char *>("MIBS="),
            const_cast<char *>("MIBDIRS=") };
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        // On success execvp does not return, so reaching the next line means unshare could not be
        // run.
        execvp("unshare", args.data());
        std::perror("unshare (the benchmark needs root)");
        return false;
    }
    return std::system("ip link set lo up") == 0;
}

pid_t startSnmpd(const std::string &folder, int port, const std::string &config)
{
    const std::string conf = folder + "/snmpd.conf";
    FILE *file = std::fopen(conf.c_str(), "w");
    if (!file)
        return -1;
    std::fputs(config.c_str(), file);
    std::fclose(file);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SNMP_PERSISTENT_DIR", folder.c_str(), 1);
        const std::string address = "udp:127.0.0.1:" + std::to_string(port);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl("/usr/sbin/snmpd", "snmpd", "-f", "-Lo", "-C", "-c", conf.c_str(), address.c_str(),
            static_cast<char *>(nullptr));
        // _exit keeps the child from running the parent's exit handlers or flushing its copied
        // stdio buffers.
        _exit(127);
    }
    return pid;
}

void stopSnmpd(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Waiting reaps the child, so no zombie is left and the port is closed before the next start.
    waitpid(pid, nullptr, 0);
}

} // namespace bench
