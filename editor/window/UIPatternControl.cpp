/*
 * Turns slot clicks into pattern loads, stores and clears, and shows pattern changes that come
 * from the engine. A press goes through onSlotClicked, which acts on the active mode, and
 * selectPattern then loads directly, saves first or asks; after a question the load waits for
 * onSaveChangesAnswer. In the other direction patternChanged leaves the number in atomics and
 * handleAsyncUpdate moves the selection. currentSlot links both paths: a click sets it before
 * loading, so an unforced announcement of the same pattern is dropped. A right-button release
 * opens the copy popup, whose callback runs applyPatternCopy on the pattern blocks.
 */
#include "editor/window/UIPatternControl.h"

#include "editor/window/EditorLayout.h"

#include <utility>

namespace varnix
{
namespace
{
    const juce::String storeStatusText {
        "activates pattern store mode (saving a pattern is done in two steps. first "
        "activate pattern store mode and then select the desired pattern number)."
    };
    const juce::String deleteStatusText {
        "activates pattern delete mode (deleting a pattern is done in two steps. first "
        "activate pattern delete mode and then select the desired pattern number)."
    };

    // Guards getSlotButton, which indexes the array with n - 1 unchecked: pattern 0 (nothing
    // loaded yet) and block numbers above 16 have no button.
    bool isSlot (int n) noexcept
    {
        return n >= 1 && n <= UIPatternControl::numSlots;
    }

