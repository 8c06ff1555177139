#pragma once
// What a program the tested code starts is handed besides standard input, output and error.
#include <fcntl.h>
#include <unistd.h>

#include <QString>

// Descriptors this process holds without close-on-exec, as a library or whatever started the
// program may leave them: /dev/null and both ends of a pipe. Closed when it goes.
class InheritableDescriptors
{
public:
    InheritableDescriptors()
    {
        m_fds[0] = ::open("/dev/null", O_RDONLY);
        if (::pipe(m_fds + 1) != 0)
            m_fds[1] = m_fds[2] = -1;
    }
    ~InheritableDescriptors()
    {
        for (const int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    InheritableDescriptors(const InheritableDescriptors &) = delete;
    InheritableDescriptors &operator=(const InheritableDescriptors &) = delete;

    bool isValid() const { return m_fds[0] >= 0 && m_fds[1] >= 0 && m_fds[2] >= 0; }

private:
    int m_fds[3] { -1, -1, -1 };
};

// A bash command that prints the descriptors its shell holds, "0 1 2" for the standard ones
// alone. The descriptor that reads the folder is closed by the time each entry is looked at,
// so it is not listed.
inline QString heldDescriptorsCommand()
{
    return QStringLiteral(
        R"(fds=(); for f in /proc/self/fd/*; do [ -e "$f" ] && fds+=("${f##*/}"); done; echo "${fds[*]}")");
}
