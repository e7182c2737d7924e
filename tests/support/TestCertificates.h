/*
 * Builds a short-lived chain of trust in memory with OpenSSL: a self-signed root, then a server
 * certificate signed with the root's key. The root comes first because its key and name go into
 * the second certificate as signer and issuer. Both are assembled by one helper that takes names,
 * keys and extensions, and the results leave as strings, so no OpenSSL object outlives the call.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quillmere::test {

// A certificate authority made on the spot, and a server certificate it signed for 127.0.0.1,
// all as PEM text. Nothing touches the system's trust store.
struct TestCertificates {
    std::string authority;  // the CA's certificate
    std::string serverCertificate;
    // The private half of the key in serverCertificate, so the two must be used together. The
    // authority's own key is not handed out: after make() nothing more can be signed by it.
    std::string serverKey;

    static TestCertificates make(const std::string& authorityName = "Quillmere Test CA") {
        auto caKey = newKey();
        // Self-signed: subject and issuer are the same name, and the key signs the certificate
        // that carries it.
        auto ca = newCertificate(authorityName, authorityName, caKey.get(), caKey.get(),
                                 {{NID_basic_constraints, "critical,CA:TRUE"},
                                  {NID_key_usage, "critical,keyCertSign,cRLSign"}});
        auto serverKey = newKey();
        auto server = newCertificate("127.0.0.1", authorityName, serverKey.get(), caKey.get(),
                                     {{NID_basic_constraints, "critical,CA:FALSE"},
                                      {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                      {NID_ext_key_usage, "serverAuth"},
                                      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}});
        return {.authority = pem(ca.get()), .serverCertificate = pem(server.get()), .serverKey = pem(serverKey.get())};
    }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateFree {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    struct BioFree {
        void operator()(BIO* bio) const { BIO_free(bio); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
    using Certificate = std::unique_ptr<X509, CertificateFree>;

    static Key newKey() { return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

    static Certificate newCertificate(const std::string& subject, const std::string& issuer, EVP_PKEY* key,
                                      EVP_PKEY* signer, const std::vector<std::pair<int, const char*>>& extensions) {
        // Shared by all calls, so certificates from one process differ in serial even under the
        // same authority name: the first make() uses 1 and 2, the next 3 and 4.
        static long serial = 1;
        Certificate certificate(X509_new());
        X509* x = certificate.get();
        // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
        // Valid from an hour ago, which leaves room for clocks that disagree a little, until a day
        // from now.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        auto name = [](const std::string& commonName) {
            X509_NAME* n = X509_NAME_new();
            X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                       -1, -1, 0);
            return n;
        };
        X509_NAME* subjectName = name(subject);
        X509_NAME* issuerName = name(issuer);
        // The setters copy the name, which is why both originals are freed below.
        X509_set_subject_name(x, subjectName);
        X509_set_issuer_name(x, issuerName);
        X509_NAME_free(subjectName);
        X509_NAME_free(issuerName);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        for (const auto& [nid, value] : extensions) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            // Adds a copy at the end of the list (-1), so the extension made here still has to be
            // freed.
            X509_add_ext(x, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers everything set above; a later change
        // would make it invalid.
        X509_sign(x, signer, EVP_sha256());
        return certificate;
    }

    static std::string drain(BIO* bio) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        // The data belongs to the BIO, so it is copied by length before the caller's unique_ptr
        // frees the BIO.
        return std::string(data, static_cast<size_t>(length));
    }
    static std::string pem(X509* certificate) {
        std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(bio.get(), certificate);
        return drain(bio.get());
    }
    static std::string pem(EVP_PKEY* key) {
        std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
        // No cipher and no passphrase: the key is written unencrypted, so a server can load it
        // without a prompt.
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
        return drain(bio.get());
    }
};

} // namespace quillmere::test
