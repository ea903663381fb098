/*
 * Tests the update document: the one-line canonical text a signature covers, how signatures are
 * checked against an RSA public key, the size, depth and number limits checked before parsing, how
 * the shown fields are read and cleaned, and how version strings compare. Documents and signatures
 * come from the online test support: makeDocument builds an unsigned document, signHex signs a
 * text with a key pair, and withSignature or signedText add the "sig" member. Each check goes
 * through parseSignedDocument, parseDocumentText or readUpdateInfo. Each reports success through
 * the result being an object or through the fields it fills.
 */
#include "OnlineTestSupport.h"
#include "kit/online/UpdateDocument.h"
#include "kit/online/UpdateTexts.h"
#include "kit/online/Versions.h"

#include <gtest/gtest.h>

namespace
{
using namespace kest::online;
using namespace onlinetest;

juce::var parsed (const juce::String& json)
{
    return juce::JSON::parse (json);
}

// Builds an object whose member holds depth - 1 nested arrays, so the whole text is depth levels
// deep; nested (3) gives {"a": [[1]]}.
juce::String nested (int depth, const juce::String& inner = "1")
{
    return "{\"a\": " + juce::String::repeatedString ("[", depth - 1) + inner + juce::String::repeatedString ("]", depth - 1) + "}";
}

// The signed document with its members rebuilt by edit (name, value) -> keep.
juce::String edited (const juce::String& signedJson, const std::function<void (juce::DynamicObject&)>& edit)
{
    // Parsing drops the text's layout, and the edit then works on the live object inside the
    // parsed value.
    auto document = parsed (signedJson);
    edit (*document.getDynamicObject());
    // Re-serialised in the framework's multi-line layout; layout alone does not change the
    // verdict, as the layout test shows.
    return juce::JSON::toString (document);
}
} // namespace

TEST (UpdateDocument, TheCanonicalTextIsTheFrameworksOneLineJsonWithoutSig)
{
    // Signers depend on this exact text: a change here breaks every signed document.
    const auto document = parsed (juce::String::fromUTF8 (R"({
        "product": "VAMOR",
        "latest": "1.2.0",
        "sig": "00ff",
        "critical": true,
        "size": 1048576,
        "ratio": 0.25,
        "download": { "linux": "https://kestdsp.example/get", "win": "x" },
        "notes": ["Caf\u00e9 \"quoted\"", "tab	here", "€"],
        "nothing": null
    })"));

    EXPECT_EQ (unsignedText (document),
               R"({"product": "VAMOR", "latest": "1.2.0", "critical": true, "size": 1048576, "ratio": 0.25, )"
               R"("download": {"linux": "https://kestdsp.example/get", "win": "x"}, )"
               R"("notes": ["Caf\u00e9 \"quoted\"", "tab\there", "\u20ac"], "nothing": null})");
    // Anything that is not an object has no canonical text at all.
    EXPECT_EQ (unsignedText (juce::var ("not an object")), "");
}

TEST (UpdateDocument, TheSigningToolPrintsTheTextTheSignatureCovers)
{
    // The way the README tells a maker to sign: tool, openssl, "sig" added by hand.
    const auto file = scratchFolder().getChildFile ("vamor.json");
    // The file holds the document without "sig", as a maker would have it before signing.
    file.replaceWithText (juce::JSON::toString (makeDocument()), false, false, "\n");

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { VAMOR_UPDATE_TEXT_TOOL, file.getFullPathName() }, juce::ChildProcess::wantStdOut));
    const auto printed = tool.readAllProcessOutput();
    // Allows up to 60 seconds before the tool counts as hung.
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));
    EXPECT_EQ (tool.getExitCode(), 0u);
    EXPECT_EQ (printed, unsignedText (makeDocument()));

    const auto sig = signHex (printed, rsaKey());
    // Replacing the first brace makes "sig" the first member, which is allowed because the
    // signature may sit anywhere in the object.
    const auto published = file.loadFileAsString().replaceFirstOccurrenceOf ("{", "{\n  \"sig\": \"" + sig + "\",");
    EXPECT_TRUE (parseSignedDocument (published, rsaKey().publicKey()).isObject()) << published;

    file.replaceWithText ("[1, 2, 3]");
    // The tool must fail on a top-level array, since only an object has a canonical text.
    EXPECT_FALSE (run ({ VAMOR_UPDATE_TEXT_TOOL, file.getFullPathName() })) << "not a document";
}

