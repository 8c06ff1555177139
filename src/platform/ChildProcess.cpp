#include "platform/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QProcess>

namespace platform {

namespace {

void closeAtExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// The descriptors the process holds, as /proc lists them: read with the bare system calls, as
// opendir() allocates. False when /proc cannot be read.
bool closeListedDescriptorsAtExec()
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    alignas(dirent64) char buffer[4096];
    ssize_t size;
    while ((size = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            int fd = 0;
            const char *digit = entry->d_name;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                fd = fd * 10 + (*digit - '0');
            if (*digit == '\0' && digit != entry->d_name && fd > STDERR_FILENO && fd != dir)
                closeAtExec(fd);
        }
    }
    ::close(dir);
    return size == 0;
}

} // namespace

void closeDescriptorsAtExec()
{
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11 know no CLOSE_RANGE_CLOEXEC.
    if (closeListedDescriptorsAtExec())
        return;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        limit.rlim_cur = 65536;
    for (rlim_t fd = STDERR_FILENO + 1; fd < limit.rlim_cur; ++fd)
        closeAtExec(int(fd));
}

void keepOnlyStandardDescriptors(QProcess &process)
{
    // Marked rather than closed: QProcess reports a failed exec through a descriptor of its own.
    process.setChildProcessModifier(closeDescriptorsAtExec);
}

} // namespace platform
