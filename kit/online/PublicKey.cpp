/*
 * Loads the update-signing RSA public key from PEM text and checks signatures with it: fromPem
 * keeps the key only when it is plain RSA of at least 2048 bits with exponent 65537, else leaves
 * an empty key whose verify always fails; verify checks a PKCS#1 v1.5 signature over SHA-256 of
 * the data.
 */
#include "kit/online/PublicKey.h"

#include "UpdatePublicKey.h" // generated from VAMOR_UPDATE_PUBLIC_KEY

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace kest::online
{
namespace
{
constexpr int minimumBits = 2048;
constexpr unsigned long requiredExponent = 65537;

bool acceptable (EVP_PKEY* k)
{
    // Plain RSA only: an RSA-PSS key would make the padding the key's choice.
    if (EVP_PKEY_get_base_id (k) != EVP_PKEY_RSA || EVP_PKEY_get_bits (k) < minimumBits)
        return false;

    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param (k, OSSL_PKEY_PARAM_RSA_E, &e) != 1)
        return false;
    const bool ok = BN_is_word (e, requiredExponent) == 1;
    BN_free (e);
    return ok;
}
} // namespace

PublicKey PublicKey::fromPem (const juce::String& pem)
{
    PublicKey result;
    const auto text = pem.toStdString();
    std::unique_ptr<BIO, decltype (&BIO_free)> bio (BIO_new_mem_buf (text.data(), (int) text.size()), BIO_free);
    if (bio == nullptr)
        return result;

    // The deleter frees the key when the last PublicKey sharing it goes; a rejected key is freed
    // when this function returns.
    std::shared_ptr<EVP_PKEY> k (PEM_read_bio_PUBKEY (bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (k != nullptr && acceptable (k.get()))
        result.key = std::move (k);
    return result;
}

PublicKey PublicKey::builtIn()
{
    return fromPem (builtInUpdateKeyPem);
}

int PublicKey::sizeInBytes() const noexcept
{
    return key != nullptr ? EVP_PKEY_get_size (key.get()) : 0;
}

bool PublicKey::verify (const void* data, size_t dataSize, const juce::MemoryBlock& signature) const
{
    // A signature must be exactly the modulus size, 256 bytes for a 2048-bit key; an empty key is
    // caught by the null test before sizeInBytes would give 0.
    if (key == nullptr || signature.getSize() != (size_t) sizeInBytes())
        return false;

    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> ctx (EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX* pctx = nullptr;
    if (ctx == nullptr
        || EVP_DigestVerifyInit (ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding (pctx, RSA_PKCS1_PADDING) != 1)
        return false;

    return EVP_DigestVerify (ctx.get(),
                             static_cast<const unsigned char*> (signature.getData()), signature.getSize(),
                             static_cast<const unsigned char*> (data), dataSize) == 1;
}
} // namespace kest::online
