#pragma once

#include <string>

namespace vantrel::loopback {

// A private key and its certificate, both PEM text.
class CKeyPair {
  public:
    std::string keyPem;
    std::string certificatePem;
};

// A certificate authority made on the spot, and server certificates signed by
// it (or by themselves) naming the given DNS names and IP addresses.
class CTestCertificates {
  public:
    CTestCertificates();
    const CKeyPair& authority() const { return m_authority; }
    // `names` is a subjectAltName list such as "IP:127.0.0.1,DNS:localhost".
    CKeyPair serverCertificate(const std::string& names) const;
    static CKeyPair selfSigned(const std::string& names);

  private:
    CKeyPair m_authority;
};

}  // namespace vantrel::loopback
