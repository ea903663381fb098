#pragma once

#include "resources/PanelImages.h"

// The panel's images come in two sets, for 1x and for 2x pixels. A set is
// ready once it has been decoded since the caches were last emptied; the
// panel paints only with a ready set. A set is decoded before the first paint
// that needs it (in parallel, while the window opens), or, for a new scale,
// off the message thread while the other set stands in. Everything here but
// the decoding itself runs on the message thread.

bool isPanelImageSetReady (bool hiRes);

// Decodes one image of a set: decodePanelImage, or in tests a stand-in that fails.
using PanelImageDecoder = juce::Image (*) (const PanelImageKey&, juce::Image& keyFrame);

// Decodes the images of these keys that the caches lack, spread over a few
// threads, waits for them and marks the set ready. An image that fails to
// decode is logged and kept as missing: the panel draws without it.
void decodePanelImageSet (const std::vector<PanelImageKey>& keys, bool hiRes,
                          PanelImageDecoder decode = decodePanelImage);

// The same on threads of their own, unless the set is ready or on its way
// already; takeDecodedPanelImageSets brings the images in.
void decodePanelImageSetInBackground (std::vector<PanelImageKey> keys, bool hiRes,
                                      PanelImageDecoder decode = decodePanelImage);

// Moves what a background decoding finished into the caches and marks its
// set ready: true when a set arrived. Called often (the panel's frame timer);
// cheap when nothing finished.
bool takeDecodedPanelImageSets();