TEST (UpdateDocument, ASignedDocumentPassesWhateverItsLayoutAndHexCase)
{
    const auto key = rsaKey().publicKey();
    const auto text = signedText (makeDocument());
    ASSERT_TRUE (parseSignedDocument (text, key).isObject());

    auto document = parsed (text);
    const auto sig = document["sig"].toString();
    // The second argument asks the framework for its all-on-one-line layout.
    EXPECT_TRUE (parseSignedDocument (juce::JSON::toString (document, true), key).isObject()) << "one line";
    EXPECT_TRUE (parseSignedDocument (text.replace (": ", ":   \n\t"), key).isObject()) << "other white space";
    EXPECT_TRUE (parseSignedDocument (text.replace (sig, sig.toUpperCase()), key).isObject()) << "upper-case hex";

    // Drops the opening brace of the canonical text and puts "sig" in front of the remaining
    // members.
    auto sigFirst = "{\"sig\": \"" + sig + "\", " + unsignedText (document).substring (1);
    EXPECT_TRUE (parseSignedDocument (sigFirst, key).isObject()) << "sig anywhere";
}

TEST (UpdateDocument, ASignatureMayLeaveOutLeadingZeros)
{
    // Signatures are numbers: one in sixteen starts with a zero digit a signer may drop.
    const auto key = rsaKey().publicKey();
    // With one signature in sixteen starting with zero, 200 versions all missing one has a chance
    // of about one in 400,000.
    for (int i = 0; i < 200; ++i)
    {
        auto document = makeDocument ("1.2." + juce::String (i));
        const auto sig = signHex (unsignedText (document), rsaKey());
        if (! sig.startsWithChar ('0'))
            continue;

        const auto shortened = sig.trimCharactersAtStart ("0");
        EXPECT_TRUE (parseSignedDocument (withSignature (document, shortened), key).isObject()) << sig;
        // A 2048-bit key gives 512 hex digits, so a leading "0" makes 513, one more than the key
        // allows.
        EXPECT_FALSE (parseSignedDocument (withSignature (document, "0" + sig), key).isObject())
            << "longer than the key: refused";
        // One document with a leading zero is enough.
        return;
    }
    FAIL() << "no signature with a leading zero in 200 tries";
}

TEST (UpdateDocument, AnyChangeToTheSignedMembersIsRefused)
{
    const auto key = rsaKey().publicKey();
    const auto text = signedText (makeDocument());

    // Each edit changes the canonical text while the old signature stays in place, so verification
    // must fail.
    const std::pair<const char*, std::function<void (juce::DynamicObject&)>> changes[] = {
        { "member added", [] (auto& o) { o.setProperty ("extra", 1); } },
        { "member removed", [] (auto& o) { o.removeProperty ("released"); } },
        { "value changed", [] (auto& o) { o.setProperty ("latest", "9.9.9"); } },
        { "type changed", [] (auto& o) { o.setProperty ("critical", "true"); } },
        { "nested value changed", [] (auto& o) { o.getProperty ("download").getDynamicObject()->setProperty ("linux", "https://evil.example/x"); } },
        { "note changed", [] (auto& o) { o.getProperty ("notes").getArray()->set (0, "Other"); } },
        { "members reordered", [] (auto& o)
          {
              // Removing and setting again moves "product" to the end, so the same members in a
              // new order still change the signed text.
              const auto product = o.getProperty ("product");
              o.removeProperty ("product");
              o.setProperty ("product", product);
          } },
    };

    for (const auto& [name, change] : changes)
        EXPECT_FALSE (parseSignedDocument (edited (text, change), key).isObject()) << name;
}

