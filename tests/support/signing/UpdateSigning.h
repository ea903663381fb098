#pragma once

#include "kit/online/PublicKey.h"

#include <juce_core/juce_core.h>

// Signed update documents for tests: keys and signatures from the openssl tool,
// made at test time (no private key is ever committed).
namespace vamor::test
{
// Runs a program to its end; true for exit code 0.
bool run (const juce::StringArray& arguments);

// A folder for keys and signatures, removed when the test program ends.
juce::File scratchFolder();

// A key pair made by the openssl tool, once per test program and kind.
struct KeyPair
{
    juce::File privatePem, publicPem;
    kest::online::PublicKey publicKey() const;
};

const KeyPair& rsaKey();           // 2048 bits, e = 65537: the valid kind
const KeyPair& otherRsaKey();      // another valid key
const KeyPair& shortRsaKey();      // 1024 bits
const KeyPair& smallExponentKey(); // e = 3
const KeyPair& pssKey();           // an RSA-PSS key
const KeyPair& ecKey();            // P-256

// The openssl tool's signature (hex, lower case) over text's UTF-8.
// extraOptions: e.g. {"-sigopt", "rsa_padding_mode:pss"}; digest "-sha256" or "-sha1".
juce::String signHex (const juce::String& text, const KeyPair& key, const juce::String& digest = "-sha256",
                      const juce::StringArray& extraOptions = {});

// A typical update document (without "sig").
juce::var makeDocument (const juce::String& latest = "1.2.0", bool critical = false,
                        const juce::String& download = "https://kestdsp.example/get/vamor-1.2.0.tar.gz");

// The document with "sig" added as its last member, as JSON text.
juce::String withSignature (const juce::var& document, const juce::String& sigHex);
juce::String signedText (const juce::var& document, const KeyPair& key = rsaKey());
} // namespace vamor::test
