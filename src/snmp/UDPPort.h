#pragma once

#include "snmp/SocketBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace snmp {

// The engine's datagram socket: opens, binds and closes it, sends to the remote host and
// port, and reads datagrams, handing each to DataIn. The SNMP layer derives from it.
class UDPPort : public SocketBase
{
public:
    // Notification id and mask under which the port registers its socket.
    static constexpr int kNotificationId = 102;
    static constexpr int kDefaultMaxPacketSize = 8192;
    static constexpr int kMaxPacketSizeLimit = 65536;
    // One readable notification reads at most this many datagrams, so that a flood cannot
    // hold the caller's thread; what is left is read on the next pass.
    static constexpr int kMaxDatagramsPerPass = 64;
    // Draining before a close is bounded the same way.
    static constexpr int kMaxDatagramsDrained = 1024;

    UDPPort();
    ~UDPPort() override;

    int HandleConfig(const char *name, const char *value, InlineBuffer &answer) override;

    virtual int SetActive(bool on);
    bool IsActive() const { return m_fd >= 0; }

    int GetLocalPort();
    int SetLocalPort(int port);
    // Numeric text of the remote address (what a reply's source must equal), empty when none.
    std::string GetRemoteHost() const;
    virtual int SetRemoteHost(const char *host);
    int GetRemotePort() const { return m_remotePort; }
    virtual int SetRemotePort(int port);

    bool UseConnection() const { return m_useConnection; }
    int SetUseConnection(bool on);
    bool ShareLocalPort() const { return m_shareLocalPort; }
    void SetShareLocalPort(bool on) { m_shareLocalPort = on; }
    int MaxPacketSize() const { return m_maxPacketSize; }
    int SetMaxPacketSize(int size);
    bool AcceptData() const { return m_acceptData; }
    // While off, readable datagrams stay queued and the host stops watching for them.
    void SetAcceptData(bool on);

    int Send(const uint8_t *bytes, int length);
    // Answers a datagram's sender (given by its numeric text) without touching RemoteHost or
    // RemotePort.
    int SendTo(const uint8_t *bytes, int length, const char *host, int port);
    // The read loop; `draining` reads what is queued before a close.
    int Receive(bool draining = false);

    // Source texts compare equal when they are equal, or when one goes on past the other's
    // end with an IPv6 scope ("%...").
    static bool AddressTextsMatch(const std::string &a, const std::string &b);

protected:
    // One received datagram; a non-zero result stops the read loop with that code.
    virtual int DataIn(const uint8_t *bytes, int length, const char *sourceAddress, int sourcePort);
    // A datagram that cannot be taken as it came (longer than MaxPacketSize, so cut short by
    // the kernel): the SNMP layer reports it as a bad packet. The default raises the error
    // event.
    virtual void BadDatagram(const uint8_t *bytes, int length, const char *sourceAddress,
        int sourcePort, int code, const char *text);

    void SocketNotify(int id, int fd, int code) override;
    void OnUseIPv6Changed() override;

private:
    int Open();
    int Close();
    int SendToAddress(const uint8_t *bytes, int length, const SocketAddress &to, bool connected);

    int m_localPort = 0;
    std::string m_remoteHostText; // as set, for resolving again when the family changes
    SocketAddress m_remoteAddress;
    int m_remotePort = 0;

    bool m_useConnection = false;
    bool m_shareLocalPort = false;
    bool m_acceptData = true;
    bool m_receiving = false;
    bool m_closePending = false;

    int m_maxPacketSize = kDefaultMaxPacketSize;
    std::vector<uint8_t> m_receiveBuffer;
};

} // namespace snmp
