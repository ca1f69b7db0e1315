// A number field of the window or its dialogs that the musician empties, or leaves holding a
// sign without digits, keeps the value it had however the edit ends: Return, a click
// elsewhere, Tab, the dialog closed by the musician, the window closed by the host, the
// plug-in unloaded; a number typed in its place is taken (clamped as the field clamps it)
// in every one of those ways, and Escape keeps the old value. Driven through a real window on
// the X server: the click opens the field, the keys select and delete its text as a keyboard
// does.
#include "editor/automation/UIAutomationRow.h"
#include "editor/dialogs/UIDialogKeyboardMode.h"
#include "editor/dialogs/UIDialogSettings.h"
#include "editor/window/EditorInAWindow.h"
#include "maxlink/DeviceLink.h"
#include "state/StateIdentifiers.h"
#include "widgets/UIDialog.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UINoteLength.h"

#include <functional>

using namespace varnix;
using Key = juce::KeyPress;

namespace
{
class FieldInTheWindow;

struct FieldRow
{
    const char* name;
    VarnixAudioProcessor::Edition edition;
    std::function<void (FieldInTheWindow&)> prepare;
    /** Opens what shows the field and finds it. */
    std::function<UIEditLabel* (FieldInTheWindow&, VarnixAudioProcessorEditor&)> find;
    /** What the musician types after emptying the field ("" leaves it empty). */
    const char* typed;
    /** Where the field's owner keeps the value: the state tree, or the settings dialog's
        compensation, which "close" stores. */
    std::function<int (FieldInTheWindow&)> stored = nullptr;
    /** The value kept after typed + "7" is taken. */
    int taken = 7;
    /** The field is in a dialog, which the musician can close. */
    bool inDialog = false;
    /** What the field takes is kept only by its dialog's "close": a window closed by the
        host, with the dialog open, keeps nothing. */
    bool storedByDialogClose = false;
};

void PrintTo (const FieldRow& row, std::ostream* os)
{
    *os << row.name << " + \"" << row.typed << "\"";
}

juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name || root.getComponentID() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;
    return nullptr;
}

/** The editor in a window and the ways to the fields of the table. */
class FieldInTheWindow : public KeysWhereTheMusicianTypes
{
public:
    // The rows of the table prepare and find what they need through these.
    using KeysWhereTheMusicianTypes::processor;
    using KeysWhereTheMusicianTypes::state;

    UINoteLength* headerNoteLength (VarnixAudioProcessorEditor& e)
    {
        return dynamic_cast<UINoteLength*> (findNamed (e, "uiNoteLengthEditor"));
    }

    UINoteLength* automationNoteLength (VarnixAudioProcessorEditor& e)
    {
        automationPage (e);
        auto* row = e.getAutomationRow (1);
        if (row == nullptr)
            return nullptr;
        auto& length = row->getNoteLength();
        // "Custom", as the musician chooses it from the list: the fields show.
        length.getComboBox().setSelectedId (17, juce::sendNotificationSync);
        EXPECT_TRUE (test::pumpMessages());
        // 5/12, not the 1/1 that an emptied field would also come back to.
        if (length.getNumeratorLabel().getText() == "1")
        {
            length.getNumeratorLabel().setText ("5", juce::sendNotificationSync);
            length.getDenominatorLabel().setText ("12", juce::sendNotificationSync);
        }
        return &length;
    }

    void automationPage (VarnixAudioProcessorEditor& e)
    {
        if (e.getMainTab() != 1)
        {
            e.showMainTab (1);
            EXPECT_TRUE (test::pumpMessages());
        }
    }

    template <typename Dialog>
    Dialog* dialog (VarnixAudioProcessorEditor& e, std::function<void()> show)
    {
        if (dynamic_cast<Dialog*> (e.getCurrentDialog()) == nullptr)
        {
            show();
            EXPECT_TRUE (test::pumpMessages());
        }
        return dynamic_cast<Dialog*> (e.getCurrentDialog());
    }

    /** A spot without a control: the status bar, or a corner of the dialog shown. */
    juce::Point<float> elsewhere (VarnixAudioProcessorEditor& e) const
    {
        if (auto* d = e.getCurrentDialog())
            return e.getLocalPoint (d, d->getDialogBounds().getTopLeft().toFloat() + juce::Point<float> (6.0f, 6.0f));
        return { 20.0f, (float)e.getHeight() - 8.0f };
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (Key (c, juce::ModifierKeys(), c));
    }
};

class EmptiedField : public FieldInTheWindow, public ::testing::WithParamInterface<FieldRow>
{
};