TEST (UpdateDocument, BadSignaturesAreRefused)
{
    const auto key = rsaKey().publicKey();
    const auto document = makeDocument();
    const auto canonical = unsignedText (document);
    const auto good = signHex (canonical, rsaKey());
    // Swaps the last hex digit for "1" or "0", whichever differs from it, so exactly one digit
    // changes.
    const auto flipped = good.dropLastCharacters (1) + (good.getLastCharacter() == '0' ? "1" : "0");

    // Every signature here is wrong for the document: malformed, too short or long, from another
    // key, or made with another padding or digest.
    const std::pair<const char*, juce::String> sigs[] = {
        { "empty", "" },
        { "not hex", good.replaceSection (10, 2, "zz") },
        { "blank inside", good.replaceSection (10, 1, " ") },
        { "sign inside", "-" + good },
        { "one digit changed", flipped },
        // At the end: the leading zeros a number may leave out are no cut (one signature in 256 starts with one).
        { "cut short", good.dropLastCharacters (2) },
        { "longer than the key", good + "00" },
        { "another key's", signHex (canonical, otherRsaKey()) },
        { "PSS padding", signHex (canonical, rsaKey(), "-sha256", { "-sigopt", "rsa_padding_mode:pss" }) },
        { "SHA-1", signHex (canonical, rsaKey(), "-sha1") },
    };
    for (const auto& [name, sig] : sigs)
        EXPECT_FALSE (parseSignedDocument (withSignature (document, sig), key).isObject()) << name;

    // A document with no "sig" member at all is refused.
    EXPECT_FALSE (parseSignedDocument (juce::JSON::toString (document), key).isObject()) << "no sig";
    auto numeric = parsed (withSignature (document, good));
    numeric.getDynamicObject()->setProperty ("sig", 12345);
    // "sig" must be a string; a number in its place is refused.
    EXPECT_FALSE (parseSignedDocument (juce::JSON::toString (numeric), key).isObject()) << "sig as a number";
}

TEST (UpdateDocument, OnlyPlainRsaKeysOfAtLeast2048BitsWithExponent65537AreValid)
{
    EXPECT_TRUE (rsaKey().publicKey().isValid());
    // 256 bytes is 2048 bits, the smallest key size accepted.
    EXPECT_EQ (rsaKey().publicKey().sizeInBytes(), 256);
    EXPECT_TRUE (PublicKey::builtIn().isValid()) << "the configured key";

    const std::pair<const char*, const KeyPair*> weak[] = {
        { "1024 bits", &shortRsaKey() },
        { "e = 3", &smallExponentKey() },
        { "RSA-PSS key", &pssKey() },
        { "EC key", &ecKey() },
    };
    // A weak key is both invalid on its own and unable to verify a signature it made itself.
    for (const auto& [name, pair] : weak)
    {
        EXPECT_FALSE (pair->publicKey().isValid()) << name;
        const auto document = makeDocument();
        const auto text = withSignature (document, signHex (unsignedText (document), *pair));
        EXPECT_FALSE (parseSignedDocument (text, pair->publicKey()).isObject()) << name;
    }

    EXPECT_FALSE (PublicKey::fromPem ("").isValid());
    EXPECT_FALSE (PublicKey::fromPem ("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n").isValid());
    // Private key PEM text is refused even though it carries the public parts.
    EXPECT_FALSE (PublicKey::fromPem (rsaKey().privatePem.loadFileAsString()).isValid()) << "a private key is no public key";
    EXPECT_FALSE (PublicKey().isValid());
}

