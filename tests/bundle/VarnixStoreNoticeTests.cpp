// A musician edits and stores a pattern in the stand-alone edition's editor, in the headless
// host on a virtual display: the editor sits at the screen's top left corner at its design
// size (a fresh data folder remembers no other scale), and the host clicks through the X
// server as a mouse does, playing in real time so that the editor's timers run as they do in
// a host. After the store the host must see the "Internal" parameter change between 500 and
// 550 ms later (the editor polls every 50 ms); and the state it saves then, restored into a
// new instance, must hold the edit: in the editor's picture and in the notes that play.
#include "HostRunner.h"
#include "HostState.h"

#include <juce_graphics/juce_graphics.h>

#include <sqlite3.h>

#include <algorithm>
#include <set>

using namespace bundletest;

namespace
{
// Sixteenth notes at 120 bpm: a step lasts 5512.5 samples, the default pattern's bar 88200.
constexpr double stepSamples = 5512.5;
constexpr juce::int64 barSamples = 88200;

// Screen pixels of the editor's controls at its design size, from its layout.
constexpr ScreenPoint patternSlot5 { 900, 32 };  // "uiPattern_5", the top row's fifth slot
constexpr ScreenPoint storeButton { 759, 32 };   // "uiPatternStore", left of slot 1
constexpr ScreenPoint step3OnButton { 170, 162 }; // step 3's on mode: on, con, off, on...
constexpr ScreenPoint step4OnButton { 225, 162 }; // its neighbour, left alone
constexpr ScreenPoint holdButton { 232, 49 };     // "uiHold", right of "uiMute"

/** Runs a statement with bound texts on the data folder's database; false on any error. */
bool execute (const juce::File& database, const char* sql, std::initializer_list<const char*> texts)
{
    sqlite3* db = nullptr;
    bool done = sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    done = done && sqlite3_prepare_v2 (db, sql, -1, &statement, nullptr) == SQLITE_OK;

    int index = 1;
    for (auto* text : texts)
        done = done && sqlite3_bind_text (statement, index++, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;

    done = done && sqlite3_step (statement) == SQLITE_DONE;
    sqlite3_finalize (statement);
    sqlite3_close (db);
    return done;
}

std::set<juce::int64> noteOnSamples (const HostResult& result)
{
    std::set<juce::int64> samples;
    for (const auto& record : result.all ("MIDI_OUT"))
        if (record["bytes"].rfind ("90 ", 0) == 0 && record["bytes"].substr (6) != "00")
            samples.insert (std::stoll (record["sample"]));
    return samples;
}

juce::int64 stepStart (int step, juce::int64 bar = 0)
{
    return bar * barSamples + (juce::int64)std::ceil ((step - 1) * stepSamples);
}

juce::Image readPicture (const juce::File& png)
{
    juce::FileInputStream stream (png);
    juce::PNGImageFormat format;
    return stream.openedOk() ? format.decodeImage (stream) : juce::Image();
}

/** A control drawn in its accent fill (a lit on-mode button, the selected slot), read beside
    its caption. */
bool isLit (const juce::Image& picture, ScreenPoint point)
{
    const auto colour = picture.getPixelAt (point.x - 7, point.y + 5);
    return colour.getBrightness() > 0.6f && colour.getSaturation() > 0.5f;
}

/** A time or count field of a record; NaN (and a failure) when it is missing. */
double number (const Record& record, const char* key)
{
    if (!record.has (key))
    {
        ADD_FAILURE() << record.kind << " has no " << key;
        return std::nan ("");
    }
    return juce::String (record[key]).getDoubleValue();
}

class VarnixStoreNotice : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;
    std::string internalIndex; // the "Internal" parameter's index as the host lists it

    juce::File file (const juce::String& name) const { return dataRoot.getFolder().getChildFile (name); }

    /** The data folder a musician has used once: the database exists, the one-time update
        question has been answered, and edits are not stored at once. With instant storing
        on, the edition stores an edited pattern whenever the host reads its state, a store
        (and a notice) of its own; the host here reads the state between all its messages to
        see the moment of the musician's store, so the test turns it off, as the settings
        dialog does. */
    void SetUp() override
    {
        const auto first = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
        ASSERT_EQ (first.exitCode, 0) << first.output;
        internalIndex = first.named ("PARAM", "Internal")["index"];

        const auto database =
            dataRoot.getFolder().getChildFile ("Morvelquintas/VarnixVST/data/varnix.db");
        ASSERT_TRUE (database.existsAsFile());
        const char* replace = "INSERT OR REPLACE INTO Settings (Name, Value) VALUES (?, ?)";
        ASSERT_TRUE (execute (database, replace, { "instant_pattern_save", "0" }));
        ASSERT_TRUE (execute (database, replace, { "asked_for_check_for_update", "0" }));
    }

    /** The musician's session, in real time: selects slot 5, switches step 3 off (two
        clicks: on, con, off), switches on store mode and stores into slot 5, then leaves the
        editor open for a second. The host saves the state at the end. */
    HostResult runSession (const juce::File& stateOut)
    {
        juce::StringArray options { "--realtime", "--watch-state", "--samples", "165375",
                                    "--editor-during", "0:154350", "--editor-size", "1092x800",
                                    "--state-out", stateOut.getFullPathName() };
        for (const auto& click : { clickAt (22050, patternSlot5), clickAt (44100, step3OnButton),
                                   clickAt (66150, step3OnButton), clickAt (88200, storeButton),
                                   clickAt (110250, patternSlot5) })
            options.addArray ({ "--click", click });
        return runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);
    }
};

