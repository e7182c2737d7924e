#include "Platform/Linux/CryptoLibrary.h"

#include <openssl/crypto.h>

#include "Platform/Linux/LoadedSymbol.h"

namespace quillmere {

namespace {

const CryptoLibrary* loadCrypto() {
    void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CryptoLibrary crypto{};
    decltype(&OPENSSL_init_crypto) init = nullptr;
    // Never unloaded: OpenSSL keeps per-thread state that outlives any one caller.
    const bool complete = loadedSymbol(library, "OPENSSL_init_crypto", init) &&
                          loadedSymbol(library, "EVP_MD_CTX_new", crypto.md_ctx_new) &&
                          loadedSymbol(library, "EVP_MD_CTX_free", crypto.md_ctx_free) &&
                          loadedSymbol(library, "EVP_sha256", crypto.sha256) &&
                          loadedSymbol(library, "EVP_DigestInit_ex", crypto.digest_init) &&
                          loadedSymbol(library, "EVP_DigestUpdate", crypto.digest_update) &&
                          loadedSymbol(library, "EVP_DigestFinal_ex", crypto.digest_final);
    // Its configuration is read here, on the first caller's thread, not on a worker's first digest.
    if (!complete || init(OPENSSL_INIT_LOAD_CONFIG, nullptr) != 1) return nullptr;
    return &crypto;
}

} // namespace

const CryptoLibrary* CryptoLibrary::get() {
    static const CryptoLibrary* loaded = loadCrypto();
    return loaded;
}

} // namespace quillmere
