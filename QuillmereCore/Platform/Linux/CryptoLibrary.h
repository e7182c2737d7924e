#pragma once

#include <openssl/evp.h>

namespace quillmere {

// libcrypto's digests, loaded the first time a file is fingerprinted rather than at start: linked
// to the program, its relocations alone keep some 1.5 MB resident in every run, and only a
// duplicate search needs it. Thread-safe.
struct CryptoLibrary {
    // The loaded library, or null when it cannot be loaded.
    static const CryptoLibrary* get();

    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) digest_init;
    decltype(&EVP_DigestUpdate) digest_update;
    decltype(&EVP_DigestFinal_ex) digest_final;
};

} // namespace quillmere
