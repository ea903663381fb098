/*
 * Test helpers that make RSA, RSA-PSS and EC keys with the openssl command line, sign text with
 * them, and build update documents as JSON. Keys, texts and signatures are files in one temporary
 * folder, made on first use and removed by a Google Test global environment when the program ends.
 * key() caches each named pair for the whole program, so every test sees the same key. signedText
 * signs the document's unsignedText and returns the document's JSON with a sig property holding
 * that signature in hex.
 */
#include "tests/support/signing/UpdateSigning.h"
#include "kit/online/UpdateDocument.h"

#include <gtest/gtest.h>

#include <map>

namespace vamor::test
{
namespace
{
// The scratch folder (keys, signatures) goes when the program ends.
struct ScratchCleanup : ::testing::Environment
{
    // Runs once after all tests have finished.
    void TearDown() override { scratchFolder().deleteRecursively(); }
};
::testing::Environment* const scratchCleanup = ::testing::AddGlobalTestEnvironment (new ScratchCleanup());

// Each named key is made once per program, on first use.
const KeyPair& key (const juce::String& name, const juce::StringArray& genpkeyOptions)
{
    // A pair is cached even when openssl failed, so a broken key is reported once and later
    // callers get the same paths.
    static std::map<juce::String, KeyPair> made;
    if (const auto found = made.find (name); found != made.end())
        return found->second;

    KeyPair k { scratchFolder().getChildFile (name + ".pem"), scratchFolder().getChildFile (name + ".pub.pem") };
    // The arguments go to the process as a list, with no shell in between.
    juce::StringArray generate { VAMOR_OPENSSL_PATH, "genpkey" };
    generate.addArray (genpkeyOptions);
    generate.addArray ({ "-out", k.privatePem.getFullPathName() });
    const bool ok = run (generate)
        && run ({ VAMOR_OPENSSL_PATH, "pkey", "-in", k.privatePem.getFullPathName(), "-pubout", "-out", k.publicPem.getFullPathName() });
    if (! ok)
        ADD_FAILURE() << "openssl could not make the key " << name;
    return made.emplace (name, k).first->second;
}
} // namespace

bool run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    // True only if openssl started, finished within ten minutes and exited with 0.
    return process.start (arguments, juce::ChildProcess::wantStdErr)
        && process.waitForProcessToFinish (600000)
        && process.getExitCode() == 0;
}

juce::File scratchFolder()
{
    // Made once; getNonexistentChildFile picks a name not already taken, so separate test programs
    // get separate folders.
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("vamor-signing-test", "");
        f.createDirectory();
        return f;
    }();
    return folder;
}

kest::online::PublicKey KeyPair::publicKey() const
{
    return kest::online::PublicKey::fromPem (publicPem.loadFileAsString());
}

const KeyPair& rsaKey() { return key ("rsa", { "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048" }); }
const KeyPair& otherRsaKey() { return key ("other", { "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048" }); }
const KeyPair& shortRsaKey() { return key ("short", { "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024" }); }
const KeyPair& pssKey() { return key ("pss", { "-algorithm", "RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048" }); }
const KeyPair& ecKey() { return key ("ec", { "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256" }); }

const KeyPair& smallExponentKey()
{
    return key ("e3", { "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_keygen_pubexp:3" });
}

juce::String signHex (const juce::String& text, const KeyPair& key, const juce::String& digest,
                      const juce::StringArray& extraOptions)
{
    // Fresh names for each call keep earlier texts and signatures from being overwritten.
    const auto input = scratchFolder().getNonexistentChildFile ("text", ".txt");
    const auto output = scratchFolder().getNonexistentChildFile ("sig", ".bin");
    input.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

    juce::StringArray command { VAMOR_OPENSSL_PATH, "dgst", digest, "-sign", key.privatePem.getFullPathName() };
    command.addArray (extraOptions);
    command.addArray ({ "-out", output.getFullPathName(), input.getFullPathName() });
    if (! run (command))
    {
        ADD_FAILURE() << "openssl could not sign";
        return {};
    }

    juce::MemoryBlock signature;
    output.loadFileAsData (signature);
    // A group size of 0 puts no spaces between bytes, e.g. the bytes 0x0a 0xff give "0aff".
    return juce::String::toHexString (signature.getData(), (int) signature.getSize(), 0);
}

juce::var makeDocument (const juce::String& latest, bool critical, const juce::String& download)
{
    // The var takes ownership of the reference-counted object at once.
    auto* o = new juce::DynamicObject();
    juce::var document (o);
    o->setProperty ("product", "VAMOR");
    o->setProperty ("latest", latest);
    o->setProperty ("released", "March 2027");
    o->setProperty ("critical", critical);

    auto* links = new juce::DynamicObject();
    links->setProperty ("linux", download);
    links->setProperty ("win", "https://kestdsp.example/get/vamor-1.2.0.exe");
    o->setProperty ("download", juce::var (links));

    juce::Array<juce::var> notes { "Faster attack detector", "Fixes the meter fall-back" };
    o->setProperty ("notes", notes);
    return document;
}

juce::String withSignature (const juce::var& document, const juce::String& sigHex)
{
    // A new object receives the top-level properties, so the caller's document gets no sig; nested
    // values such as download are shared with it, not duplicated.
    auto* copy = new juce::DynamicObject();
    juce::var result (copy);
    for (const auto& p : document.getDynamicObject()->getProperties())
        copy->setProperty (p.name, p.value);
    copy->setProperty ("sig", sigHex);
    return juce::JSON::toString (result);
}

juce::String signedText (const juce::var& document, const KeyPair& key)
{
    // The signature covers unsignedText of the document as given; sig is added only to the copy
    // that is then written out.
    return withSignature (document, signHex (kest::online::unsignedText (document), key));
}
} // namespace vamor::test
