// The host's side of the stand-alone edition outside the audio thread: the host
// chunk, its hand-over to the message thread, the host parameters after a restore and
// the host notice.

#include "processor/StandaloneHost.h"

#include "platform/Clock.h"
#include "processor/HostChunk.h"
#include "processor/StateBridge.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

#include <algorithm>
#include <limits>

using namespace varnix;

namespace
{
/** The properties of the state tree that the host chunk carries: the 41 instance
    settings and, for every automation track, the members of the per-track families
    that belong to the instance (its five target properties), as the identifier table
    names them. */
const std::vector<juce::Identifier>& chunkStateProperties()
{
    static const std::vector<juce::Identifier> ids = []
    {
        buildVocabulary();

        std::vector<juce::Identifier> list (HostChunk::namedPropertiesInWritingOrder().begin(),
                                            HostChunk::namedPropertiesInWritingOrder().end());

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (int f = 0; f < (int)Family::count; ++f)
            {
                const auto& info = familyInfo ((Family)f);

                if (info.shape == FamilyShape::track && info.scope == Scope::instance)
                    list.push_back (familyMember ((Family)f, track));
            }
        }

        return list;
    }();

    return ids;
}
} // namespace

StandaloneHost::StandaloneHost (Parts partsToUse, Owner& ownerToAsk) : parts (partsToUse), owner (ownerToAsk) {}

StandaloneHost::~StandaloneHost()
{
    stop();
}

void StandaloneHost::start()
{
    chunkPropertyMirror.start (parts.state.getTree());
}

void StandaloneHost::stop()
{
    chunkPropertyMirror.stop();
}

//==============================================================================
// Host chunk

bool StandaloneHost::isChunkProperty (const juce::Identifier& id) noexcept
{
    const auto& ids = chunkStateProperties();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void StandaloneHost::ChunkPropertyMirror::start (juce::ValueTree tree)
{
    observed = tree;
    observed.addListener (this);

    const juce::ScopedLock sl (lock);

    for (const auto& id : chunkStateProperties())
        if (observed.hasProperty (id))
            values.set (id, observed.getProperty (id));
}

void StandaloneHost::ChunkPropertyMirror::stop()
{
    observed.removeListener (this);
}

void StandaloneHost::ChunkPropertyMirror::valueTreePropertyChanged (juce::ValueTree& tree,
                                                                          const juce::Identifier& id)
{
    if (!isChunkProperty (id))
        return;

    {
        const juce::ScopedLock sl (lock);

        if (tree.hasProperty (id))
            values.set (id, tree.getProperty (id));
        else
            values.remove (id);
    }

    // A setting the host keeps in its project changed: unless a chunk being read wrote
    // it, the host has to hear of it, or closing the project would drop it unasked.
    if (!host.restoringChunk)
        host.markStateChanged();
}

juce::ValueTree StandaloneHost::ChunkPropertyMirror::copy() const
{
    juce::ValueTree tree { "vt" };
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < values.size(); ++i)
        tree.setProperty (values.getName (i), *values.getVarPointerAt (i), nullptr);

    return tree;
}

juce::var StandaloneHost::chunkFallbackFor (const juce::Identifier& id) const
{
    // The MIDI play settings a chunk lacks follow the global settings, as a new
    // instance's do.
    const auto& settings = getAppSettings();

    if (id == StateIds::keyboardScaleMode)
        return settings.keyboardScaleMode.get();
    if (id == StateIds::quantisationMode)
        return settings.quantizationMode.get();
    if (id == StateIds::transposeMode)
        return settings.transposeMode.get();
    if (id == StateIds::arpMode)
        return settings.arpMode.get();
    if (id == StateIds::pitchbendUpRange)
        return settings.pitchbendUpRange.get();
    if (id == StateIds::pitchbendDownRange)
        return settings.pitchbendDownRange.get();
    if (id == StateIds::octaveRandomMode)
        return settings.octaveMovement.get();
    if (id == StateIds::changeMode)
        return 1;

    return parts.state.getDefaultValue (id);
}

void StandaloneHost::writeChunk (juce::MemoryBlock& destination)
{
    // Before start-up has finished the host gets nothing, and keeps an empty chunk.
    if (!parts.state.hasStarted())
        return;

    const bool onMessageThread = isOnStateThread();

    if (onMessageThread)
    {
        applyPendingChunk();
    }
    else
    {
        // A restore still on its way to the message thread is the instance's state as
        // the host knows it.
        const juce::ScopedLock sl (pendingStateLock);

        if (stateChunkPending)
        {
            destination = pendingStateChunk;
            return;
        }
    }

    const int current = parts.config.patternNumber.get();

    // Cell work and counting only; the listener call is queued when this is not the
    // message thread.
    // Off the message thread the comparison takes a snapshot of its own.
    const auto comparer = onMessageThread ? PatternBank::Comparer::messageThread : PatternBank::Comparer::hostThread;

    if (getAppSettings().instantPatternSave.get() && PatternStore::isUserPattern (current) &&
        parts.bank.isModified (current, comparer))
    {
        // The edit goes into this chunk: the store is no change the host has to hear of.
        chunkStoreThread = juce::Thread::getCurrentThreadId();
        owner.storePattern (current);
        chunkStoreThread = nullptr;
        parts.bank.countFilledPatterns();
        parts.events.callPatternChangedListeners (0, true);
    }

    StoreCellAccess<PatternStore> cells (parts.bank.store());

    // Off the message thread the tree may change under the reader: the mirrored copy of
    // its chunk properties stands in for it.
    const auto tree = onMessageThread ? parts.state.getTree() : chunkPropertyMirror.copy();
    HostChunk::write ({ tree, cells, parts.midiMapping, current }, destination);
}