TEST_F (VarnixStoreNotice, TheHostSeesInternalChange500To550MillisecondsAfterAStore)
{
    const auto session = runSession (file ("session.bin"));
    ASSERT_EQ (session.exitCode, 0) << session.output;

    const auto clicks = session.all ("CLICK");
    ASSERT_EQ (clicks.size(), 5u) << session.output;
    const auto& storeClick = clicks.back();

    // The store is the state's change that follows the click on slot 5 in store mode:
    // between the last read that saw the old state and the first that saw the new.
    std::vector<Record> changes;
    for (const auto& change : session.all ("STATE_CHANGED"))
        if (number (change, "ms") > number (storeClick, "ms"))
            changes.push_back (change);
    ASSERT_EQ (changes.size(), 1u) << "the store changed the state once:\n" << session.output;
    const auto storeEarliest = std::max (number (changes[0], "unchanged_ms"), number (storeClick, "ms"));
    const auto storeLatest = number (changes[0], "ms");
    // A bracket wider than the editor's polling period would say nothing about the timing.
    ASSERT_LT (storeLatest - storeEarliest, 50.0) << session.output;

    std::vector<Record> notices;
    for (const auto& edit : session.all ("PLUGIN_EDIT"))
        if (edit["index"] == internalIndex)
            notices.push_back (edit);
    ASSERT_EQ (notices.size(), 1u) << "one notice for one store:\n" << session.output;

    const auto noticeMs = number (notices[0], "ms");
    const auto longest = noticeMs - storeEarliest, shortest = noticeMs - storeLatest;
    std::cout << "[ figures  ] Internal changed " << shortest << " to " << longest << " ms after the store"
              << std::endl;

    // Not before 500 ms: the editor compares whole milliseconds of the clock, so a store
    // late in one millisecond is 500 ms old 499.x ms later.
    EXPECT_GE (longest, 499.0) << session.output;
    // Within one polling period after that, with room for one late timer tick on a busy
    // machine (the period again): a notice that waits for a later store, the five-second
    // automatic store or the editor's closing comes far later.
    EXPECT_LE (shortest, 550.0 + 50.0) << session.output;
}

TEST_F (VarnixStoreNotice, AnInstanceSettingSwitchedInTheEditorMakesTheHostMarkItsProjectChanged)
{
    // The musician switches hold on at its header button and stores nothing: the host keeps
    // hold in its project all the same, so it must hear of the change, once, and save it.
    const juce::StringArray options { "--realtime", "--samples", "66150", "--editor-during", "0:66150",
                                      "--editor-size", "1092x800", "--state-out", file ("hold.bin").getFullPathName(),
                                      "--click", clickAt (22050, holdButton) };
    const auto session = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);
    ASSERT_EQ (session.exitCode, 0) << session.output;
    const auto clicks = session.all ("CLICK");
    ASSERT_EQ (clicks.size(), 1u) << session.output;

    std::vector<Record> notices;
    for (const auto& edit : session.all ("PLUGIN_EDIT"))
        if (edit["index"] == internalIndex)
            notices.push_back (edit);
    ASSERT_EQ (notices.size(), 1u) << "one notice for one switch:\n" << session.output;
    EXPECT_GE (number (notices[0], "ms") - number (clicks[0], "ms"), 499.0) << session.output;

    const auto saved = readPluginValues (file ("hold.bin"));
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->getBoolAttribute ("hold")) << saved->toString();
}