TEST_P (EmptiedField, AFieldLeftWithNoNumberKeepsItsValue)
{
    VARNIX_REQUIRE_DISPLAY();
    const auto& row = GetParam();
    makeProcessor (row.edition);
    row.prepare (*this);
    auto& e = open (row.edition);

    for (const bool byReturn : { true, false })
    {
        SCOPED_TRACE (byReturn ? "Return ends the edit" : "a click elsewhere ends the edit");
        auto* field = row.find (*this, e);
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (field->isShowing());
        const auto shown = field->getText();
        ASSERT_TRUE (shown.isNotEmpty());
        const auto stateBefore = state().toXmlString();

        window->click (at (*field));
        ASSERT_TRUE (test::pumpMessages());
        ASSERT_NE (field->getCurrentTextEditor(), nullptr)
            << "the click opens the field; under it: "
            << (e.getComponentAt (at (*field).toInt()) != nullptr ? e.getComponentAt (at (*field).toInt())->getName() + " " + typeid (*e.getComponentAt (at (*field).toInt())).name() : "none")
            << " box " << (UIMessageBox::findOpenOn (e) != nullptr ? UIMessageBox::findOpenOn (e)->getTitle() : "-");
        press (Key ('a', juce::ModifierKeys::ctrlModifier, 0));
        press (Key (Key::deleteKey));
        type (row.typed);
        ASSERT_NE (field->getCurrentTextEditor(), nullptr);
        EXPECT_EQ (field->getCurrentTextEditor()->getText(), juce::String (row.typed));

        if (byReturn)
            press (Key (Key::returnKey));
        else
            window->click (elsewhere (e));
        ASSERT_TRUE (test::pumpMessages());

        EXPECT_FALSE (field->isBeingEdited());
        EXPECT_EQ (field->getText(), shown);
        EXPECT_EQ (state().toXmlString(), stateBefore);
    }

    // A number typed in the same way is taken, so the edits above did reach the field.
    auto* field = row.find (*this, e);
    ASSERT_NE (field, nullptr);
    const auto shown = field->getText();
    window->click (at (*field));
    ASSERT_TRUE (test::pumpMessages());
    press (Key ('a', juce::ModifierKeys::ctrlModifier, 0));
    press (Key (Key::deleteKey));
    type (juce::String (row.typed) + "7");
    press (Key (Key::returnKey));
    EXPECT_NE (field->getText(), shown);
    EXPECT_EQ (UIEditLabel::isWholeNumber (field->getText(), true), true) << field->getText();
}

void customPatternLength (FieldInTheWindow& t)
{
    t.state().setProperty (StateIds::noteLength, 17, nullptr);
    t.state().setProperty (StateIds::noteLengthNumerator, 3, nullptr);
    t.state().setProperty (StateIds::noteLengthDenominator, 16, nullptr);
}

void bendRanges (FieldInTheWindow& t)
{
    t.state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    t.state().setProperty (StateIds::pitchbendUpRange, 12, nullptr);
    t.state().setProperty (StateIds::pitchbendDownRange, -5, nullptr);
}

UIEditLabel* playDialogRange (FieldInTheWindow& t, VarnixAudioProcessorEditor& e, bool up)
{
    auto* d = t.dialog<UIDialogKeyboardMode> (e, [&e] { e.showMidiPlayDialog(); });
    return d != nullptr ? d->getRangeLabel (up) : nullptr;
}

using Edition = VarnixAudioProcessor::Edition;

/** A property of the pattern's state tree as a number (the range fields keep text). */
std::function<int (FieldInTheWindow&)> stateInt (const juce::Identifier& property)
{
    return [property] (FieldInTheWindow& t) { return t.state().getProperty (property).toString().getIntValue(); };
}