TEST (UpdateDocument, SizeDepthAndNumberLengthAreCheckedBeforeParsing)
{
    // The head is 9 characters and the tail 2, so padTo (n) fills with n - 11 "x" characters and
    // the text is exactly n bytes long.
    const auto padTo = [] (int bytes)
    {
        const juce::String head ("{\"pad\": \""), tail ("\"}");
        return head + juce::String::repeatedString ("x", bytes - head.length() - tail.length()) + tail;
    };

    // Each text is paired with whether it must parse as an object; brackets inside quoted text,
    // single-quoted text or text after an escaped quote do not count toward the depth.
    const std::pair<juce::String, bool> cases[] = {
        { nested (maxDocumentDepth), true },
        { nested (maxDocumentDepth + 1), false },
        { nested (65536), false },
        { "{\"a\": \"" + juce::String::repeatedString ("[{", 100) + "\"}", true },
        { "{\"a\": '" + juce::String::repeatedString ("[", 100) + "'}", true },
        { "{\"a\": \"\\\"" + juce::String::repeatedString ("[", 100) + "\"}", true },
        { padTo (maxDocumentBytes), true },
        { padTo (maxDocumentBytes + 1), false },
        { "{\"a\": 123456789012345678}", true },
        { "{\"a\": 1234567890123456789}", false },
        { "{\"a\": -1234567890123456789}", false },
        { "{\"a\": 1.5e12345}", true },
        { "{\"a\": 1.5e123456}", false },
        { "{\"a\": 1.5E-123456}", false },
        { "{\"a\": 0.12345678901234567890123456789}", true },
        { "{\"a\": - 12}", true },
        // After a minus the framework takes any character as the first digit and
        // keeps reading digits, past the end of the text if need be.
        { "{\"a\": -x" + juce::String::repeatedString ("2", 18) + "}", false },
        { "[-" + juce::String::repeatedString ("2", 100), false },
        { "{\"a\": -", false },
        { "[1, 2]", false },
        { "{\"a\": ", false },
        { "", false },
    };

    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (parseDocumentText (text).isObject(), accepted) << text.substring (0, 80);
}

TEST (UpdateDocument, ReadsTheLinuxDownloadAndTheNotes)
{
    const auto info = readUpdateInfo (makeDocument ("1.2.0", true));
    EXPECT_EQ (info.latest, "1.2.0");
    EXPECT_EQ (info.released, "March 2027");
    EXPECT_EQ (info.download, "https://kestdsp.example/get/vamor-1.2.0.tar.gz");
    EXPECT_EQ (info.notes, juce::StringArray ({ "Faster attack detector", "Fixes the meter fall-back" }));
    EXPECT_TRUE (info.critical);

    // A numeric "latest" becomes text, a download map without "linux" gives an empty link, "notes"
    // that is no array gives no notes, and a missing "critical" reads false.
    const auto sparse = readUpdateInfo (parsed (R"({"latest": 2, "download": {"win": "x"}, "notes": "one"})"));
    EXPECT_EQ (sparse.latest, "2");
    EXPECT_EQ (sparse.download, "");
    EXPECT_TRUE (sparse.notes.isEmpty());
    EXPECT_FALSE (sparse.critical);

    // The product name must match exactly, case included, and a document without one names no
    // product.
    EXPECT_TRUE (namesThisProduct (parsed (R"({"product": "VAMOR"})")));
    EXPECT_FALSE (namesThisProduct (parsed (R"({"product": "vamor"})")));
    EXPECT_FALSE (namesThisProduct (parsed (R"({"latest": "1.2.0"})")));
}

