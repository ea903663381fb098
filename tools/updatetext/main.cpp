// vamor-update-text: prints the canonical text of an update document, the exact
// bytes its "sig" must sign (RSASSA-PKCS1-v1_5 with SHA-256), without a final
// line feed. Any "sig" already in the document is left out.
//
//   vamor-update-text vamor.json > vamor.txt
//   openssl dgst -sha256 -sign private.pem -out vamor.sig vamor.txt
#include "kit/online/HttpFetch.h"
#include "kit/online/UpdateDocument.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vamor-update-text DOCUMENT.json\n";
        return 2;
    }

    juce::MemoryBlock bytes;
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).loadFileAsData (bytes))
    {
        std::cerr << "vamor-update-text: cannot read " << argv[1] << "\n";
        return 1;
    }

    // Read exactly as the plug-in reads a fetched document.
    const auto document = kest::online::parseDocumentText (kest::online::responseText (bytes.getData(), bytes.getSize()));
    if (document.getDynamicObject() == nullptr)
    {
        std::cerr << "vamor-update-text: " << argv[1] << " is no update document the plug-in would read "
                  << "(a JSON object of at most " << kest::online::maxDocumentBytes << " bytes, nested at most "
                  << kest::online::maxDocumentDepth << " deep)\n";
        return 1;
    }

    const auto text = kest::online::unsignedText (document);
    std::cout.write (text.toRawUTF8(), (std::streamsize) text.getNumBytesAsUTF8());
    return std::cout.good() ? 0 : 1;
}
