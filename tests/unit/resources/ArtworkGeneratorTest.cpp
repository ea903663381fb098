/*
 * Runs the artwork generator executable a second time into a scratch folder and checks that it
 * reproduces the build's artwork folder byte for byte, along with two preview images. The
 * executable, layout file, font folder and build art folder come in as compile-time paths; the
 * scratch output and preview folders are passed as the last two arguments.
 */
#include "ResourceBuildPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The build's own run of the generator and a second run here must agree to the byte.
TEST (ArtworkGenerator, WritesIdenticalFilesOnASecondRun)
{
    const juce::TemporaryFile scratch;
    const auto out = scratch.getFile().getChildFile ("art");
    const auto preview = scratch.getFile().getChildFile ("preview");

    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VAMOR_ARTGEN_PATH, VAMOR_LAYOUT_FILE, VAMOR_FONT_FOLDER,
                                                      out.getFullPathName(), preview.getFullPathName() }));
    // The output is collected before waiting so it can be printed with the exit code if the run
    // fails.
    const auto log = generator.readAllProcessOutput();
    ASSERT_TRUE (generator.waitForProcessToFinish (120000));
    ASSERT_EQ (generator.getExitCode(), 0u) << log;

    // Only the top level of each folder is listed, with no recursion, so both sides compare flat
    // sets of files matched by name.
    const auto built = juce::File (VAMOR_ART_FOLDER).findChildFiles (juce::File::findFiles, false);
    const auto again = out.findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (again.size(), 92);
    EXPECT_EQ (built.size(), again.size());

    for (const auto& file : built)
    {
        juce::MemoryBlock a, b;
        ASSERT_TRUE (file.loadFileAsData (a));
        ASSERT_TRUE (out.getChildFile (file.getFileName()).loadFileAsData (b)) << file.getFileName();
        EXPECT_TRUE (a == b) << file.getFileName();
    }

    EXPECT_TRUE (preview.getChildFile ("panel_preview_1x.png").existsAsFile());
    EXPECT_TRUE (preview.getChildFile ("panel_preview_2x.png").existsAsFile());
    scratch.getFile().deleteRecursively();
}
