// A musician maps a note in the stand-alone edition's own editor, in the headless host on a
// virtual display: the host plays in real time, clicks through the X server as a mouse does
// and sends the note to the plug-in's MIDI input twice a second, as a keyboard would. Nothing
// but the plug-in itself carries the note from its input to the mapping table.
#include "HostRunner.h"
#include "HostState.h"

#include <juce_graphics/juce_graphics.h>

#include <sqlite3.h>

using namespace bundletest;

namespace
{
// Screen pixels of the editor at its design size.
constexpr ScreenPoint mappingButton { 213, 19 };     // "uiMapping" in the header
constexpr ScreenPoint pattern2NoteMap { 797, 280 }; // the "map" button of the note cell of "switch pattern 2"
constexpr ScreenPoint patternSlot1 { 791, 32 };      // "uiPattern_1"
constexpr ScreenPoint patternSlot2 { 818, 32 };      // "uiPattern_2"

constexpr int sampleRate = 44100;
constexpr int halfSecond = sampleRate / 2;

/** An empty pattern slot drawn as the selected one: its light grey fill (about half
    brightness) rather than the dark ground of the others, read beside its caption. */
bool isSelectedEmptySlot (const juce::Image& picture, ScreenPoint point)
{
    return picture.getPixelAt (point.x - 7, point.y + 5).getBrightness() > 0.35f;
}

class VarnixMidiLearn : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;

    juce::File file (const juce::String& name) const { return dataRoot.getFolder().getChildFile (name); }

    /** A data folder used once, whose one-time update question has been answered. */
    void SetUp() override
    {
        const auto first = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
        ASSERT_EQ (first.exitCode, 0) << first.output;

        const auto database = file ("Morvelquintas/VarnixVST/data/varnix.db");
        ASSERT_TRUE (database.existsAsFile());
        sqlite3* db = nullptr;
        ASSERT_EQ (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr),
                   SQLITE_OK);
        const auto done = sqlite3_exec (db,
                                        "INSERT OR REPLACE INTO Settings (Name, Value) "
                                        "VALUES ('asked_for_check_for_update', '0');",
                                        nullptr, nullptr, nullptr);
        sqlite3_close (db);
        ASSERT_EQ (done, SQLITE_OK);
    }
};

TEST_F (VarnixMidiLearn, ANoteArrivingAtTheInputIsLearnedSavedWithTheProjectAndThenSwitchesThePattern)
{
    // Seconds 0.5: the mapping dialog; 1.5: "map" on the note cell of "switch pattern 2";
    // from 2.5 on, note 50 twice a second. The editor closes at 5.5 s, the host saves at 6 s.
    juce::StringArray options { "--realtime", "--samples", juce::String (12 * halfSecond),
                                "--editor-during", "0:" + juce::String (11 * halfSecond),
                                "--editor-size", "1092x800", "--editor-png", file ("learned.png").getFullPathName(),
                                "--state-out", file ("project.bin").getFullPathName(),
                                "--click", clickAt (halfSecond, mappingButton),
                                "--click", clickAt (3 * halfSecond, pattern2NoteMap) };
    for (int sample = 5 * halfSecond; sample < 11 * halfSecond; sample += halfSecond)
        options.addArray ({ "--midi-in", juce::String (sample) + ":90 32 64",
                            "--midi-in", juce::String (sample + 2205) + ":80 32 00" });

    const auto session = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);

    // The project holds the one mapping, function 3 ("switch pattern 2") on note 50 and no
    // controller, and pattern 2 as the current one: a note 50 after the learn switched to it.
    const auto saved = readProjectOfSession (session, 2, file ("project.bin"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("mapping-count"), "1");
    EXPECT_EQ (saved->getStringAttribute ("mpf:1"), "3;-1;50");
    EXPECT_EQ (saved->getStringAttribute ("patternno"), "2");

    // The editor's pattern slots followed the switch.
    juce::FileInputStream stream (file ("learned.png"));
    juce::PNGImageFormat format;
    const auto picture = stream.openedOk() ? format.decodeImage (stream) : juce::Image();
    ASSERT_EQ (picture.getWidth(), 1092);
    EXPECT_TRUE (isSelectedEmptySlot (picture, patternSlot2));
    EXPECT_FALSE (isSelectedEmptySlot (picture, patternSlot1));

    if (const char* folder = std::getenv ("VARNIX_TEST_PNG_DIR"))
        file ("learned.png").copyFileTo (juce::File (folder).getChildFile ("VarnixMidiLearn_learned.png"));
}
} // namespace
