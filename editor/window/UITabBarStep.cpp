/*
 * Builds one tab per value section and keeps the dots of edited sections up to date. The
 * constructor fills a UITabControl from the table behind sectionAt and selects the stored tab;
 * later choices go to the state tree. Changes in that tree mark sections in pendingSections and
 * push dueTime back, and timerCallback recomputes the marked dots through isSectionEdited. A
 * dueTime of 0 means that nothing is waiting.
 */
#include "editor/window/UITabBarStep.h"

#include "platform/Clock.h"
#include "processor/PatternStore.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"

#include <cmath>

namespace varnix
{
namespace
{
    struct Section
    {
        // Caption of the tab and also the key timerCallback passes to findTab, so the entry must
        // keep exactly this text.
        const char* name;
        int dotX;
        const char* colourKey;
        std::initializer_list<const char*> families;
    };

    // Returns a reference into a static table, because the arrays behind the initializer_lists
    // live only as long as the table does. The index is not checked: callers stay within 0 to
    // numSections - 1.
    const Section& sectionAt (int index)
    {
        // The per-step state families (two-character code, then the step number) of each
        // value section.
        static const Section sections[UITabBarStep::numSections] {
            { "duration", 27, "accentcolor-duration-enabled", { "1i", "1j" } },
            { "velocity", 29, "accentcolor-velocity-enabled", { "1k", "1l" } },
            { "swing", 33, "accentcolor-swing-enabled", { "1m", "1n" } },
            { "divider", 30, "accentcolor-divider-enabled", { "1o", "1p" } },
            { "note-repeat", 19, "accentcolor-pitch-enabled", { "2g", "2h", "2j", "2k", "2l" } },
        };
        return sections[index];
    }

    /** Quiet time after the last edit of a section before its dot is recomputed. */
    constexpr std::int64_t settleMs = 100;
} // namespace

UITabBarStep::UITabBarStep (const juce::String& componentName, VarnixAudioProcessor& p, Theme& themeToUse,
                            SkinDrawables& skinToUse)
    : juce::Component (componentName), processor (p), theme (themeToUse), skin (skinToUse)
{
    backgroundColour = theme.getColour ("backcolor-main");
    lineColour = theme.getColour ("backcolor-foundation");

    tabControl = std::make_unique<UITabControl> ("tabControl", theme, skin, 110, 3, 0);
    addAndMakeVisible (*tabControl);
    // The bar has no size yet, so this sets 0 by 0; buildTabs gives the control its width and
    // resized its height.
    tabControl->setBounds (0, 0, getWidth(), getHeight());

    for (int i = 0; i < numSections; ++i)
    {
        const auto& section = sectionAt (i);
        TabEntry entry;
        entry.showDot = isSectionEdited (i);
        entry.dotX = section.dotX;
        entry.name = section.name;
        entry.captionColour = theme.getColour (section.colourKey).getARGB();
        entry.accentColour = entry.captionColour;
        entry.highlightColour = 0;
        tabControl->addTab (entry);
    }
    tabControl->buildTabs();

    // onTabSelected is still empty: selecting the stored tab writes nothing back, and
    // without "tabstep" it stays absent until the user picks a tab. A negative or too
    // large value selects nothing.
    const auto stored = processor.getStateTree().getProperty (StateIds::tabStep);
    const auto tab = stored.isVoid() ? 0 : (int)stored;
    if (tab < numSections)
        tabControl->selectTab (tab);

    tabControl->onTabSelected = [this] (int index)
    { processor.getStateTree().setProperty (StateIds::tabStep, index, processor.getUndoManager()); };

    processor.getStateTree().addListener (this);
}

UITabBarStep::~UITabBarStep()
{
    // Once the listener is gone, no edit can start the timer again after stopTimer.
    processor.getStateTree().removeListener (this);
    stopTimer();
    tabControl.reset();
}

bool UITabBarStep::isSectionEdited (int section) const
{
    if (section < 0 || section >= numSections)
        return false;

    const auto& tree = processor.getStateTree();
    for (int step = 1; step <= 16; ++step)
    {
        for (const auto* family : sectionAt (section).families)
        {
            // Family "1i" and step 3 give the property "1i3". The first difference ends the
            // search; an unedited note-repeat section takes all 5 x 16 = 80 comparisons.
            const juce::Identifier id (juce::String (family) + juce::String (step));
            const auto value = VarnixAudioProcessor::toStoredValue (id, tree.getProperty (id));
            const auto defaultValue = processor.getStoredValue (PatternStore::defaultBlock, id);
            // A NaN on either side counts as a difference.
            if (!(value == defaultValue))
                return true;
        }
    }
    return false;
}

void UITabBarStep::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto name = property.toString();
    for (int i = 0; i < numSections; ++i)
    {
        for (const auto* family : sectionAt (i).families)
        {
            if (name.startsWith (family))
            {
                pendingSections[(size_t)i] = true;
                // One deadline serves all sections, so an edit in one also puts off the dots
                // waiting in another.
                dueTime = platform::currentTimeMillis() + settleMs;
                startTimer (50);
                break;
            }
        }
    }
}

void UITabBarStep::timerCallback()
{
    // The timer outlasts the work by one tick: for an edit at 1000 the deadline is 1100, the first
    // tick from then on recomputes and sets dueTime to 0, and the next one stops the timer unless
    // a new edit came in between.
    if (dueTime == 0)
        stopTimer();

    if (platform::currentTimeMillis() < dueTime)
        return;

    bool recomputed = false;
    for (int i = 0; i < numSections; ++i)
    {
        if (!pendingSections[(size_t)i])
            continue;

        pendingSections[(size_t)i] = false;
        if (auto* entry = tabControl->findTab (sectionAt (i).name))
            entry->showDot = isSectionEdited (i);
        recomputed = true;
    }

    if (recomputed)
        tabControl->repaint();

    bool anyPending = false;
    for (auto pending : pendingSections)
        anyPending = anyPending || pending;
    if (!anyPending)
        dueTime = 0;
}

void UITabBarStep::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.fillAll (backgroundColour);
    g.setColour (lineColour);
    const auto top = juce::jmin ((float)getHeight(), s);
    const auto bottom = juce::jmin ((float)getHeight() - top, s);
    g.fillRect (0.0f, 0.0f, (float)getWidth(), top);
    g.fillRect (0.0f, (float)getHeight() - bottom, (float)getWidth(), bottom);
}

// Passing through width 0 changes the control's size even when the height stays the same, so
// UITabControl::resized runs and takes a new dot size from the scale.
void UITabBarStep::resized()
{
    // The control widens itself to its tabs.
    tabControl->setBounds (0, 0, 0, getHeight());
    tabControl->layoutTabs();
}
} // namespace varnix