    juce::String slotKey (int n)
    {
        return "BOUNDS_PATTERN_NUMBER_" + juce::String (n);
    }
} // namespace

UIPatternControl::UIPatternControl (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                    VarnixAudioProcessor& processor, MessageBoxContext& context,
                                    StatusBarHandler& handler)
    : UIPatternControl (name, themeToUse, skinToUse, PatternSlotServices::forProcessor (processor), nullptr,
                        context, handler)
{
}

UIPatternControl::UIPatternControl (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                    PatternSlotServices& servicesToUse, MessageBoxContext& context,
                                    StatusBarHandler& handler)
    : UIPatternControl (name, themeToUse, skinToUse, nullptr, &servicesToUse, context, handler)
{
}

// Exactly one of owned and external must be non-null. The test reads ownedServices, not owned,
// which has been moved from by then; this relies on ownedServices being declared before services,
// and services before standalone.
UIPatternControl::UIPatternControl (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                    std::unique_ptr<PatternSlotServices> owned, PatternSlotServices* external,
                                    MessageBoxContext& context, StatusBarHandler& handler)
    : juce::Component (name), theme (themeToUse), skin (skinToUse), ownedServices (std::move (owned)),
      services (ownedServices != nullptr ? *ownedServices : *external), messageBoxContext (context),
      statusBarHandler (handler), standalone (services.isStandaloneEdition())
{
    storeAccent = theme.getColour ("THEME_PATTERN_STORE_ACCENTCOLOR_ENABLED");
    deleteAccent = theme.getColour ("THEME_PATTERN_DELETE_ACCENTCOLOR_ENABLED");
    // The stand-alone edition draws its caption in the slot colours.
    captionColour =
        theme.getColour (standalone ? "THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED" : "fontcolor-main-enabled");
    captionContrastColour =
        theme.getColour (standalone ? "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED" : "fontcolor-main-contrast");
    warningBackground = deleteAccent;

    // Without a ready Max device a stored pattern would never reach it: the Max for Live
    // edition offers no slots then. The stand-alone edition has no device.
    deviceReadyAtStart = standalone || services.isDeviceLinkReady();

    // Must run before the styleButton calls below, which read their rectangles from this table.
    buildLayoutTable();

    storeButton =
        std::make_unique<UIBorderButton> ("uiPatternStore", theme, skin, "THEME_FONT_DEFAULT", true);
    styleButton (*storeButton, layout.get ("BOUNDS_PATTERN_STORE"), "store",
                 "THEME_PATTERN_STORE_ACCENTCOLOR_ENABLED", "THEME_PATTERN_STORE_ACCENTCOLOR_DISABLED", {},
                 {});
    storeButton->onClick = [this] { onStoreClicked(); };

    deleteButton =
        std::make_unique<UIBorderButton> ("uiPatternDelete", theme, skin, "THEME_FONT_DEFAULT", true);
    styleButton (*deleteButton, layout.get ("BOUNDS_PATTERN_DELETE"), "del",
                 "THEME_PATTERN_DELETE_ACCENTCOLOR_ENABLED", "THEME_PATTERN_DELETE_ACCENTCOLOR_DISABLED", {},
                 {});
    deleteButton->onClick = [this] { onDeleteClicked(); };

    for (int n = 1; n <= numSlots; ++n)
    {
        auto& slot = slotButtons[(size_t)(n - 1)];
        slot = std::make_unique<UIBorderButton> ("uiPattern_" + juce::String (n), theme, skin,
                                                 "THEME_FONT_DEFAULT", true);
        styleButton (*slot, layout.get (slotKey (n)), juce::String (n),
                     "THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED", "THEME_PATTERN_EMPTY_ACCENTCOLOR_DISABLED",
                     "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED", "THEME_PATTERN_FILLED_ACCENTCOLOR_DISABLED");
        // The group keeps one slot on at a time. The store and delete buttons are not in it, so
        // their click handlers exclude each other by hand.
        slot->setRadioGroupId (1);
        // Any mouse button clicks a slot on the press; the release of the right one then
        // opens the copy popup of the pattern just selected.
        slot->setTriggeredOnMouseDown (true);
        slot->onClick = [this, n] { onSlotClicked (n); };
        slot->onMouseUp = [this, n] (const juce::MouseEvent& e) { onSlotMouseUp (n, e); };
    }

    storeButton->setStatusBarInfo (storeStatusText, &statusBarHandler);
    deleteButton->setStatusBarInfo (deleteStatusText, &statusBarHandler);
    for (int n = 1; n <= numSlots; ++n)
        getSlotButton (n).setStatusBarInfo ("pattern slot " + juce::String (n) + ".", &statusBarHandler);

    refreshFilledSlots();

    // This is 0 before the first load, and then no slot starts selected. The toggle below sends no
    // notification, since showing the current pattern must not count as a click and load it again.
    currentSlot = services.getCurrentPattern();
    if (isSlot (currentSlot))
        getSlotButton (currentSlot).setToggleState (true, juce::dontSendNotification);

    storeButton->setToggleState (false, juce::dontSendNotification);
    deleteButton->setToggleState (false, juce::dontSendNotification);

    // Registered last because patternChanged may arrive on another thread from here on.
    services.addPatternChangedListener (this);
}

UIPatternControl::~UIPatternControl()
{
    // The listener goes first: a patternChanged call after cancelPendingUpdate could trigger a new
    // update on a control that is being destroyed.
    services.removePatternChangedListener (this);
    cancelPendingUpdate();

    if (copyPopup != nullptr)
        copyPopup->dismiss();

    // The hold lives in the services, which may outlast this control. If the editor closes with
    // the question still open, mapped pattern switches would otherwise stay ignored.
    if (switchInProgress)
        holdSwitch (false);

    saveChangesBox.reset();
    for (auto& slot : slotButtons)
        slot.reset();
    deleteButton.reset();
    storeButton.reset();
}

//==============================================================================
// Layout and look

void UIPatternControl::buildLayoutTable()
{
    // All rectangles here are unscaled; styleButton applies the UI scale. Slots are 24 wide with a
    // gap of 3, hence the step of 27. With the store button at x 0, slot 1 starts at 39 and slot 8
    // at 228. The delete button has the same x and width as the store button, so slot 9 lands
    // exactly below slot 1.
    const auto caption = editorCaptionBounds (theme, 9, 3, "Pattern");
    layout.set ("BOUNDS_PATTERN_CAPTION", caption);

    const juce::Rectangle<int> store { caption.getX() - 3, caption.getBottom() + 4, 36, 20 };
    layout.set ("BOUNDS_PATTERN_STORE", store);

    for (int n = 1; n <= 8; ++n)
        layout.set (slotKey (n), store.getRight() + 3 + 27 * (n - 1), store.getY(), 24, 20);

    const juce::Rectangle<int> del { store.getX(), store.getBottom() + 3, 36, 20 };
    layout.set ("BOUNDS_PATTERN_DELETE", del);

    for (int n = 9; n <= 16; ++n)
        layout.set (slotKey (n), del.getRight() + 3 + 27 * (n - 9), del.getY(), 24, 20);
}

void UIPatternControl::styleButton (UIBorderButton& button, juce::Rectangle<int> area,
                                    const juce::String& caption, const juce::String& onKey,
                                    const juce::String& onDisabledKey, const juce::String& alternateOnKey,
                                    const juce::String& alternateOnDisabledKey)
{
    addAndMakeVisible (button);
    button.setDrawableBounds ({ 0, 0, area.getWidth(), area.getHeight() });
    button.setBounds (theme.scaleRectangle (area));

    button.setBackgroundColourKeys ("backcolor-main", "backcolor-main", onKey, onDisabledKey);
    button.setBorderColourKeys (onKey, onDisabledKey, onKey, onDisabledKey);
    button.setTextColourKeys (onKey, onDisabledKey, "fontcolor-main-inverted-enabled",
                              "fontcolor-main-inverted-disabled");

    // The mode buttons pass empty alternate keys and skip this. Slots get a second colour set for
    // the filled state, which refreshFilledSlots selects through the alternate flag.
    if (alternateOnKey.isNotEmpty())
    {
        button.setAlternateBackgroundColourKeys ("backcolor-main", "backcolor-main", alternateOnKey,
                                                 alternateOnDisabledKey);
        button.setAlternateBorderColourKeys (alternateOnKey, alternateOnDisabledKey, alternateOnKey,
                                             alternateOnDisabledKey);
        button.setAlternateTextColourKeys (alternateOnKey, alternateOnDisabledKey,
                                           "fontcolor-main-inverted-enabled",
                                           "fontcolor-main-inverted-disabled");
    }

    button.setBorderWidth (1.0f);
    button.setTexts (caption, {});
    // Undoes addAndMakeVisible when no device was ready, so deviceReadyAtStart must be set before
    // any button is styled.
    button.setVisible (deviceReadyAtStart);
}

void UIPatternControl::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();