void StandaloneHost::readChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The reader takes no byte past the largest chunk of ours (a text that would run on past
    // it is refused all the same), so a damaged state of gigabytes is not copied for it.
    sizeInBytes = (int) std::min ((size_t) sizeInBytes, HostChunk::maxChunkBytes);

    if (isOnStateThread())
    {
        // A restore handed over earlier is older than this one.
        {
            const juce::ScopedLock sl (pendingStateLock);
            stateChunkPending = false;
            pendingStateChunk.reset();
            ++pendingStateSerial;
        }

        restoreFromChunk (data, sizeInBytes, PatternCells::fromChunk);
        return;
    }

    // The state tree and its listener belong to the message thread: the chunk's settings,
    // mappings and host parameters are read there. What plays, the pattern blocks and the
    // restored pattern in the engine, is cell work and is restored here and now: the host
    // may play as soon as this returns, while the message thread is still busy or waits
    // for this very thread. Hosts expect the state in place when the call returns, so this
    // thread then waits for the message thread, but not for ever: a message thread that
    // waits for this one would otherwise never get to it. The rest is read as soon as the
    // message thread runs again, and a host asking for the state meanwhile gets this chunk
    // back.
    {
        const juce::ScopedLock sl (pendingStateLock);
        pendingStateChunk.replaceAll (data, (size_t)sizeInBytes);
        stateChunkPending = true;
        ++pendingStateSerial;
        stateChunkApplied.reset();

        // Under the lock: the message thread takes the handed-over chunk only once its
        // patterns are in place.
        restorePatternCellsFromChunk (data, sizeInBytes);
    }

    stateRestoreUpdate.request();
    stateChunkApplied.wait (stateHandOverWaitMillis);
}

namespace
{
/** The chunk's pattern blocks go into the bank whole, so that a pattern load on the audio
    thread never sees one half restored, and one writer at a time: the lock is the one a
    restore on a host's thread holds while it writes them. */
class WholeBlockAccess final : public PatternCellAccess
{
public:
    WholeBlockAccess (PatternBank& bankToUse, juce::CriticalSection& writersLock) noexcept
        : bank (bankToUse), lock (writersLock)
    {
    }

    float getCell (int block, int cell) const noexcept override { return bank.store().get (block, cell); }
    void setCell (int block, int cell, float value) noexcept override { bank.store().set (block, cell, value); }
    void setBlock (int block, const float* values, int count) noexcept override
    {
        const juce::ScopedLock sl (lock);
        bank.writeBlock (block, values, count);
    }

private:
    PatternBank& bank;
    juce::CriticalSection& lock;
};

/** The bank as it is, for a chunk whose pattern blocks a host's thread restored already:
    the reader writes none of them again. */
class RestoredBlockAccess final : public PatternCellAccess
{
public:
    explicit RestoredBlockAccess (PatternBank& bankToUse) noexcept : bank (bankToUse) {}

    float getCell (int block, int cell) const noexcept override { return bank.store().get (block, cell); }
    void setCell (int, int, float) noexcept override {}
    void setBlock (int, const float*, int) noexcept override {}

private:
    PatternBank& bank;
};
} // namespace

void StandaloneHost::restorePatternCellsFromChunk (const void* data, int sizeInBytes)
{
    WholeBlockAccess cells (parts.bank, pendingStateLock);
    const auto result = HostChunk::readPatterns (data, sizeInBytes, cells);

    if (!result.applied)
        return;

    // What chaining at a pattern's end reads, then the restored pattern replaces the
    // current one without storing it first, as on the message thread.
    parts.bank.countFilledPatterns();
    owner.loadRestoredPatternFromHostThread (result.patternToLoad);
}

void StandaloneHost::restoreFromChunk (const void* data, int sizeInBytes, PatternCells patternCells)
{
    // What the chunk writes is the host's own state: no notice comes of it.
    const juce::ScopedValueSetter<bool> restoring (restoringChunk, true);
    WholeBlockAccess fromChunk (parts.bank, pendingStateLock);
    RestoredBlockAccess restored (parts.bank);
    auto& cells = patternCells == PatternCells::fromChunk ? static_cast<PatternCellAccess&> (fromChunk)
                                                          : static_cast<PatternCellAccess&> (restored);
    const auto result =
        HostChunk::read (data, sizeInBytes,
                         { parts.state.getTree(), parts.state.getUndoManager(), cells, parts.midiMapping,
                           [this] (const juce::Identifier& id) { return chunkFallbackFor (id); } });

    if (!result.applied)
        return;

    parts.bank.countFilledPatterns();

    if (patternCells == PatternCells::fromChunk)
    {
        // The restored pattern replaces the current one without storing it first.
        owner.loadPattern (result.patternToLoad);
    }
    else
    {
        // The host's thread loaded it already, and the player may have moved on from it
        // since: it is not loaded again. The settings just written are no edit of it.
        parts.events.stamps.patternEditTime = 0;
    }

    showRestoredStateInHostParameters();
}

