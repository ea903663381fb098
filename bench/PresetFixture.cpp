/*
 * Fills the user presets folder with generated presets: the folder is deleted and made again, then
 * each preset draws a name, a category, tags, a description and fifteen parameter values from one
 * seeded random sequence and is written through the preset store. Because the seed is fixed, the
 * same count gives the same library on every run.
 */
#include "bench/PresetFixture.h"

#include "core/presets/PresetStore.h"

namespace benchfixture
{
// A count of zero or less still leaves the folder emptied and recreated, with no presets in it.
void writeUserPresets (int count)
{
    static const char* sources[] = { "Kick", "Snare", "Toms", "Room", "OH", "Vox", "BV", "Bass", "DI", "Gtr L",
                                     "Gtr R", "Keys", "Pad", "Synth", "Bus", "Mix", "Master", "Piano", "Perc", "Clap" };
    static const char* moods[] = { "Punch", "Glue", "Crush", "Tight", "Smooth", "Gate", "Air", "Slam", "Pump",
                                   "Soft", "Snap", "Body", "Duck", "Even", "Ride" };
    static const char* categories[] = { "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master",
                                        "User", "Live", "Podcast" };
    static const char* words[] = { "drums", "bus", "parallel", "kick", "snare", "vocal", "bass", "glue", "punch",
                                   "duck", "sidechain", "gate", "room", "live", "mix", "master", "clean", "warm",
                                   "fast", "slow", "tight", "wide", "mono", "mid", "air", "spill", "crush" };
    static const char* phrases[] = { "Fast grab on the transients, released before the next hit.",
                                     "Blended under the dry signal for weight.",
                                     "Keeps the level steady through the chorus without pumping.",
                                     "Sidechain from the kick, ducks the pad on every beat.",
                                     "Only the loudest peaks touch the VCA.",
                                     "Opens on every hit, closes on the spill between them.",
                                     "Slow attack lets the pick through, the release follows the tempo." };

    auto folder = corvane::userPresetsFolder();
    folder.deleteRecursively();
    folder.createDirectory();

    // Every draw below comes from this one sequence in order, so adding, removing or reordering a
    // draw changes every preset after it.
    juce::Random random (20240611);
    for (int i = 0; i < count; ++i)
    {
        corvane::PresetRecord record;
        // The suffix i + 1 keeps names distinct, since only 20 × 15 = 300 source and mood pairs
        // exist for counts such as 10,000.
        record.name = juce::String (sources[random.nextInt (juce::numElementsInArray (sources))]) + " "
                    + moods[random.nextInt (juce::numElementsInArray (moods))] + " " + juce::String (i + 1);
        record.meta.category = categories[random.nextInt (juce::numElementsInArray (categories))];
        // The loop draws two to five tags, but repeated words are skipped, so a preset may end
        // with fewer.
        for (int t = 0, n = 2 + random.nextInt (4); t < n; ++t)
            record.meta.tags.addIfNotAlreadyThere (words[random.nextInt (juce::numElementsInArray (words))]);
        // One or two sentences, joined by one space and with none before the first.
        for (int p = 0, n = 1 + random.nextInt (2); p < n; ++p)
            record.meta.description << (p > 0 ? " " : "") << phrases[random.nextInt (juce::numElementsInArray (phrases))];

        record.values.set ("mode", (double) random.nextInt (3));
        // nextInt (60) gives 0 to 59, so amount runs from 0.5 to 6.4 in steps of 0.1.
        record.values.set ("amount", 0.5 + random.nextInt (60) / 10.0);
        // 0 to 39 over 20 plus 0.05 puts release between 0.05 and 2.0 in steps of 0.05.
        record.values.set ("release", 0.05 + random.nextInt (40) / 20.0);
        // Mix runs from 20 to 100.
        record.values.set ("mix", (double) (20 + random.nextInt (81)));
        record.values.set ("output", -10.0 + random.nextInt (21));
        record.values.set ("attack", (double) random.nextInt (2));
        record.values.set ("hfdet", (double) random.nextInt (2));
        record.values.set ("autogain", 1.0);
        // Set on about one preset in eight.
        record.values.set ("extsc", (double) (random.nextInt (8) == 0));
        record.values.set ("schpf", (double) random.nextInt (6));
        record.values.set ("link", 1.0);
        record.values.set ("stmode", (double) random.nextInt (2));
        record.values.set ("range", (double) random.nextInt (4));
        record.values.set ("smart", (double) random.nextInt (2));
        record.values.set ("colour", 1.0);

        juce::String saved;
        corvane::writeUserPreset (record, true, saved);
    }
}
} // namespace benchfixture