    if (deviceReadyAtStart)
    {
        g.setFont (theme.getFont ("THEME_FONT_DEFAULT_CAPTION"));
        g.setColour (highContrast ? captionContrastColour : captionColour);
        g.drawText ("pattern", layout.get ("BOUNDS_PATTERN_CAPTION").toFloat() * s,
                    juce::Justification::topLeft, false);

        // Cut to whole pixels: scale 1.25 gives 2, not 2.5. The frame marks an active store or
        // delete mode, which is why the mode handlers repaint the whole control.
        const auto thickness = (float)(int)(2.0f * s);
        if (storeButton->getToggleState())
        {
            g.setColour (storeAccent);
            g.drawRect (getLocalBounds().toFloat(), thickness);
        }
        else if (deleteButton->getToggleState())
        {
            g.setColour (deleteAccent);
            g.drawRect (getLocalBounds().toFloat(), thickness);
        }
        return;
    }

    // The Max device is too old to keep patterns: say so in place of the slots.
    g.setFont (theme.getFont ("THEME_FONT_DEFAULT_BOLDED"));
    const auto d = (int)(8.0f * s);
    g.setColour (warningBackground);
    g.fillRect (d, d, juce::jmax (0, getWidth() - 2 * d), juce::jmax (0, getHeight() - 2 * d));

    // The two text areas overlap on purpose of layout: with a height of 60, h is 40, so the first
    // line is centred at 20 and the second at 40.
    const auto h = juce::jmin (getHeight(), (int)((float)getHeight() / 1.5f));
    g.setColour (juce::Colours::white);
    g.drawText ("invalid Varnix Max device version!", 0, 0, getWidth(), h, juce::Justification::centred,
                true);
    g.drawText ("update Varnix's Max for Live device.", 0, getHeight() - h, getWidth(), h,
                juce::Justification::centred, true);
}

//==============================================================================
// Mode buttons and slot clicks

void UIPatternControl::onStoreClicked()
{
    // Switching the other button off with a notification runs onDeleteClicked, but that finds its
    // own button off and only repaints, so the two handlers do not call each other endlessly.
    if (storeButton->getToggleState() && deleteButton->getToggleState())
        deleteButton->setToggleState (false, juce::sendNotification);

    repaint();
}

void UIPatternControl::onDeleteClicked()
{
    if (deleteButton->getToggleState() && storeButton->getToggleState())
        storeButton->setToggleState (false, juce::sendNotification);

    repaint();
}

