/*
 * Builds X.509 material with OpenSSL: a P-256 authority created on construction, server
 * certificates that it signs, and self-signed server certificates. Keys and certificates pass
 * between calls only as PEM text in CKeyPair. Each method therefore parses the authority back from
 * PEM, builds and signs a fresh certificate, serialises the results and frees the OpenSSL objects
 * it made. makeCertificate does the building for all three; its issuer and authority arguments
 * choose between the self-signed, authority and server profiles.
 */
#include "test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace vantrel::loopback {

namespace {

EVP_PKEY* makeKey() {
    return EVP_EC_gen("P-256");
}

// Writes the key unencrypted to a memory BIO and copies its bytes out before the BIO is freed.
std::string keyToPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

std::string certificateToPem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

EVP_PKEY* keyFromPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

X509* certificateFromPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return certificate;
}

// The X509V3 context gives the extension its issuer and subject, from which key-identifier values
// are computed. A value the config parser rejects throws, with that value in the message.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) throw std::runtime_error("certificate extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Makes a certificate for `key` named `commonName`, signed by `issuerKey` as
// `issuer` (itself when null).
X509* makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                      EVP_PKEY* issuerKey, bool authority, const std::string& names) {
    // Shared by every certificate made in the process and incremented before use. The first serial
    // is therefore 2 and the next 3, so certificates from one run get distinct serials.
    static long serial = 1;
    X509* certificate = X509_new();
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // Valid from one hour ago (-3600 s) for seven days (604800 s), so a small clock difference
    // does not make a certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    // The public key is set before the subject key identifier extension, whose hash value is taken
    // from it.
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key, which
    // makes it self-signed.
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    if (authority) {
        // An authority may sign certificates. A server certificate may not; it is limited to
        // server authentication and carries the subjectAltName list naming its hosts.
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate, signer, NID_basic_constraints, "CA:FALSE");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, signer, NID_subject_alt_name, names);
    }
    addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    // Signed last, so the signature covers all the fields and extensions set above.
    X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256());
    return certificate;
}

}  // namespace

CTestCertificates::CTestCertificates() {
    EVP_PKEY* key = makeKey();
    X509* certificate = makeCertificate(key, "Vantrel Test Authority", nullptr, nullptr, true, "");
    m_authority.keyPem = keyToPem(key);
    m_authority.certificatePem = certificateToPem(certificate);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

// Each call makes a new key and signs it with the authority's key and certificate, parsed from the
// stored PEM text.
CKeyPair CTestCertificates::serverCertificate(const std::string& names) const {
    EVP_PKEY* authorityKey = keyFromPem(m_authority.keyPem);
    X509* authority = certificateFromPem(m_authority.certificatePem);
    EVP_PKEY* key = makeKey();
    X509* certificate =
        makeCertificate(key, "Vantrel Test Server", authority, authorityKey, false, names);
    CKeyPair pair{keyToPem(key), certificateToPem(certificate)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    X509_free(authority);
    EVP_PKEY_free(authorityKey);
    return pair;
}

// Static because it needs no authority. The certificate is not a CA and is signed by its own key,
// so it does not chain to the test authority.
CKeyPair CTestCertificates::selfSigned(const std::string& names) {
    EVP_PKEY* key = makeKey();
    X509* certificate = makeCertificate(key, "Vantrel Self-Signed", nullptr, nullptr, false, names);
    CKeyPair pair{keyToPem(key), certificateToPem(certificate)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return pair;
}

}  // namespace vantrel::loopback