TEST (UpdateDocument, TheTextsItShowsAreOneLineEachAndBounded)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // Each control character becomes a space: carriage return, line feed and escape give the three
    // spaces after the version, and the two after "[2J" come from the last two.
    auto document = makeDocument (juce::String::fromUTF8 ("1.2.0\r\n\x1b[2J\x07\xc2\x85"));
    auto& members = *document.getDynamicObject();
    members.setProperty ("released", "March\r\n2027 " + juce::String::repeatedString ("x", 300));
    juce::Array<juce::var> notes { juce::String::repeatedString ("long note ", 4000), "Fixes\r\na click\x1b[0m" };
    for (int i = 0; i < 30; ++i)
        notes.add ("note " + juce::String (i));
    members.setProperty ("notes", notes);

    // Version text is blanked but kept whole; released text and notes are cut with an ellipsis at
    // their limit, and the note count is capped.
    const auto info = readUpdateInfo (document);
    EXPECT_EQ (info.latest, "1.2.0   [2J  ") << "blanked, never cut";
    EXPECT_EQ (info.released.length(), maxReleasedLength);
    EXPECT_TRUE (info.released.startsWith ("March  2027 xxx"));
    EXPECT_TRUE (info.released.endsWith ("x" + ellipsis)) << info.released;
    ASSERT_EQ (info.notes.size(), maxNotes);
    EXPECT_EQ (info.notes[0].length(), maxNoteLength);
    EXPECT_TRUE (info.notes[0].endsWith ("note" + ellipsis)) << info.notes[0];
    EXPECT_EQ (info.notes[1], "Fixes  a click [0m");
    // The first two notes come before "note 0", so the note at index i from 2 on is "note i - 2".
    EXPECT_EQ (info.notes[maxNotes - 1], "note " + juce::String (maxNotes - 3));

    // The alert: one line per note after the first, nothing else breaks a line.
    const auto alert = updateAlertText (info);
    // One heading line plus one per kept note.
    EXPECT_EQ (juce::StringArray::fromLines (alert).size(), 1 + maxNotes);
    for (auto p = alert.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Apart from line feeds, no C0 control, DEL or C1 control may reach the alert.
        EXPECT_TRUE (c == '\n' || (c >= 0x20 && (c < 0x7f || c > 0x9f))) << (int) c;
    }
    // A loose upper bound: version, released text, about 40 characters of fixed wording, and each
    // note with three characters of its own.
    EXPECT_LT (alert.length(), 1 + maxVersionLength + maxReleasedLength + 40 + maxNotes * (maxNoteLength + 3));
    // The badge prefixes "UPDATE " to the version exactly as it was cleaned.
    EXPECT_EQ (updateBadgeText (true, info.latest), "UPDATE 1.2.0   [2J  ");
}

TEST (Versions, ComparePartByPartAsNumbers)
{
    const struct
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        { "1.2", "1.10", -1 },
        { "1..2", "1.0.2", 0 },
        { "", "", 0 },
        { " 2 ", "1.9", 1 },
        { "1.1.3", "1.1.3", 0 },
        { "1.1.3.1", "1.1.3", 1 },
        { "1.1.3.0", "1.1.3", 0 },
        { "01.1.3", "1.1.3", 0 },
        { "1.1", "1.1.3", -1 },
        { "1.2beta", "1.2", 0 },
        { "1.-1", "1.0", -1 },
        { "1.+2", "1.2", 0 },
        // Parts saturate at 32 bits instead of wrapping: 2^32 + 1 is not 1.
        { "4294967297", "1", 1 },
        { "99999999999", "2147483647", 0 },
        { "-99999999999", "-2147483648", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (Versions, OnlyDigitsAndDotsMakeASettingsKey)
{
    EXPECT_TRUE (isPlainVersion ("1.2.0"));
    // Only digits and dots are allowed, at least 1 and at most 32 characters.
    EXPECT_TRUE (isPlainVersion (juce::String::repeatedString ("1", 32)));
    EXPECT_FALSE (isPlainVersion (juce::String::repeatedString ("1", 33)));
    EXPECT_FALSE (isPlainVersion (""));
    EXPECT_FALSE (isPlainVersion ("1.2.0-beta"));
    EXPECT_FALSE (isPlainVersion ("1.2\" evil=\"x"));
    EXPECT_FALSE (isPlainVersion ("1 2"));
}
