#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

// A localised key (16 or 20 bytes, or up to 40 when extended for triple DES), kept inline and
// wiped whenever it is replaced, cleared or destroyed. An empty key means "not computed yet".
class SecretKey
{
public:
    static constexpr std::size_t Capacity = 40;

    SecretKey() = default;
    SecretKey(const SecretKey &other) { Assign(other.Data(), other.Length()); }
    SecretKey &operator=(const SecretKey &other);
    ~SecretKey() { Clear(); }

    // Bytes beyond Capacity are dropped.
    void Assign(const std::uint8_t *bytes, std::size_t length);
    void Append(const std::uint8_t *bytes, std::size_t length);
    void Clear();

    const std::uint8_t *Data() const { return m_bytes.data(); }
    std::size_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

private:
    std::array<std::uint8_t, Capacity> m_bytes {};
    std::size_t m_length = 0;
};

} // namespace snmp
