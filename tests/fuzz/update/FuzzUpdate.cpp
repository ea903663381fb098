// One update document per call, as the network could serve it. Nothing may crash
// or hang; a signature never verifies against the built-in key by chance; the
// texts a document shows are single lines within their bounds; and the version
// order stays an order.

#include "kit/files/DownloadLink.h"
#include "kit/online/HttpFetch.h"
#include "kit/online/Log.h"
#include "kit/online/UpdateDocument.h"
#include "kit/online/UpdateTexts.h"
#include "kit/online/Versions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void checkOrder (const juce::String& a, const juce::String& b)
{
    using kest::online::compareVersions;
    const int ab = compareVersions (a, b);
    check (ab >= -1 && ab <= 1);
    check (compareVersions (b, a) == -ab);
    check (compareVersions (a, a) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace kest::online;
    static const auto key = PublicKey::builtIn();

    // The bytes take the fetch's own way to text.
    const auto text = responseText (data, std::min (size, (size_t) 1 << 20));

    check (parseSignedDocument (text, key).isVoid());

    const auto document = parseDocumentText (text);
    if (document.getDynamicObject() != nullptr)
    {
        check (unsignedText (document).startsWithChar ('{'));
        const auto info = readUpdateInfo (document);
        check (info.released.length() <= maxReleasedLength && info.notes.size() <= maxNotes);
        for (const auto& shown : info.notes)
            check (shown.length() <= maxNoteLength && kest::singleLine (shown) == shown);
        check (kest::singleLine (info.latest) == info.latest && kest::singleLine (info.released) == info.released);
        namesThisProduct (document);
        kest::isDownloadLink (info);
        updateAlertText (info);
        checkOrder (info.latest, "1.1.3");
        if (isPlainVersion (info.latest))
            check (info.latest.containsOnly ("0123456789."));
    }

    const int half = text.length() / 2;
    checkOrder (text.substring (0, half), text.substring (half));
    return 0;
}
