#pragma once

#include "editor/window/PatternSlotServices.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/ControlMixins.h"
#include "widgets/CopyPopups.h"
#include "widgets/LayoutTable.h"
#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class VarnixAudioProcessor;

namespace varnix
{
/** The header's pattern slots: "store" and "del" mode buttons and sixteen slot buttons.
    A plain click switches to the slot's pattern (saving the edited one first automatically
    or after a "Save Changes?" question), a click in store mode stores the current state into
    the slot, in delete mode empties it; a right click opens the copy popup of the pattern.
    It also shows every pattern change the engine makes by itself and which slots are filled.

    Everything runs on the message thread except patternChanged, which may come from the
    processor's background thread: it only sets atomics and triggers the asynchronous update.

    In the Max for Live edition the slots are offered only when the Max device was ready when
    the control was built; otherwise the control shows a warning instead for its whole life. */
class UIPatternControl : public juce::Component,
                         public PatternSlotServices::Listener,
                         private juce::AsyncUpdater
{
public:
    UIPatternControl (const juce::String& name, Theme& theme, SkinDrawables& skin,
                      VarnixAudioProcessor& processor, MessageBoxContext& messageBoxContext,
                      StatusBarHandler& statusBarHandler);
    /** The same on services other than a processor's own (tests). */
    UIPatternControl (const juce::String& name, Theme& theme, SkinDrawables& skin,
                      PatternSlotServices& services, MessageBoxContext& messageBoxContext,
                      StatusBarHandler& statusBarHandler);
    ~UIPatternControl() override;

    void paint (juce::Graphics&) override;

    /** Any thread: a pattern the engine moved to (shown later, on the message thread), or
        with pattern 0 and force only a change of the filled marks. */
    void patternChanged (int pattern, bool force) override;

    /** The slot shown as selected (the editor reads it when it closes). */
    int getCurrentSlot() const noexcept { return currentSlot.load(); }
    /** Set by the editor's high-contrast handling, which repaints afterwards. */
    void setHighContrast (bool on) noexcept { highContrast = on; }
    bool isHighContrast() const noexcept { return highContrast; }
    bool isDeviceReadyAtStart() const noexcept { return deviceReadyAtStart; }
    /** True while an automatic save or an open "Save Changes?" holds pattern switches. */
    bool isSwitchInProgress() const noexcept { return switchInProgress; }

    UIBorderButton& getStoreButton() noexcept { return *storeButton; }
    UIBorderButton& getDeleteButton() noexcept { return *deleteButton; }
    /** Slot 1..16. */
    UIBorderButton& getSlotButton (int n) noexcept { return *slotButtons[(size_t)(n - 1)]; }
    UIMessageBox* getSaveChangesBox() const noexcept { return saveChangesBox.get(); }
    PopupBox* getCopyPopup() const noexcept { return copyPopup.get(); }
    const PatternCopySelection& getCopySelection() const noexcept { return copySelection; }
    LayoutTable& getLayoutTable() noexcept { return layout; }

    /** Runs a pending engine-side change now (tests; normally the message loop does). */
    void flushPendingChange() { handleUpdateNowIfNeeded(); }

    static constexpr int numSlots = 16;

private:
    UIPatternControl (const juce::String& name, Theme& theme, SkinDrawables& skin,
                      std::unique_ptr<PatternSlotServices> ownedServices, PatternSlotServices* services,
                      MessageBoxContext& messageBoxContext, StatusBarHandler& statusBarHandler);

    void handleAsyncUpdate() override;

    void styleButton (UIBorderButton& button, juce::Rectangle<int> area, const juce::String& caption,
                      const juce::String& onKey, const juce::String& onDisabledKey,
                      const juce::String& alternateOnKey, const juce::String& alternateOnDisabledKey);
    void buildLayoutTable();

    void onStoreClicked();
    void onDeleteClicked();
    void onSlotClicked (int n);
    void onSlotMouseUp (int n, const juce::MouseEvent& e);
    void autoSaveBeforeSlotAction (int old, int n);
    void selectPattern (int n);
    void openSaveChangesQuestion (int old, int n);
    void onSaveChangesAnswer (int result, int old, int n);
    void holdSwitch (bool held);
    void refreshFilledSlots();
    /** A question shown on the window (this control's "Save Changes?" or another) waits
        for its answer: no popup opens meanwhile. */
    bool isQuestionWaiting() const;
    void openCopyPopup (int pattern, UIBorderButton& anchor);
    void applyPatternCopy (int editBlock, int pattern);
    void sendToDevice (int pattern, bool skipStore);

    Theme& theme;
    SkinDrawables& skin;
    std::unique_ptr<PatternSlotServices> ownedServices;
    PatternSlotServices& services;
    MessageBoxContext& messageBoxContext;
    StatusBarHandler& statusBarHandler;

    PatternCopySelection copySelection;
    juce::WeakReference<PopupBox> copyPopup;

    std::unique_ptr<UIBorderButton> storeButton, deleteButton;
    std::array<std::unique_ptr<UIBorderButton>, numSlots> slotButtons;
    LayoutTable layout;
    std::unique_ptr<UIMessageBox> saveChangesBox;

    juce::Colour storeAccent, deleteAccent, captionColour, captionContrastColour, warningBackground;

    /** Read by patternChanged on any thread. */
    std::atomic<int> currentSlot { 0 };
    /** A pattern the engine announced and the control has not shown yet; slot clicks wait. */
    std::atomic<int> pendingPattern { 0 };
    std::atomic<bool> pendingUpdate { false };
    /** Set while the control switches a slot back by code (a cancelled question). */
    bool restoringSlot = false;
    /** The slot whose press just ran a store or delete (0 none); its release opens no popup. */
    int modeActionSlot = 0;
    bool switchInProgress = false;
    bool highContrast = false;
    const bool standalone;
    bool deviceReadyAtStart = true;

    static constexpr int editBlock = 0;
    static constexpr int defaultBlock = 18;

    JUCE_DECLARE_NON_COPYABLE (UIPatternControl)
};
} // namespace varnix