// Keeps the edits of the pattern being left before a store or delete replaces the engine's state.
// It is skipped when old equals n, because that block is about to be overwritten or cleared
// anyway, and when old is 0, because there is no slot to save into.
void UIPatternControl::autoSaveBeforeSlotAction (int old, int n)
{
    if (services.isInstantPatternSaveOn() && isSlot (old) && old != n && services.isPatternModified (old))
        services.storePattern (old, false);
}

void UIPatternControl::onSlotClicked (int n)
{
    // Ignores a slot that is being switched off, a click while an engine change is still waiting
    // to be shown, and the toggle that onSaveChangesAnswer makes to go back after Cancel.
    if (!isSlot (n) || !getSlotButton (n).getToggleState() || pendingPattern.load() != 0 || restoringSlot)
        return;

    const int old = services.getCurrentPattern();
    // Set before any load, so that patternChanged recognises an unforced announcement of n as
    // already shown.
    currentSlot = n;
    modeActionSlot = 0;

    if (storeButton->getToggleState())
    {
        // Remembers that this press ran a mode action; onSlotMouseUp uses it up on release, when
        // the mode itself is already off.
        modeActionSlot = n;
        autoSaveBeforeSlotAction (old, n);
        services.storePattern (n, true);
        refreshFilledSlots();
        // With instant saving off, the old pattern may still differ from the engine, so storing
        // into another slot can still lead to the "Save Changes?" question here.
        selectPattern (n);
        storeButton->setToggleState (false, juce::sendNotification);
        return;
    }

    if (deleteButton->getToggleState())
    {
        modeActionSlot = n;
        autoSaveBeforeSlotAction (old, n);
        services.clearPattern (n);
        // Brings the engine to the emptied block directly, without a question. Any automatic save
        // therefore has to come before this line.
        services.loadPattern (n, false);
        services.countFilledPatterns();
        if (!standalone)
        {
            services.deletePatternInDevice (n);
            services.sendPatternControl();
        }
        refreshFilledSlots();
        selectPattern (n);
        deleteButton->setToggleState (false, juce::sendNotification);
        return;
    }

    // Clicking the slot of the current pattern does nothing, so unsaved edits are not lost to a
    // reload.
    if (n != old)
        selectPattern (n);
}

// Loads n by one of three ways: at once if nothing would be lost, after an automatic save, or
// after the user's answer. In the last case it returns before anything is loaded.
void UIPatternControl::selectPattern (int n)
{
    const int old = services.getCurrentPattern();

    // n equals old only after a store or delete, since a plain click on the current slot never
    // gets here.
    if (n == old || !services.isPatternModified (old))
    {
        services.loadPattern (n, false);
        return;
    }

    if (services.isInstantPatternSaveOn())
    {
        // Before the first load there is no pattern to save the edits into: the clicked
        // slot is shown as selected, so its pattern is what the user gets.
        if (!isSlot (old))
        {
            services.loadPattern (n, false);
            return;
        }

        // The hold covers the save and the load together, so that no mapped MIDI or host switch
        // changes the pattern between them.
        holdSwitch (true);
        services.loadPattern (n, true);
        holdSwitch (false);
        return;
    }

    openSaveChangesQuestion (old, n);
}

void UIPatternControl::openSaveChangesQuestion (int old, int n)
{
    // Stays on after this method returns; onSaveChangesAnswer releases it, or the destructor if no
    // answer comes.
    holdSwitch (true);

    saveChangesBox.reset();
    saveChangesBox = std::make_unique<UIMessageBox> (
        messageBoxContext.parent, *messageBoxContext.theme, *messageBoxContext.skin,
        "The current pattern has changed.\n\nDo you want to save it?", "Save Changes?", 4, 3, 300);
    // old and n are captured as they were at the click, so the answer applies to the patterns the
    // question was about. The box is owned by this control, so the captured pointer stays valid
    // for as long as the box exists.
    saveChangesBox->onResult = [this, old, n] (int result) { onSaveChangesAnswer (result, old, n); };
    saveChangesBox->show();
}