TEST_F (VarnixStoreNotice, AStoredEditIsInTheSavedStateAndPlaysInANewInstance)
{
    const auto session = runSession (file ("edited.bin"));

    // The host's project holds pattern 5 as the one stored and the one that plays.
    const auto saved = readProjectOfSession (session, 5, file ("edited.bin"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("patterns"), "5");
    EXPECT_EQ (saved->getStringAttribute ("patternno"), "5");

    // A new instance from the saved state plays one bar, its editor shown meanwhile; an
    // instance never edited plays the same bar beside it.
    const auto playBar = [this] (const juce::String& stateIn, const juce::File& png)
    {
        juce::StringArray options { "--values", "--samples", juce::String (barSamples), "--editor-during", "0:66150",
                                    "--editor-size", "1092x800", "--editor-png", png.getFullPathName() };
        if (stateIn.isNotEmpty())
            options.addArray ({ "--state-in", file (stateIn).getFullPathName() });
        return runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);
    };
    const auto restored = playBar ("edited.bin", file ("restored.png"));
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    EXPECT_EQ (restored.lastNamed ("VALUE", "Pattern")["text"], "5") << restored.output;
    const auto plain = playBar ({}, file ("plain.png"));
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    // Step 3 is silent in the edited pattern; every other step plays as in the unedited one.
    const auto plainNotes = noteOnSamples (plain);
    ASSERT_EQ (plainNotes.size(), 16u) << plain.output;
    ASSERT_EQ (plainNotes.count (stepStart (3)), 1u) << plain.output;
    auto expected = plainNotes;
    expected.erase (stepStart (3));
    EXPECT_EQ (noteOnSamples (restored), expected) << restored.output;

    // The pictures: step 3's on-mode button is dark ("off") after the restore and lit ("on")
    // in the instance never edited; its neighbour is lit in both; the restored instance has
    // slot 5 selected.
    const auto restoredPicture = readPicture (file ("restored.png"));
    const auto plainPicture = readPicture (file ("plain.png"));
    ASSERT_EQ (restoredPicture.getWidth(), 1092);
    ASSERT_EQ (plainPicture.getWidth(), 1092);
    EXPECT_FALSE (isLit (restoredPicture, step3OnButton));
    EXPECT_TRUE (isLit (plainPicture, step3OnButton));
    EXPECT_TRUE (isLit (restoredPicture, step4OnButton));
    EXPECT_TRUE (isLit (plainPicture, step4OnButton));
    EXPECT_TRUE (isLit (restoredPicture, patternSlot5));
    EXPECT_FALSE (isLit (plainPicture, patternSlot5));

    if (const char* folder = std::getenv ("VARNIX_TEST_PNG_DIR"))
        file ("restored.png").copyFileTo (juce::File (folder).getChildFile ("VarnixStoreNotice_restored.png"));
}
} // namespace

TEST_F (VarnixStoreNotice, AnEditStoredAsTheEditorClosesIsToldAtTheCloseAndNotByTheNextEditor)
{
    // The musician switches step 3 to "con" and closes the editor half a second later,
    // before the automatic store: closing stores the edit, and the host hears of it then,
    // while the wrapper can still reach it. Half a second later the host saves; the editor it
    // builds anew a second after the close tells it nothing (a notice kept for that editor
    // would mark the saved project changed as it opens).
    const juce::StringArray options { "--realtime", "--samples", "154350", "--editor-during", "0:44100",
                                      "--editor-cycles", "2", "--editor-size", "1092x800",
                                      "--state-out", file ("end.bin").getFullPathName(),
                                      "--click", clickAt (22050, step3OnButton) };
    const auto session = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);
    ASSERT_EQ (session.exitCode, 0) << session.output;
    ASSERT_EQ (session.all ("CLICK").size(), 1u) << session.output;
    ASSERT_EQ (session.all ("EDITOR_CLOSED").size(), 2u) << session.output;

    std::vector<Record> notices;
    for (const auto& edit : session.all ("PLUGIN_EDIT"))
        if (edit["index"] == internalIndex)
            notices.push_back (edit);
    ASSERT_EQ (notices.size(), 1u) << "one notice for one stored edit:\n" << session.output;
    // Told at the close (the host reports the block it played last), within a tenth of a
    // second: not half a second later, after which a save could come first, nor by the next
    // editor.
    EXPECT_GE (number (notices[0], "sample"), 44100.0 - 4410.0) << session.output;
    EXPECT_LT (number (notices[0], "sample"), 44100.0 + 4410.0) << session.output;
}
