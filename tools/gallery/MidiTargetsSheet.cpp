// The gallery pages of the MIDI targets: the pickers an automation row and the device
// selector open, the selector's captions, and the dialog that edits the devices.

#include "MidiTargetsSheet.h"

#include "GalleryDataRoot.h"

#include "editor/automation/MidiTargetPickers.h"
#include "editor/automation/UIAutomationDeviceId.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/MidiTargets.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"
#include "widgets/UIScale.h"

using namespace varnix;

namespace
{
// Passes the skin, the four look-and-feels and the theme to applyUIScale in one call, so they
// cannot end up at different scales. The functions below build their components after this call
// and multiply their own pixel sizes by the same factor.
void setScale (VarnixAudioProcessor& processor, float scale)
{
    applyUIScale (scale, processor.getSkinDrawables(),
                  { &processor.getLookAndFeelBase(), &processor.getLookAndFeelFader(),
                    &processor.getLookAndFeelPoti(), &processor.getLookAndFeelPotiPure() },
                  processor.getTheme(), nullptr);
}

// Adds six devices in neither alphabetical order nor uniform case, so a sorted table looks
// different from the order of insertion. The calls take no database argument, so the temporary
// data root has to be in place before this runs.
void fillDatabase()
{
    for (const auto* name : { "Poly Synth", "bass station", "Drum Machine", "FX rack", "analog keys", "mono lead" })
        midiTargets::addDevice (name);

    // Pairs of controller number and name, stored for device 1 alone. The digit 7 occurs in 7, 17,
    // 71, 72, 73 and 74 but not in 1, 91 and 93, which gives the filter text "7" in pickers()
    // something to separate.
    const std::pair<int, const char*> names[] { { 1, "wheel" },      { 7, "level" },   { 17, "drive" },
                                                { 71, "resonance" }, { 74, "cutoff" }, { 73, "attack" },
                                                { 72, "release" },   { 91, "reverb" }, { 93, "chorus" } };
    for (const auto& [number, name] : names)
        midiTargets::storeParameterName (1, number, name);
}

/** The header's sort notice, which arrives asynchronously in the editor, delivered now. */
template <typename Listener>
void sortNow (Listener& listener, juce::TableHeaderComponent& header, int column, bool forwards)
{
    // The header has to hold the new column and direction first, because the listener is handed
    // the header itself. The direct call is needed since the picture is painted before the message
    // loop could deliver the header's own notice.
    header.setSortColumnId (column, forwards);
    listener.tableSortOrderChanged (&header);
}

/** What typing into the filter box does, delivered now. */
template <typename Picker>
void filterNow (Picker& picker, const juce::String& text)
{
    // With false the box shows the text without telling its listeners, so the filter is applied by
    // the explicit call that follows, not a second time by a later change message.
    picker.getFilterBox().setText (text, false);
    picker.applyFilter (text);
    // The table has to take in the changed row count before it is painted, or the picture could
    // still show the old rows.
    picker.getTable().updateContent();
}

// Paints a component and its children into a new image without a window. The background goes in
// first, so it shows through wherever the component leaves pixels unpainted. The size is kept to
// at least 1 by 1, because an image cannot be empty.
juce::Image render (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** Pictures side by side with a caption above each. */
juce::Image row (const std::vector<std::pair<juce::String, juce::Image>>& pictures, float scale, juce::Colour ground)
{
    // Gap and caption height grow with the UI scale: 16 and 20 pixels at 1.0, 24 and 30 at 1.5.
    // The pictures are already rendered at that scale and are not resized here.
    const int gap = (int)(16.0f * scale);
    const int captionHeight = (int)(20.0f * scale);
    int width = gap, height = 0;
    for (const auto& [caption, image] : pictures)
    {
        // The width starts with one gap and adds a gap after each picture: at 1.0, pictures 100
        // and 200 wide give 16 + 116 + 216 = 348. The tallest picture sets the height.
        width += image.getWidth() + gap;
        height = juce::jmax (height, image.getHeight());
    }

    juce::Image sheet (juce::Image::ARGB, width, height + captionHeight + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (ground);
    g.setFont (12.0f * scale);
    int x = gap;
    for (const auto& [caption, image] : pictures)
    {
        g.setColour (juce::Colours::white);
        // A caption may run on into the gap to the right of its picture. At 1.0 it covers y 8 to
        // 28 and the picture starts at 36.
        g.drawText (caption, x, gap / 2, image.getWidth() + gap, captionHeight, juce::Justification::centredLeft);
        g.drawImageAt (image, x, gap + captionHeight);
        x += image.getWidth() + gap;
    }
    return sheet;
}

juce::Image pickers (VarnixAudioProcessor& processor, float scale)
{
    auto& theme = processor.getTheme();
    auto& skin = processor.getSkinDrawables();
    auto& lookAndFeel = processor.getLookAndFeelBase();
    const auto ground = theme.getColour ("backcolor-foundation");
    // The pickers keep the address of this variable, so it is declared before them and outlives
    // them. Its value is not read here.
    int result = -1;

    std::vector<std::pair<juce::String, juce::Image>> pictures;

    PopupContentMidiDevices all (theme, skin, lookAndFeel, &result, 3);
    pictures.emplace_back ("devices", render (all, ground));

    PopupContentMidiDevices filtered (theme, skin, lookAndFeel, &result, 0);
    filterNow (filtered, "a  s");
    pictures.emplace_back ("devices \"a  s\"", render (filtered, ground));

    PopupContentMidiDevices sorted (theme, skin, lookAndFeel, &result, 0);
    sortNow (sorted, sorted.getTable().getHeader(), PopupContentMidiDevices::nameColumn, false);
    pictures.emplace_back ("devices, descending", render (sorted, ground));

    PopupContentMidiParameters parameters (theme, skin, lookAndFeel, &result, 1, 74);
    pictures.emplace_back ("controllers of 1", render (parameters, ground));

    PopupContentMidiParameters parametersFiltered (theme, skin, lookAndFeel, &result, 1, 0);
    filterNow (parametersFiltered, "7");
    pictures.emplace_back ("controllers \"7\"", render (parametersFiltered, ground));

    PopupContentMidiParameters parametersSorted (theme, skin, lookAndFeel, &result, 1, 0);
    sortNow (parametersSorted, parametersSorted.getTable().getHeader(), ParametersModel::nameColumn, true);
    pictures.emplace_back ("controllers by name", render (parametersSorted, ground));

    // fillDatabase() names controllers for device 1 only, so device 5 gives the picture without
    // named controllers.
    PopupContentMidiParameters empty (theme, skin, lookAndFeel, &result, 5, 0);
    pictures.emplace_back ("no controllers", render (empty, ground));

    return row (pictures, scale, ground.darker (0.5f));
}

juce::Image selectors (VarnixAudioProcessor& processor, float scale)
{
    auto& theme = processor.getTheme();
    auto& state = processor.getStateTree();
    const auto ground = theme.getColour ("backcolor-alternative");
    const auto& idProperty = familyMember (Family::automationDeviceId, 1);
    const auto& nameProperty = familyMember (Family::automationDeviceInfo, 1);

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    // Caption, device id and stored name. Id 9 lies beyond the six devices added, so this case
    // pairs an unknown id with a name that only the state holds.
    const std::tuple<const char*, int, const char*> states[] {
        { "no device", 0, "" }, { "device 1", 1, "Poly Synth" }, { "deleted device 9", 9, "old sampler" } };

    for (const auto& [caption, id, name] : states)
    {
        UIAutomationDeviceId selector ("uiAutomationId", theme, processor.getSkinDrawables(), processor,
                                       processor.getLookAndFeelBase());
        selector.setSize ((int)(160.0f * scale), (int)(20.0f * scale));
        // The name is written before the id, so whoever reacts to the id change already finds the
        // matching name in the state.
        state.setProperty (nameProperty, name, nullptr);
        AutomationDeviceIdAttachment attachment (state, idProperty, selector, nullptr);
        state.setProperty (idProperty, id, nullptr);
        pictures.emplace_back (caption, render (selector, ground));
        // Back to no device, so that the next id is a real change again: a ValueTree does not
        // notify when a property is set to the value it already has. The name needs no reset, as
        // the next pass overwrites it first.
        state.setProperty (idProperty, 0, nullptr);
    }

    return row (pictures, scale, ground.darker (0.5f));
}

juce::Image dialog (VarnixAudioProcessor& processor, float scale)
{
    auto& theme = processor.getTheme();
    // The message box context and the status bar are handed to the dialog by reference and by
    // pointer, so they are declared first and destroyed after it.
    MessageBoxContext context (theme, processor.getSkinDrawables());
    StatusBarHandler statusBar;
    UIDialogMidiControllers controllers ("dialogMidiController", processor, theme, processor.getSkinDrawables(),
                                         processor.getLookAndFeelBase(), context, [] {}, &statusBar, 1);
    controllers.setSize ((int)(1092.0f * scale), (int)(800.0f * scale));
    sortNow (controllers, controllers.getDeviceTable().getHeader(), DevicesModel::nameColumn, true);
    sortNow (controllers, controllers.getParameterTable().getHeader(), ParametersModel::numberColumn, true);
    // Scrolling comes after sizing and sorting: the visible rows depend on the table's height, and
    // 75 is a row position, so a later sort could put another controller there.
    controllers.getParameterTable().scrollToEnsureRowIsOnscreen (75);
    return render (controllers, theme.getColour ("backcolor-main"));
}
} // namespace

std::vector<std::pair<juce::String, juce::Image>> midiTargetSheets()
{
    const varnix::gallery::ScopedGalleryDataRoot dataRoot;

    // The list lives outside the inner block: the processor is destroyed at the end of that block,
    // while the data root still exists, and the finished images remain.
    std::vector<std::pair<juce::String, juce::Image>> sheets;
    {
        VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive);
        attachUserInterface (processor);
        processor.refreshStateTree();
        fillDatabase();

        for (const float scale : { 1.0f, 1.5f })
        {
            setScale (processor, scale);
            // One decimal is kept, giving "_scale_1.0.png" and "_scale_1.5.png". Scales that
            // differ only in the second decimal could end up with the same file name.
            const auto suffix = "_scale_" + juce::String (scale, 1) + ".png";
            sheets.emplace_back ("midi_target_pickers" + suffix, pickers (processor, scale));
            sheets.emplace_back ("midi_device_selector" + suffix, selectors (processor, scale));
            sheets.emplace_back ("midi_controllers_dialog" + suffix, dialog (processor, scale));
        }
        setScale (processor, 1.0f);
    }

    return sheets;
}
