#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lab {

// While it lives, this process has used up its file descriptors: the soft limit is lowered to
// the lowest free descriptor number, so every socket, file or pipe it opens fails with EMFILE,
// as in a program that leaks descriptors or runs under a tight limit. Descriptors it closes
// meanwhile become free again. The limit comes back at the end.
class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        const int lowestFree = fcntl(0, F_DUPFD_CLOEXEC, 0);
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(lowestFree);
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~NoFreeDescriptors()
    {
        if (m_active)
            setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    NoFreeDescriptors(const NoFreeDescriptors &) = delete;
    NoFreeDescriptors &operator=(const NoFreeDescriptors &) = delete;

    // False when the limit could not be lowered.
    bool active() const { return m_active; }

private:
    rlimit m_saved {};
    bool m_active = false;
};

} // namespace lab
