// Opening the editor shows the state; it never writes to it. A project with sixteen
// varied patterns is restored into the stand-alone edition through the headless host and
// played twice: once without an editor, once with the editor opened (on a virtual display,
// so that it paints and its timers run) and closed again while the host plays. What the
// host saves afterwards, and every note played, must be the same byte for byte.
#include "HostRunner.h"
#include "HostState.h"
#include "MusicianProject.h"

#include <juce_events/juce_events.h>

using namespace bundletest;

namespace
{
struct EditorStateCase
{
    const char* name;
    int currentPattern;
    const char* editorSize; // the window the host gives the editor
};

std::ostream& operator<< (std::ostream& stream, const EditorStateCase& c)
{
    return stream << c.name;
}

class VarnixEditorState : public ::testing::TestWithParam<EditorStateCase>
{
protected:
    ScopedDataRoot dataRoot;
    juce::File file (const juce::String& name) const { return dataRoot.getFolder().getChildFile (name); }
};

std::vector<std::string> notesPlayed (const HostResult& result)
{
    std::vector<std::string> notes;
    for (const auto& record : result.all ("MIDI_OUT"))
        notes.push_back (record["sample"] + " " + record["bytes"]);
    return notes;
}

TEST_P (VarnixEditorState, OpeningAndClosingTheEditorWhilePlayingChangesNothing)
{
    const auto c = GetParam();
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ASSERT_TRUE (writeHostState (file ("project.bin"), makeProject (c.currentPattern)));
    }

    const auto project = readPluginValues (file ("project.bin"));
    ASSERT_NE (project, nullptr);
    ASSERT_EQ (project->getStringAttribute ("patternno"), juce::String (c.currentPattern));
    ASSERT_EQ (project->getStringAttribute ("patterns"), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");

    // Four seconds at 120 bpm; the editor is open for the middle two.
    const juce::StringArray common { "--state-in", file ("project.bin").getFullPathName(), "--samples", "176400" };

    auto withoutEditor = common;
    withoutEditor.addArray ({ "--state-out", file ("without.bin").getFullPathName() });
    const auto plain = runHost (VARNIX_BUNDLE_VARNIXVST, withoutEditor);
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    auto withEditor = common;
    withEditor.addArray ({ "--editor-during", "44100:132300", "--editor-size", c.editorSize, "--editor-wait", "600",
                           "--state-out", file ("with.bin").getFullPathName() });
    const auto edited = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, withEditor);
    ASSERT_EQ (edited.exitCode, 0) << edited.output;
    ASSERT_EQ (edited.all ("EDITOR").size(), 1u) << edited.output;
    ASSERT_EQ (edited.all ("EDITOR_CLOSED").size(), 1u) << edited.output;

    // The project played: notes came out, the same ones with and without the editor.
    const auto notes = notesPlayed (plain);
    EXPECT_GT (notes.size(), 20u) << plain.output;
    EXPECT_EQ (notesPlayed (edited), notes);

    juce::MemoryBlock without, with;
    ASSERT_TRUE (file ("without.bin").loadFileAsData (without));
    ASSERT_TRUE (file ("with.bin").loadFileAsData (with));
    ASSERT_GT (without.getSize(), 1000u);
    EXPECT_TRUE (with == without) << "the editor changed the saved state";

    // Point at the first difference, for whoever reads a failure.
    const auto values = readPluginValues (file ("without.bin"));
    const auto editedValues = readPluginValues (file ("with.bin"));
    ASSERT_NE (values, nullptr);
    ASSERT_NE (editedValues, nullptr);
    for (int i = 0; i < values->getNumAttributes(); ++i)
    {
        const auto name = values->getAttributeName (i);
        EXPECT_EQ (editedValues->getStringAttribute (name), values->getAttributeValue (i)) << name;
    }
    EXPECT_EQ (editedValues->getNumAttributes(), values->getNumAttributes());
}

INSTANTIATE_TEST_SUITE_P (
    Projects, VarnixEditorState,
    ::testing::Values (EditorStateCase { "pattern 2 (root note 30) at the design size", 2, "1092x800" },
                       EditorStateCase { "pattern 4 (root note 50) in a larger window", 4, "1400x1000" }),
    [] (const auto& info) { return std::to_string (info.index); });
} // namespace