void UIPatternControl::onSaveChangesAnswer (int result, int old, int n)
{
    if (result == UIMessageBox::resultYes)
    {
        services.storePattern (old, true);
        // The old slot may have been empty until this store, so the filled marks are read again.
        refreshFilledSlots();
        services.loadPattern (n, true);
    }
    else if (result == UIMessageBox::resultNo)
    {
        services.loadPattern (n, false);
    }
    else if (result == UIMessageBox::resultCancel)
    {
        // Nothing is loaded: the old pattern stays, and so must its slot.
        restoringSlot = true;
        // The click had already moved the selection to n. The notification reaches onSlotClicked,
        // which restoringSlot makes return at once, so going back loads nothing.
        if (!storeButton->getToggleState() && !deleteButton->getToggleState() && isSlot (old))
            getSlotButton (old).setToggleState (true, juce::sendNotification);
        restoringSlot = false;
        // If old was 0 there is no slot to return to, and currentSlot keeps the clicked number.
        currentSlot = isSlot (old) ? old : currentSlot.load();
    }

    // Reached for every result, so no answer can leave pattern switches blocked.
    holdSwitch (false);
    // The box is deleted from inside its own callback, which it allows; nothing of it is
    // touched afterwards.
    saveChangesBox.reset();
}

// The local flag lets the destructor know that a release is due; the services' flag is the one
// patternChanged checks. Holds are not counted: the first release ends them all.
void UIPatternControl::holdSwitch (bool held)
{
    switchInProgress = held;
    services.setPatternSwitchHeld (held);
}

//==============================================================================
// Engine-side changes

void UIPatternControl::patternChanged (int pattern, bool force)
{
    // Any thread: atomics and the asynchronous update only.
    if (!force && (pattern < 1 || pattern == currentSlot.load() || services.isPatternSwitchHeld()))
        return;

    // Pattern 0 only recolours the slots; it never cancels a pattern still to be shown.
    if (pattern > 0)
        pendingPattern.store (pattern);

    // Raised after the pattern is stored, so an update that sees the flag also finds the number.
    // Announcements that come before the update runs merge: 3 and then 7 shows 7.
    pendingUpdate.store (true);
    triggerAsyncUpdate();
}

void UIPatternControl::handleAsyncUpdate()
{
    // The flag is cleared before the pattern is read, so an announcement arriving during this run
    // raises it again and gets its own update.
    if (!pendingUpdate.exchange (false))
        return;

    refreshFilledSlots();

    // This value is both shown and compared at the end: if 9 arrives while 5 is being shown, the
    // exchange fails and 9 stays. Slot clicks are refused until the pending number is back to 0.
    int pattern = pendingPattern.load();
    if (pattern <= 0)
        return;

    // An engine-side switch ends an active mode; the notification runs the button's handler, which
    // repaints the frame away.
    if (storeButton->getToggleState())
        storeButton->setToggleState (false, juce::sendNotification);
    if (deleteButton->getToggleState())
        deleteButton->setToggleState (false, juce::sendNotification);

    currentSlot = pattern;
    // No notification, because the engine has already made this switch. A number above 16 is kept
    // in currentSlot but moves no button.
    if (isSlot (pattern))
        getSlotButton (pattern).setToggleState (true, juce::dontSendNotification);

    // A newer announcement that arrived meanwhile stays pending for its own update.
    pendingPattern.compare_exchange_strong (pattern, 0);
}

void UIPatternControl::refreshFilledSlots()
{
    for (int n = 1; n <= numSlots; ++n)
    {
        auto& slot = getSlotButton (n);
        slot.alternate = services.isBlockFilled (n);
        slot.repaint();
    }
}

//==============================================================================
// Copy popup

void UIPatternControl::onSlotMouseUp (int n, const juce::MouseEvent& e)
{
    // The press has already run a store or delete and ended its mode: the release that
    // follows belongs to that action and opens nothing.
    const bool pressRanModeAction = std::exchange (modeActionSlot, 0) == n;

    if (!isSlot (n) || !e.mods.isRightButtonDown() || storeButton->getToggleState() ||
        deleteButton->getToggleState() || pressRanModeAction)
        return;

    // The popup belongs to currentSlot, which differs from n if onSlotClicked refused the press,
    // for example during a pending engine change. n then gives only the position.
    openCopyPopup (currentSlot.load(), getSlotButton (n));
}

