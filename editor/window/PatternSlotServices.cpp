/*
 * Carries out the pattern slot operations on a processor: most calls pass straight to it, its
 * device session or its edit stamps, while block copies go to the pattern store. Pattern listeners
 * are connected through small bridge objects, because the processor's listener type differs from
 * the one this interface offers. The bridges belong to the services object and are registered with
 * the processor for as long as they exist.
 */
#include "editor/window/PatternSlotServices.h"

#include "processor/VarnixAudioProcessor.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

#include <vector>

namespace varnix
{
namespace
{
    class ProcessorPatternSlotServices final : public PatternSlotServices
    {
    public:
        explicit ProcessorPatternSlotServices (VarnixAudioProcessor& p) : processor (p) {}

        ~ProcessorPatternSlotServices() override
        {
            // The processor holds raw pointers to the bridges, so they are unregistered here,
            // before the vector member is destroyed and frees them.
            for (auto& bridge : bridges)
                processor.removePatternChangedListener (bridge.get());
        }

        int getCurrentPattern() override { return processor.getCurrentPattern(); }
        void loadPattern (int pattern, bool storeModifiedFirst) override
        {
            processor.loadPattern (pattern, storeModifiedFirst, 0);
        }
        void storePattern (int block, bool announce) override { processor.storePattern (block, announce); }
        void clearPattern (int pattern) override { processor.clearPattern (pattern); }
        bool isPatternModified (int pattern) override { return processor.isPatternModified (pattern); }
        bool isPatternEqual (int a, int b) override { return processor.isPatternEqual (a, b); }
        void countFilledPatterns() override { processor.countFilledPatterns(); }

        bool isBlockFilled (int block) override
        {
            // A block's stored pattern number doubles as its filled mark: anything above 0 counts
            // as filled.
            return processor.getStoredValue (block, StateIds::patternNo) > 0.0f;
        }

        void setBlockPatternNumber (int block, int patternNumber) override
        {
            processor.setStoredValue (
                block, StateIds::patternNo,
                VarnixAudioProcessor::toStoredValue (StateIds::patternNo, patternNumber));
        }

        void copyBlockContent (int fromBlock, int toBlock) override
        {
            // An invalid block number, or a copy onto itself, leaves the store untouched and
            // reports nothing to the caller.
            if (!PatternStore::isBlock (fromBlock) || !PatternStore::isBlock (toBlock) ||
                fromBlock == toBlock)
                return;

            auto& store = processor.getPatternStore();

            // The header (pattern number, format version, layout) stays the target's own.
            for (int cell = firstContentCell; cell < PatternStore::numCells; ++cell)
                store.set (toBlock, cell, store.get (fromBlock, cell));
        }

        void deletePatternInDevice (int pattern) override { processor.getDeviceSession().deletePatternInDevice (pattern); }
        void storePatternInDevice (int pattern, bool skipStore, int slot) override
        {
            processor.getDeviceSession().storePatternInDevice (pattern, skipStore, slot);
        }
        void sendPatternControl() override { processor.getDeviceSession().sendPatternControl(); }

        void callPatternChangedListeners (int pattern, bool force) override
        {
            processor.callPatternChangedListeners (pattern, force);
        }

        void requestStateReload() override
        {
            // Both flags are needed: the editor's timer answers the first by refreshing the state
            // tree, and the second keeps it from marking the pattern as edited. With the first
            // alone, a load would count as an edit.
            processor.raiseRequest (Request::stateRefresh);
            processor.raiseRequest (Request::stateRefreshFromLoad);
        }

        void setPatternSwitchHeld (bool held) override
        {
            // A flag, not a counter: after two calls with true, a single call with false releases
            // it. The previous value is discarded.
            processor.getEditStamps().patternSwitchBusy.exchange (held);
        }
        bool isPatternSwitchHeld() override { return processor.getEditStamps().patternSwitchBusy.load(); }

        bool isDeviceLinkReady() override { return processor.getDeviceSession().isDeviceLinkReady(); }
        bool isStandaloneEdition() override { return processor.getEditionFacts().keepsPatternsInHostProject; }
        bool isInstantPatternSaveOn() override { return getAppSettings().instantPatternSave.get(); }

        void addPatternChangedListener (Listener* listener) override
        {
            // Adding a listener twice keeps one bridge, so it is notified once per change and one
            // removal is enough.
            for (auto& bridge : bridges)
                if (bridge->target == listener)
                    return;

            // Each bridge has its own heap allocation, so the address given to the processor stays
            // valid when the vector grows.
            bridges.push_back (std::make_unique<Bridge> (*listener));
            processor.addPatternChangedListener (bridges.back().get());
        }

        void removePatternChangedListener (Listener* listener) override
        {
            for (auto it = bridges.begin(); it != bridges.end(); ++it)
            {
                if ((*it)->target == listener)
                {
                    // Unregister first, since erase destroys the bridge. Erasing also invalidates
                    // the iterator, hence the immediate return; no second match can exist.
                    processor.removePatternChangedListener (it->get());
                    bridges.erase (it);
                    return;
                }
            }
        }

    private:
        // Cells 0, 1 and 2 form the header, so copyBlockContent begins at cell 3.
        static constexpr int firstContentCell = 3;

        // Passes the processor's notification on to one listener. The target is not owned: a
        // listener must be removed before it is destroyed, or the next change calls a dead object.
        struct Bridge final : VarnixAudioProcessor::PatternChangedListener
        {
            explicit Bridge (Listener& l) : target (&l) {}
            void patternChanged (int pattern, bool force) override
            {
                target->patternChanged (pattern, force);
            }
            Listener* target;
        };

        // Must outlive this object, whose destructor still calls it.
        VarnixAudioProcessor& processor;
        std::vector<std::unique_ptr<Bridge>> bridges;
    };
} // namespace

std::unique_ptr<PatternSlotServices> PatternSlotServices::forProcessor (VarnixAudioProcessor& processor)
{
    // Every call makes a separate object with its own bridges, so a listener has to be removed
    // through the same object it was added to.
    return std::make_unique<ProcessorPatternSlotServices> (processor);
}
} // namespace varnix
