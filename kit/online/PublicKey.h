#pragma once

#include <juce_core/juce_core.h>

#include <memory>

struct evp_pkey_st;

namespace kest::online
{
// An RSA public key that checks update signatures (RSASSA-PKCS1-v1_5 with
// SHA-256). Only keys of at least 2048 bits with the exponent 65537 are valid;
// anything else (other key types, short keys, small exponents, bad PEM) gives an
// invalid key, which verifies nothing. Copies share the key.
class PublicKey
{
public:
    PublicKey() = default;

    // A "BEGIN PUBLIC KEY" PEM text.
    static PublicKey fromPem (const juce::String& pem);

    // The key the build was configured with (VAMOR_UPDATE_PUBLIC_KEY).
    static PublicKey builtIn();

    bool isValid() const noexcept { return key != nullptr; }

    // Signature length in bytes (the modulus size); 0 for an invalid key.
    int sizeInBytes() const noexcept;

    // Whether signature is the key's signature over SHA-256 of the data.
    bool verify (const void* data, size_t dataSize, const juce::MemoryBlock& signature) const;

private:
    std::shared_ptr<evp_pkey_st> key;
};
} // namespace kest::online
