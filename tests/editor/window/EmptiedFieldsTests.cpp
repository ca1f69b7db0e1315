// A number field of the window or its dialogs that the musician empties, or leaves holding a
// sign without digits, keeps the value it had when Return or a click elsewhere ends the edit.
// Driven through a real window on the X server: the click opens the field, the keys select
// and delete its text as a keyboard does.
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
class EmptiedField;

struct FieldRow
{
    const char* name;
    VarnixAudioProcessor::Edition edition;
    std::function<void (EmptiedField&)> prepare;
    /** Opens what shows the field and finds it. */
    std::function<UIEditLabel* (EmptiedField&, VarnixAudioProcessorEditor&)> find;
    /** What the musician types after emptying the field ("" leaves it empty). */
    const char* typed;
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

class EmptiedField : public KeysWhereTheMusicianTypes, public ::testing::WithParamInterface<FieldRow>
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

void customPatternLength (EmptiedField& t)
{
    t.state().setProperty (StateIds::noteLength, 17, nullptr);
    t.state().setProperty (StateIds::noteLengthNumerator, 3, nullptr);
    t.state().setProperty (StateIds::noteLengthDenominator, 16, nullptr);
}

void bendRanges (EmptiedField& t)
{
    t.state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    t.state().setProperty (StateIds::pitchbendUpRange, 12, nullptr);
    t.state().setProperty (StateIds::pitchbendDownRange, -5, nullptr);
}

UIEditLabel* playDialogRange (EmptiedField& t, VarnixAudioProcessorEditor& e, bool up)
{
    auto* d = t.dialog<UIDialogKeyboardMode> (e, [&e] { e.showMidiPlayDialog(); });
    return d != nullptr ? d->getRangeLabel (up) : nullptr;
}

using Edition = VarnixAudioProcessor::Edition;

const FieldRow fieldRows[] = {
    { "pattern note-length numerator", Edition::standalone, customPatternLength,
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.headerNoteLength (e);
          return length != nullptr ? &length->getNumeratorLabel() : nullptr;
      },
      "" },
    { "pattern note-length denominator", Edition::standalone, customPatternLength,
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.headerNoteLength (e);
          return length != nullptr ? &length->getDenominatorLabel() : nullptr;
      },
      "" },
    { "automation note-length numerator", Edition::standalone, [] (EmptiedField&) {},
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.automationNoteLength (e);
          return length != nullptr ? &length->getNumeratorLabel() : nullptr;
      },
      "" },
    { "automation note-length denominator", Edition::standalone, [] (EmptiedField&) {},
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* length = t.automationNoteLength (e);
          return length != nullptr ? &length->getDenominatorLabel() : nullptr;
      },
      "" },
    { "automation controller number", Edition::standalone, [] (EmptiedField&) {},
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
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
      "" },
    { "automation compensation", Edition::maxForLive,
      [] (EmptiedField& t)
      {
          t.processor->getSequencerConfig().automationCompensation.set (256);
          // The device's id, so that the window does not cover itself as in a foreign host.
          t.processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<DeviceLink>());
          auto* parameter = t.processor->getParameterState().getParameter ("deviceid");
          parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
          test::pumpMessages();
      },
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) -> UIEditLabel*
      {
          auto* d = t.dialog<UIDialogSettings> (e, [&e] { e.showGlobalSettingsDialog(); });
          return d != nullptr ? d->getCompensationField() : nullptr;
      },
      "" },
    { "pitch bend up range", Edition::standalone, bendRanges,
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, true); }, "" },
    { "pitch bend up range", Edition::standalone, bendRanges,
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, true); }, "+" },
    { "pitch bend down range", Edition::standalone, bendRanges,
      [] (EmptiedField& t, VarnixAudioProcessorEditor& e) { return playDialogRange (t, e, false); }, "-" },
};

INSTANTIATE_TEST_SUITE_P (EveryNumberField, EmptiedField, ::testing::ValuesIn (fieldRows),
                          [] (const ::testing::TestParamInfo<FieldRow>& info)
                          {
                              return (juce::String (info.param.name).retainCharacters (
                                          "abcdefghijklmnopqrstuvwxyz")
                                      + juce::String (info.index))
                                  .toStdString();
                          });
} // namespace
