/*
 * Copying, assigning and appending keep at most Capacity bytes, and each replacement wipes the old
 * buffer first.
 */
#include "snmp/crypto/SecretKey.h"

#include "snmp/crypto/SecureWipe.h"

#include <algorithm>
#include <cstring>

namespace snmp {

SecretKey &SecretKey::operator=(const SecretKey &other)
{
    // Without this check, Assign would clear the source before copying it.
    if (this != &other)
        Assign(other.Data(), other.Length());
    return *this;
}

void SecretKey::Assign(const std::uint8_t *bytes, std::size_t length)
{
    Clear();
    Append(bytes, length);
}

void SecretKey::Append(const std::uint8_t *bytes, std::size_t length)
{
    // With 20 bytes held and 30 offered, only 20 are copied.
    const std::size_t n = std::min(length, Capacity - m_length);
    if (n)
        std::memcpy(m_bytes.data() + m_length, bytes, n);
    m_length += n;
}

void SecretKey::Clear()
{
    SecureWipe(m_bytes.data(), m_bytes.size());
    m_length = 0;
}

} // namespace snmp