bool UIPatternControl::isQuestionWaiting() const
{
    // The second test finds a message box that another part of the window opened on the same
    // parent.
    return saveChangesBox != nullptr || (messageBoxContext.parent != nullptr &&
                                         UIMessageBox::findOpenOn (*messageBoxContext.parent) != nullptr);
}

void UIPatternControl::openCopyPopup (int pattern, UIBorderButton& anchor)
{
    // The press may have asked "Save Changes?": its answer decides which pattern the slot
    // gets, so no popup offers a copy of it before, nor covers the question.
    auto* holder = findDialogHolder (this);
    if (holder == nullptr || !isSlot (pattern) || isQuestionWaiting())
        return;

    services.storePattern (editBlock, false);

    // Mode 1 copies this pattern to the listed numbers, mode 2 copies the listed numbers into it.
    // The list starts with the other filled slots: for pattern 3 with 1, 3 and 5 filled it holds 1
    // and 5. The popup gets a pointer to this member, and applyPatternCopy reads the result from
    // it.
    copySelection.mode = 1;
    copySelection.numbers.clearQuick();
    for (int k = 1; k <= numSlots; ++k)
        if (k != pattern && services.isBlockFilled (k))
            copySelection.numbers.add (k);

    auto* content = new PopupContentCopyPattern (theme, skin, "pattern " + juce::String (pattern), pattern,
                                                 &copySelection, "pattern", false);
    const auto area = getBoundsInAncestor (anchor, holder);
    const auto s = theme.getScale();

    if (copyPopup != nullptr)
        copyPopup->dismiss();

    // The popup is not owned here and its callback may run after the control is gone; the safe
    // pointer is then null and nothing is copied.
    juce::Component::SafePointer<UIPatternControl> self (this);
    auto& box = PopupBox::show (content, area, holder, juce::Colours::transparentBlack,
                                theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                [self, pattern]
                                {
                                    if (self != nullptr)
                                        self->applyPatternCopy (editBlock, pattern);
                                });
    copyPopup = &box;
}

void UIPatternControl::sendToDevice (int pattern, bool skipStore)
{
    if (standalone)
        return;

    services.storePatternInDevice (pattern, skipStore, 0);
    services.sendPatternControl();
}

// Carries out the popup's selection on the stored blocks. A mode other than 1 or 2 does no more
// than refresh the edit block.
void UIPatternControl::applyPatternCopy (int edit, int pattern)
{
    if (!isSlot (pattern))
        return;

    // The edit block holds the state of this moment, edits made while the popup was open
    // included.
    services.storePattern (edit, false);

    if (copySelection.mode == 1)
    {
        // A copy of the default pattern leaves its targets empty.
        const bool isDefault = services.isPatternEqual (edit, defaultBlock);

        for (const auto target : copySelection.numbers)
        {
            if (!isSlot (target) || target == pattern)
                continue;

            // Must be read before the number is written below, since that cell is what
            // isBlockFilled looks at.
            const bool wasFilled = services.isBlockFilled (target);
            services.copyBlockContent (edit, target);
            // The content copy leaves the header alone, so the number is set separately. Copying
            // to slot 5 writes 5 and marks it filled; a default pattern writes 0 and leaves it
            // unmarked.
            services.setBlockPatternNumber (target, isDefault ? 0 : target);
            services.countFilledPatterns();
            sendToDevice (target, wasFilled);
        }

        services.countFilledPatterns();
        // Pattern 0 passes the filter in patternChanged only because of force; it recolours the
        // slots and leaves the selection as it is.
        services.callPatternChangedListeners (0, true);
        return;
    }

    if (copySelection.mode == 2)
    {
        // Each source replaces the whole content, so the last one wins: with 2 and 6 copied into
        // 4, pattern 4 ends up as 6.
        for (const auto source : copySelection.numbers)
        {
            if (!isSlot (source) || source == pattern)
                continue;

            const bool wasFilled = services.isBlockFilled (pattern);
            services.copyBlockContent (source, pattern);
            services.setBlockPatternNumber (pattern, pattern);
            services.countFilledPatterns();
            sendToDevice (pattern, wasFilled);
        }

        // The engine still holds the content from before the copy. Loading with true could store
        // that over the block just written.
        services.loadPattern (pattern, false);
        services.countFilledPatterns();
        services.callPatternChangedListeners (0, true);
        services.requestStateReload();
    }
}
} // namespace varnix