const FieldRow fieldRows[] = {
    { "pattern note-length numerator", Edition::standalone, customPatternLength,
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.headerNoteLength (e);
          return length != nullptr ? &length->getNumeratorLabel() : nullptr;
      },
      "", stateInt (StateIds::noteLengthNumerator) },
    { "pattern note-length denominator", Edition::standalone, customPatternLength,
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.headerNoteLength (e);
          return length != nullptr ? &length->getDenominatorLabel() : nullptr;
      },
      "", stateInt (StateIds::noteLengthDenominator) },
    { "automation note-length numerator", Edition::standalone, [] (FieldInTheWindow&) {},
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.automationNoteLength (e);
          return length != nullptr ? &length->getNumeratorLabel() : nullptr;
      },
      "", stateInt (familyMember (Family::trackNoteLengthNumerator, 1)) },
    { "automation note-length denominator", Edition::standalone, [] (FieldInTheWindow&) {},
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.automationNoteLength (e);
          return length != nullptr ? &length->getDenominatorLabel() : nullptr;
      },
      "", stateInt (familyMember (Family::trackNoteLengthDenominator, 1)) },
    { "automation controller number", Edition::standalone, [] (FieldInTheWindow&) {},
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          t.automationPage (e);
          auto* row = e.getAutomationRow (1);
          if (row == nullptr)
              return nullptr;
          // Controller 74, not the 0 that an emptied field would also come back to.
          if (row->getControllerLabel().getText() == "0")
              row->getControllerLabel().setText ("74", juce::sendNotificationSync);
          return &row->getControllerLabel();
      },
      "", stateInt (familyMember (Family::automationMidiCc, 1)) },
    { "automation compensation", Edition::maxForLive,
      [] (FieldInTheWindow& t)
      {
          t.processor->getSequencerConfig().automationCompensation.set (256);
          // The device's id, so that the window does not cover itself as in a foreign host.
          t.processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<DeviceLink>());
          auto* parameter = t.processor->getParameterState().getParameter ("deviceid");
          parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
          test::pumpMessages();
      },
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* d = t.dialog<UIDialogSettings> (e, [&e] { e.showGlobalSettingsDialog(); });
          return d != nullptr ? d->getCompensationField() : nullptr;
      },
      "", [] (FieldInTheWindow& t) { return t.processor->getSequencerConfig().automationCompensation.get(); }, 7, true,
      true },
    { "pitch bend up range", Edition::standalone, bendRanges,
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, true); }, "",
      stateInt (StateIds::pitchbendUpRange), 7, true },
    { "pitch bend up range", Edition::standalone, bendRanges,
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, true); }, "+",
      stateInt (StateIds::pitchbendUpRange), 7, true },
    { "pitch bend down range", Edition::standalone, bendRanges,
      [] (FieldInTheWindow& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, false); }, "-",
      stateInt (StateIds::pitchbendDownRange), -7, true },
};

INSTANTIATE_TEST_SUITE_P (EveryNumberField, EmptiedField, ::testing::ValuesIn (fieldRows),
                          [] (const ::testing::TestParamInfo<FieldRow>& info)
                          {
                              return (juce::String (info.param.name).retainCharacters (
                                          "abcdefghijklmnopqrstuvwxyz")
                                      + juce::String (info.index))
                                  .toStdString();
                          });

//==============================================================================
// Every way an edit ends, for every number field.

/** How the musician, or the host, ends an edit in progress. */
enum class Ending
{
    returnKey,
    clickElsewhere,
    tab,
    /** The musician closes the field's dialog: "close" in the settings dialog (which stores
        what it shows), a click beside the panel of the others. */
    dialogClosed,
    /** The host closes the window: the editor is deleted in the middle of the edit. */
    editorClosedByHost,
    /** The plug-in is unloaded with its window open: the editor goes, the host keeps the
        plug-in's state as it unloads it, and a new instance loads that state. */
    pluginUnloaded,
    escapeKey,
};

const char* nameOf (Ending ending)
{
    switch (ending)
    {
    case Ending::returnKey: return "Return";
    case Ending::clickElsewhere: return "ClickElsewhere";
    case Ending::tab: return "Tab";
    case Ending::dialogClosed: return "DialogClosed";
    case Ending::editorClosedByHost: return "EditorClosedByHost";
    case Ending::pluginUnloaded: return "PluginUnloaded";
    case Ending::escapeKey: return "Escape";
    }
    return "?";
}

struct EndingCase
{
    FieldRow field;
    int fieldIndex;
    Ending ending;
};

void PrintTo (const EndingCase& c, std::ostream* os)
{
    *os << c.field.name << " + \"" << c.field.typed << "\", ended by " << nameOf (c.ending);
}

