#pragma once

#include "kit/about/AboutInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kest
{
// The about screen, shown on a glass overlay's card (960 x 420): the product's
// logos on a warm column at the left; version and update rows, three keys
// (check for updates, manual, web site) and the credits at the right. The
// product fills the AboutInfo; the card knows nothing else of it.
class AboutCard : public juce::Component
{
public:
    struct Row
    {
        juce::String label;
        juce::String value;
        bool highlight = false;
    };

    // A glass key; with an accent, filled with that colour.
    class Key : public juce::Button
    {
    public:
        explicit Key (const juce::String& keyText);
        ~Key() override;

        const juce::Colour* accent = nullptr;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
    };

    // Where the right column's parts go for a card of this size and row count.
    struct Layout
    {
        int textX = 380;
        int textWidth = 0;    // T
        float labelWidth = 0; // L
        int rowsTop = 0;
        int keysY = 0;
        int footerTop = 0; // F: the first credit line
    };
    static Layout layoutFor (int width, int height, int rowCount);

    // The card does not size itself.
    explicit AboutCard (AboutInfo info);
    ~AboutCard() override;

    // Reads the update state again and rebuilds the rows. The owner calls it
    // whenever the update checker changes while the card shows.
    void refresh();

    // The key actions.
    void checkForUpdates();
    void openManual();
    void openWebsite();

    const std::vector<Row>& getRows() const noexcept { return rows; }
    bool isChecking() const noexcept { return checking; }
    Key& getCheckKey() noexcept { return checkKey; }
    Key& getManualKey() noexcept { return manualKey; }
    Key& getWebKey() noexcept { return webKey; }

    // The kit's own footer texts.
    static juce::String creditLine();
    static juce::String otherTrademarksLine();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void paintLogoColumn (juce::Graphics& g);
    void paintRows (juce::Graphics& g, const Layout& layout);
    void paintFooter (juce::Graphics& g, const Layout& layout);

    AboutInfo info;
    AboutUpdate update;
    bool checking = false;
    juce::String statusMessage;
    std::vector<Row> rows;
    Key checkKey;
    Key manualKey;
    Key webKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutCard)
};
} // namespace kest
