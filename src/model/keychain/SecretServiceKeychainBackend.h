#pragma once

#include "model/keychain/KeychainBackend.h"
#include "model/keychain/KeychainThread.h"

#include <chrono>
#include <memory>

#include <QtGlobal>

namespace keychain {

// Generic passwords in the desktop's Secret Service, through its own client library (libsecret)
// over an encrypted session. Items carry the attributes "server" (the service) and "user" (the
// account), the schema "org.qt.keychain" and a "type" saying how the secret is written, as the
// entries of earlier versions do: those are found, read and replaced like new ones.
//
// Every request runs on the keychain thread, on a main context of the store's own (so nothing
// depends on the event loop Qt runs there). Each call the store makes ends at its caller's
// deadline: it is then cancelled, and the store answers the request only once the Secret
// Service answers again, so that a service that hangs costs its caller one wait. What is locked
// is unlocked through the service's own prompt, waited for up to `promptTime`. The session is
// opened again when the service's bus owner changes, or when a call says the session or an
// object no longer exists (a daemon that was replaced).
class SecretServiceKeychainBackend : public Backend
{
public:
    explicit SecretServiceKeychainBackend(std::chrono::milliseconds promptTime = kPromptTime);
    ~SecretServiceKeychainBackend() override;
    Q_DISABLE_COPY(SecretServiceKeychainBackend)

    // Whether the session bus offers a Secret Service (running or startable on demand).
    static bool isAvailable();

    bool isPersistent() const override { return true; }
    void start(const Request &request, const std::shared_ptr<Reply> &reply) override;

private:
    class Client;
    std::unique_ptr<Client> m_client;
};

} // namespace keychain