class EndedEdit : public FieldInTheWindow, public ::testing::WithParamInterface<EndingCase>
{
protected:
    /** Ends the edit of the field in the open window as the case says. */
    void end (Ending ending, UIEditLabel& field)
    {
        auto& e = *editor;
        switch (ending)
        {
        case Ending::returnKey:
            press (Key (Key::returnKey));
            break;
        case Ending::clickElsewhere:
            window->click (elsewhere (e));
            break;
        case Ending::tab:
            press (Key (Key::tabKey));
            break;
        case Ending::escapeKey:
            press (Key (Key::escapeKey));
            break;
        case Ending::dialogClosed:
            if (auto* settings = dynamic_cast<UIDialogSettings*> (e.getCurrentDialog()))
                window->click (at (*settings->getCloseButton()));
            else
                // Below the panels of the other dialogs, above the status bar.
                window->click ({ 20.0f, (float)e.getHeight() - 40.0f });
            ASSERT_TRUE (test::pumpMessages());
            ASSERT_EQ (e.getCurrentDialog(), nullptr) << "the dialog is closed";
            break;
        case Ending::editorClosedByHost:
        case Ending::pluginUnloaded:
        {
            ASSERT_TRUE (field.isBeingEdited());
            // As the host's wrapper deletes it: inside its window, in the middle of the edit.
            editor.reset();
            ASSERT_TRUE (test::pumpMessages());
            close();
            if (ending == Ending::pluginUnloaded)
            {
                juce::MemoryBlock kept;
                processor->getStateInformation (kept);
                processor.reset();
                ASSERT_TRUE (test::pumpMessages());
                makeProcessor (GetParam().field.edition);
                processor->setStateInformation (kept.getData(), (int)kept.getSize());
                // The tree follows the restored engine later; an editor opening reads it
                // from the engine at once, as here.
                processor->refreshStateTree();
                ASSERT_TRUE (test::pumpMessages());
            }
            break;
        }
        }
        ASSERT_TRUE (test::pumpMessages());
    }
};

TEST_P (EndedEdit, AnEditEndsTheSameWayHoweverItEnds)
{
    VARNIX_REQUIRE_DISPLAY();
    const auto& c = GetParam();
    const auto& row = c.field;
    makeProcessor (row.edition);
    row.prepare (*this);

    // The field left with no number in it, then a number typed into it.
    for (const bool typesANumber : { false, true })
    {
        const auto entry = juce::String (row.typed) + (typesANumber ? "7" : "");
        SCOPED_TRACE ("typed \"" + entry.toStdString() + "\"");
        auto& e = editor != nullptr ? *editor : open (row.edition);
        auto* field = row.find (*this, e);
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (field->isShowing());
        const auto shown = field->getText();
        const auto before = row.stored (*this);
        ASSERT_NE (before, row.taken) << "a taken number must show";

        window->click (at (*field));
        ASSERT_TRUE (test::pumpMessages());
        ASSERT_NE (field->getCurrentTextEditor(), nullptr) << "the click opens the field";
        press (Key ('a', juce::ModifierKeys::ctrlModifier, 0));
        press (Key (Key::deleteKey));
        type (entry);
        ASSERT_NE (field->getCurrentTextEditor(), nullptr);
        ASSERT_EQ (field->getCurrentTextEditor()->getText(), entry);

        const juce::Component::SafePointer<UIEditLabel> alive (field);
        end (c.ending, *field);
        if (HasFatalFailure())
            return;

        const bool keeps = !typesANumber || c.ending == Ending::escapeKey;
        const bool stores = !row.storedByDialogClose || c.ending == Ending::dialogClosed;
        EXPECT_EQ (row.stored (*this), keeps || !stores ? before : row.taken);
        if (alive != nullptr)
        {
            EXPECT_FALSE (alive->isBeingEdited()) << "the edit ended";
            if (keeps)
                EXPECT_EQ (alive->getText(), shown);
            else
                EXPECT_EQ (alive->getText().getIntValue(), row.taken) << alive->getText();
        }

    }
}

std::vector<EndingCase> everyEnding()
{
    std::vector<EndingCase> cases;
    for (size_t i = 0; i < std::size (fieldRows); ++i)
        for (const auto ending : { Ending::returnKey, Ending::clickElsewhere, Ending::tab, Ending::dialogClosed,
                                   Ending::editorClosedByHost, Ending::pluginUnloaded, Ending::escapeKey })
        {
            const auto& row = fieldRows[i];
            if (ending == Ending::dialogClosed && !row.inDialog)
                continue;
            // A setting of the process, not of the plug-in's state: it stays with the
            // dialog's "close" (the host's close above shows that nothing else stores it).
            if (ending == Ending::pluginUnloaded && row.storedByDialogClose)
                continue;
            cases.push_back ({ row, (int)i, ending });
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryNumberFieldAndEnding, EndedEdit, ::testing::ValuesIn (everyEnding()),
                          [] (const ::testing::TestParamInfo<EndingCase>& info)
                          {
                              return (juce::String (info.param.field.name).retainCharacters (
                                          "abcdefghijklmnopqrstuvwxyz")
                                      + juce::String (info.param.fieldIndex) + nameOf (info.param.ending))
                                  .toStdString();
                          });
} // namespace
