#pragma once

#include <memory>

class VarnixAudioProcessor;

namespace varnix
{
/** What the pattern slot control asks of the processor: the pattern operations, the pattern
    store's header cells, the Max device senders and the hold on pattern switches. The control
    talks to nothing else, so a recording stand-in can drive it in tests. Message thread only,
    except isPatternSwitchHeld (an atomic read, any thread). */
class PatternSlotServices
{
public:
    virtual ~PatternSlotServices() = default;

    /** The loaded pattern; 0 until the first load. */
    virtual int getCurrentPattern() = 0;
    /** Applies a block to the engine; with storeModifiedFirst an edited current pattern is
        stored before (the processor decides whether it may). */
    virtual void loadPattern (int pattern, bool storeModifiedFirst) = 0;
    /** The engine into a block; announce: count, send to the device and its lists. */
    virtual void storePattern (int block, bool announce) = 0;
    virtual void clearPattern (int pattern) = 0;
    virtual bool isPatternModified (int pattern) = 0;
    virtual bool isPatternEqual (int blockA, int blockB) = 0;
    virtual void countFilledPatterns() = 0;

    /** The block's "patternno" cell is above 0. */
    virtual bool isBlockFilled (int block) = 0;
    /** Writes the stored form of a pattern number into the block's "patternno" cell. */
    virtual void setBlockPatternNumber (int block, int patternNumber) = 0;
    /** Cells 3..1058 (the content after the header) of the source replace those of the
        target, one atomic exchange per cell. */
    virtual void copyBlockContent (int fromBlock, int toBlock) = 0;

    // The Max device; the stand-alone edition's control never calls these.
    virtual void deletePatternInDevice (int pattern) = 0;
    virtual void storePatternInDevice (int pattern, bool skipStore, int slot) = 0;
    virtual void sendPatternControl() = 0;

    virtual void callPatternChangedListeners (int pattern, bool force) = 0;
    /** The state tree must be rewritten from the engine, as after a load. */
    virtual void requestStateReload() = 0;

    /** While held, mapped MIDI and host-parameter pattern switches are ignored. */
    virtual void setPatternSwitchHeld (bool held) = 0;
    virtual bool isPatternSwitchHeld() = 0;

    virtual bool isDeviceLinkReady() = 0;
    virtual bool isStandaloneEdition() = 0;
    /** The global setting "instant_pattern_save". */
    virtual bool isInstantPatternSaveOn() = 0;

    struct Listener
    {
        virtual ~Listener() = default;
        /** May be called on any thread. */
        virtual void patternChanged (int pattern, bool force) = 0;
    };
    virtual void addPatternChangedListener (Listener*) = 0;
    virtual void removePatternChangedListener (Listener*) = 0;

    /** The services of a real processor, which outlives the object. */
    static std::unique_ptr<PatternSlotServices> forProcessor (VarnixAudioProcessor&);
};
} // namespace varnix
