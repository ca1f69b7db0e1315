#pragma once

#include <cstdint>

class VarnixAudioProcessor;

namespace varnix::editoraccess
{
// The processor cells the editor window polls and writes. They are shared with the audio
// thread and the background thread; each is one atomic operation, never under a lock.
// Kept in one place so that the window's code reads as the requests it answers.

/** While an editor is open, pattern edits are time-stamped for the automatic store. */
void setEditorOpen (VarnixAudioProcessor&, bool open) noexcept;
/** Set by the first paint of any editor of the processor; never cleared. */
void markEditorShown (VarnixAudioProcessor&) noexcept;
bool wasEditorShown (VarnixAudioProcessor&) noexcept;

/** The device asked for the worker threads; cleared by the call. */
bool takeWorkerStartRequest (VarnixAudioProcessor&) noexcept;
/** A pattern load or an engine write asks for a state-tree refresh; cleared by the call. */
bool takeStateRefreshRequest (VarnixAudioProcessor&) noexcept;
/** Raised with the refresh by a load (so the refresh is no edit); cleared by the call. */
bool takeStateRefreshFromLoad (VarnixAudioProcessor&) noexcept;
/** The engine wrote cells behind the state tree's back; cleared by the call. */
bool takeEngineChanged (VarnixAudioProcessor&) noexcept;

/** Last pattern edit in wall-clock ms, 0 = none. */
std::int64_t getPatternEditTime (VarnixAudioProcessor&) noexcept;
/** Sets it to 0; returns what it held. */
std::int64_t takePatternEditTime (VarnixAudioProcessor&) noexcept;
/** The host-notice stamp of the stand-alone edition: sets it to 0 when it is at least
    minimumAge ms old at now, and then returns true. */
bool takeHostNoticeOlderThan (VarnixAudioProcessor&, std::int64_t now, std::int64_t minimumAge) noexcept;

/** The MIDI play, thru and mapping edit stamps: set to 0, returning what they held. */
std::int64_t takeMidiModeEditTime (VarnixAudioProcessor&) noexcept;
std::int64_t takeMidiThruEditTime (VarnixAudioProcessor&) noexcept;
std::int64_t takeMidiMappingEditTime (VarnixAudioProcessor&) noexcept;

bool isTransportRunning (VarnixAudioProcessor&) noexcept;
int getCurrentPattern (VarnixAudioProcessor&) noexcept;
bool isStandaloneEdition (VarnixAudioProcessor&) noexcept;
/** The device id the Max device set through the host parameter "deviceid"; 0 without one. */
int getDeviceId (VarnixAudioProcessor&);
} // namespace varnix::editoraccess