void StandaloneHost::showRestoredStateInHostParameters()
{
    // Hosts read the parameters back once the restore returns (a VST3 host through
    // setComponentState) and show and automate what they read: "pattern" must name the
    // pattern that plays, and "internal" reads what an instance made from the chunk
    // reads, as the chunk does not carry it. Inside the host's setState call JUCE's VST3
    // wrapper passes no edit on to the host, so the project is not marked changed, and
    // the processor's own echo loads nothing.
    auto moveTo = [] (juce::RangedAudioParameter* parameter, float normalised)
    {
        if (parameter != nullptr && parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    };

    parametersFollowingRestore = true;

    if (auto* pattern = parts.parameters.getParameter ("pattern"))
        moveTo (pattern, pattern->convertTo0to1 ((float)parts.config.patternNumber.get()));

    if (auto* internal = parts.parameters.getParameter ("internal"))
        moveTo (internal, internal->getDefaultValue());

    parametersFollowingRestore = false;
}

void StandaloneHost::showPlayingPatternInHostParameter()
{
    auto* pattern = parts.parameters.getParameter ("pattern");
    const int playing = parts.config.patternNumber.get();

    if (pattern == nullptr || parts.parameters.processor.wrapperType != juce::AudioProcessor::wrapperType_LV2 ||
        !PatternStore::isUserPattern (playing))
        return;

    const auto normalised = pattern->convertTo0to1 ((float)playing);
    if (pattern->getValue() == normalised)
        return;

    parametersFollowingRestore = true;
    pattern->setValueNotifyingHost (normalised);
    parametersFollowingRestore = false;
}

void StandaloneHost::applyPendingChunk()
{
    juce::MemoryBlock chunk;
    int serial = 0;

    {
        const juce::ScopedLock sl (pendingStateLock);

        if (!stateChunkPending)
            return;

        chunk = pendingStateChunk;
        serial = pendingStateSerial;
    }

    restoreFromChunk (chunk.getData(), (int)chunk.getSize(), PatternCells::restoredAlready);

    {
        // Until here a host asking for the state got this chunk back, never a state half
        // restored; a newer chunk that came meanwhile stays pending.
        const juce::ScopedLock sl (pendingStateLock);

        if (serial == pendingStateSerial)
        {
            stateChunkPending = false;
            pendingStateChunk.reset();
        }
    }

    stateChunkApplied.signal();
}

bool StandaloneHost::isOnStateThread() noexcept
{
    // Without a message manager nothing else runs the tree's listeners or the timers.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || ProcessorEvents::isOnMessageManagerThread();
}

//==============================================================================
// Host notice (message thread)

void StandaloneHost::markStateChanged() noexcept
{
    lastStateChangeTime = platform::currentTimeMillis();
}

void StandaloneHost::markPatternStored() noexcept
{
    if (chunkStoreThread.load() != juce::Thread::getCurrentThreadId())
        markStateChanged();
}

bool StandaloneHost::takeHostNoticeOlderThan (std::int64_t now, std::int64_t minimumAge) noexcept
{
    auto seen = lastStateChangeTime.load();
    while (seen > 0 && now - seen >= minimumAge)
        if (lastStateChangeTime.compare_exchange_weak (seen, 0))
            return true;
    return false;
}

void StandaloneHost::announcePendingNoticeAtEditorClose()
{
    // Another editor's timer may take the stamp first (one exchange decides): then it told.
    if (takeHostNoticeOlderThan (std::numeric_limits<std::int64_t>::max(), 0))
        notifyHostOfStateChange();
}

void StandaloneHost::notifyHostOfStateChange()
{
    auto* internal = parts.parameters.getParameter ("internal");

    if (internal == nullptr)
        return;

    // The host sees an edited parameter, marks its project as changed and later asks
    // for a new chunk. Hosts that answer by sending their parameters back must not
    // switch patterns meanwhile.
    hostNoticeBusy = true;
    internal->beginChangeGesture();
    internal->setValueNotifyingHost (internal->getValue());
    internal->endChangeGesture();
    hostNoticeBusy = false;

    // JUCE's LV2 client hands no change of the plug-in's own parameters to the host: an LV2
    // host hears of it through the state extension's notice instead, which the client sends
    // for a change of state outside the parameters. Under the VST3 wrapper the same call
    // would mark the project changed a second way, so it is made for LV2 only.
    auto& processor = parts.parameters.processor;
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

