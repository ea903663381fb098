#pragma once

#include "kit/online/PublicKey.h"
#include "kit/online/UpdateInfo.h"

#include <juce_core/juce_core.h>

// The signed update document: a JSON object whose "sig" member is an RSA
// signature (PKCS #1 v1.5, SHA-256, hexadecimal) over the document's canonical
// text, which is the framework's one-line JSON of the object without "sig".
namespace kest::online
{
// Larger texts are refused before parsing, as are deeper nestings.
inline constexpr int maxDocumentBytes = 64 * 1024;
inline constexpr int maxDocumentDepth = 32;

// What a signed document may show. A "latest" longer than maxVersionLength makes
// the document unusable (the checker refuses it); a longer release text or note
// is cut, and notes past maxNotes are left out.
inline constexpr int maxVersionLength = 64;
inline constexpr int maxReleasedLength = 64;
inline constexpr int maxNoteLength = 200;
inline constexpr int maxNotes = 10;

// The JSON object in text, or a void var: not an object, malformed, too large, too
// deeply nested, or holding a number the framework's reader cannot take safely.
juce::var parseDocumentText (const juce::String& text);

// parseDocumentText, then the signature check; a void var unless both pass.
juce::var parseSignedDocument (const juce::String& text, const PublicKey& key);

// Whether the document's "sig" is key's signature over unsignedText (document).
bool verifySignature (const juce::var& document, const PublicKey& key);

// The canonical text that is signed; empty for a non-object.
juce::String unsignedText (const juce::var& document);

// Whether the document's "product" is exactly this product's name.
bool namesThisProduct (const juce::var& document);

// The information the document carries; the download address is its "download"
// object's member "linux". The texts it shows (version, release text, notes) come
// on one line each, control characters blanked as in the log, cut to their bounds
// with an ellipsis; the version is never cut.
UpdateInfo readUpdateInfo (const juce::var& document);
} // namespace kest::online
