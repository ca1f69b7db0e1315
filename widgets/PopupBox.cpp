/*
 * Shows a content component in a modal box, places it near a target control and takes it down
 * again. PopupBox::show creates a PopupBoxCallback, which holds the content and the box and hands
 * itself to the modal component manager. The closing paths lead to closeNow, either directly or
 * through the message that dismiss posts; ending the modal state makes the manager delete the
 * callback, and box and content with it. The target and available areas are stored, so the box can
 * be placed again when its content changes size.
 */
#include "widgets/PopupBox.h"

#include "platform/Clock.h"
#include "platform/ForegroundWindow.h"
#include "widgets/FocusRelease.h"

namespace varnix
{
juce::Component* findDialogHolder (juce::Component* component)
{
    // A null component starts the loop with null, so the result is null as well.
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (dynamic_cast<DialogHolder*> (c) != nullptr)
            return c;
    return nullptr;
}

//==============================================================================
PopupBox& PopupBox::show (juce::Component* content, juce::Rectangle<int> targetArea, juce::Component* parent,
                          juce::Colour backgroundColour, juce::Colour borderColour, float shadowSize, float arrowSize,
                          float outlineGap, std::function<void()> onClose)
{
    // The modal component manager owns the callback (and through it box and content) from
    // the moment the box enters its modal state.
    auto* callback = new PopupBoxCallback (content, targetArea, parent, backgroundColour, borderColour, shadowSize,
                                           arrowSize, outlineGap, std::move (onClose));
    // The reference is good until the modal state has ended and the manager has deleted the
    // callback.
    return callback->getBox();
}

// borderSpace is the margin for the shadow on each side: blur radius plus downward offset. A
// shadow size of 1 gives 8 + 2 = 10 pixels, so the box is 20 pixels wider and higher than its
// content.
PopupBox::PopupBox (juce::Component& contentToShow, juce::Rectangle<int> target, juce::Component* parentToUse,
                    juce::Colour background, juce::Colour border, float shadow, float arrow, float gap)
    : content (contentToShow),
      parent (parentToUse),
      targetArea (target),
      arrowSize (arrow),
      outlineGap (gap),
      shadowSize (shadow),
      shadowRadius (8.0f * shadow),
      shadowOffsetX (0.0f),
      shadowOffsetY (2.0f * shadow),
      borderSpace (juce::jmax (2.0f * shadow, 0.0f) + 8.0f * shadow),
      backgroundColour (background),
      borderColour (border)
{
    content.setVisible (true);
    addAndMakeVisible (content);

    if (parent != nullptr)
    {
        // availableArea has to be set before the placement, and childBoundsChanged uses it again
        // later. The box stays hidden until it has its position, so it does not flash up
        // elsewhere.
        availableArea = parent->getLocalBounds();
        setVisible (false);
        parent->addChildComponent (this);
        placeInParent (targetArea.getPosition() + juce::Point<int> (targetArea.getWidth() / 2, targetArea.getHeight() / 2),
                       availableArea);
        setAlwaysOnTop (true);
        setVisible (true);
    }
    else
    {
        setAlwaysOnTop (true);
        const auto& display = *juce::Desktop::getInstance().getDisplays().getDisplayForRect (targetArea);
        placeOnDesktop (targetArea, display.userArea);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    // Runs once: the callback brings the box to the front with keyboard focus and stops the timer.
    startTimer (100);
    creationTime = platform::currentTimeMillis();
}

PopupBox::~PopupBox()
{
    stopTimer();
    // A list in the content may have the focus: it goes before the content is taken out.
    releaseFocusWithin (*this);
    // The box does not own the content; it lets go of it here, before PopupBoxCallback deletes it.
    removeChildComponent (&content);
    if (isOnDesktop())
        removeFromDesktop();
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
}

void PopupBox::dismiss()
{
    // Set at once, not in the posted call, so that a closeBox arriving in between already sees the
    // box as dismissed.
    dismissed = true;
    // The box may be deleted before the message arrives; the weak reference is then null and the
    // message does nothing.
    juce::WeakReference<PopupBox> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* box = self.get())
                box->handleCommandMessage (dismissCommand);
        });
}

void PopupBox::closeNow()
{
    dismissed = true;
    // The manager deletes the callback, and this box with it, from a later message, so the box
    // still exists for the next line.
    exitModalState (0);
    setVisible (false);
}

//==============================================================================
void PopupBox::placeInParent (juce::Point<int> anchor, juce::Rectangle<int> area)
{
    // The anchor becomes the top left corner, shadow margin included, and is then pushed back
    // inside the area. With an area 800 wide from 0 and a box 220 wide, an anchor at 700 moves to
    // 580. A box larger than the area starts at the area's edge and is cut to its size.
    const int b = (int)borderSpace;
    const int boxWidth = content.getWidth() + 2 * b;
    const int boxHeight = content.getHeight() + 2 * b;

    int x = anchor.x >= area.getX() ? anchor.x : area.getX();
    x = juce::jmin (x, area.getX() + juce::jmax (area.getWidth() - boxWidth, 0));
    int y = anchor.y >= area.getY() ? anchor.y : area.getY();
    y = juce::jmin (y, area.getY() + juce::jmax (area.getHeight() - boxHeight, 0));

    setBounds (x, y, juce::jmin (boxWidth, area.getWidth()), juce::jmin (boxHeight, area.getHeight()));
}

// Tries the four sides of the target in the order below, right, left, above. Each candidate has an
// anchor on the target's edge and a line along which the box's centre may slide; the side whose
// reachable centre lies nearest to its anchor wins, and a tie keeps the earlier one.
void PopupBox::placeOnDesktop (juce::Rectangle<int> target, juce::Rectangle<int> area)
{
    targetArea = target;
    availableArea = area;

    const int b = (int)borderSpace;
    const juce::Rectangle<int> newBounds (0, 0, content.getWidth() + 2 * b, content.getHeight() + 2 * b);
    const float hw = (float)(newBounds.getWidth() / 2);
    const float hh = (float)(newBounds.getHeight() / 2);
    // Limits the sliding so that the target's centre stays at least b inside the content's edge,
    // given a content at least 2 * b wide.
    const float hwReduced = hw - 2.0f * (float)b;
    const float hhReduced = hh - 2.0f * (float)b;
    // Moves the box towards the target so that the content, not the shadow margin, ends up
    // arrowSize away. With b = 10 and arrowSize = 4 the box starts 6 pixels above the target's
    // bottom edge and the content 4 pixels below it.
    const float arrowIndent = (float)b - arrowSize;

    const auto t = target.toFloat();
    const float cx = t.getCentreX(), cy = t.getCentreY();

    struct Candidate
    {
        juce::Point<float> anchor;
        juce::Line<float> line;
    };
    const Candidate candidates[] = {
        { { cx, t.getBottom() },
          { cx - hwReduced, t.getBottom() + hh - arrowIndent, cx + hwReduced, t.getBottom() + hh - arrowIndent } },
        { { t.getRight(), cy },
          { t.getRight() + hw - arrowIndent, cy - hhReduced, t.getRight() + hw - arrowIndent, cy + hhReduced } },
        { { t.getX(), cy }, { t.getX() - (hw - arrowIndent), cy - hhReduced, t.getX() - (hw - arrowIndent), cy + hhReduced } },
        { { cx, t.getY() }, { cx - hwReduced, t.getY() - (hh - arrowIndent), cx + hwReduced, t.getY() - (hh - arrowIndent) } },
    };

    // The centres for which the whole box fits into the area.
    const auto centreArea = area.toFloat().reduced (hw, hh);
    float best = 1.0e9f;
    juce::Point<float> bestCentre = newBounds.getCentre().toFloat();

    for (const auto& candidate : candidates)
    {
        const juce::Line<float> clamped (centreArea.getConstrainedPoint (candidate.line.getStart()),
                                         centreArea.getConstrainedPoint (candidate.line.getEnd()));
        const auto point = clamped.findNearestPointTo (t.getCentre());
        float distance = point.getDistanceFrom (candidate.anchor);
        // A line that misses this area was clamped into it and may put the box over the target;
        // the penalty ranks it far behind a side that fits.
        if (! centreArea.intersects (candidate.line))
            distance += 1000.0f;

        if (distance < best)
        {
            best = distance;
            bestCentre = point;
        }
    }

    setBounds (newBounds.withPosition ((int)(bestCentre.x - hw), (int)(bestCentre.y - hh)));
}

// The outline is the content's bounds widened by outlineGap, in the box's own coordinates.
// hitTest, the shadow and the border use this one path; the cached shadow is dropped here because
// it was drawn from the old one.
void PopupBox::refreshOutline()
{
    repaint();
    shadowImage = {};
    const auto area = content.getBounds().toFloat().expanded (outlineGap);
    outline.clear();
    outline.addRectangle (area.getX(), area.getY(), juce::jmax (area.getWidth(), 0.0f), juce::jmax (area.getHeight(), 0.0f));
}

//==============================================================================
bool PopupBox::hitTest (int x, int y)
{
    // The shadow margin is not part of the box: a click there counts as outside.
    return outline.contains ((float)x, (float)y);
}

void PopupBox::paint (juce::Graphics& g)
{
    // Blurring is costly, so the shadow is drawn once and kept until refreshOutline clears it.
    if (! shadowImage.isValid())
    {
        shadowImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        juce::Graphics shadowGraphics (shadowImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)178), (int)shadowRadius,
                          { (int)shadowOffsetX, (int)shadowOffsetY })
            .drawForPath (shadowGraphics, outline);
    }

    g.setColour (juce::Colours::black);
    g.drawImageAt (shadowImage, 0, 0);
    g.setColour (borderColour);
    // Fills the whole outline; the content is painted over it as a child, which leaves the
    // outlineGap rim as the border.
    g.fillPath (outline);
}

bool PopupBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Takes the same path as a click at the mouse position. The key counts as used even when
        // that path leaves the box open.
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void PopupBox::resized()
{
    const int b = (int)borderSpace;
    content.setTopLeftPosition (b, b);
    refreshOutline();
}

void PopupBox::moved()
{
    refreshOutline();
}

// Fits the box around a content that has changed size. resized moves the content and so leads back
// here, but the second pass computes the same bounds, setBounds then changes nothing, and the
// recursion ends.
void PopupBox::childBoundsChanged (juce::Component*)
{
    if (parent != nullptr)
        placeInParent (targetArea.getPosition() + juce::Point<int> (targetArea.getWidth() / 2, targetArea.getHeight() / 2),
                       availableArea);
    else
        placeOnDesktop (targetArea, availableArea);
}

void PopupBox::handleCommandMessage (int commandId)
{
    if (commandId == dismissCommand)
        closeNow();
}

void PopupBox::inputAttemptWhenModal()
{
    // Adding the box's position turns the mouse position into the parent's coordinates, or screen
    // coordinates without a parent, which is the space targetArea is in.
    const auto position = getMouseXYRelative() + getPosition();

    if (! targetArea.contains (position))
    {
        closeNow();
        return;
    }

    // The launcher was clicked again: the same click would open the box anew, so a click
    // right after opening (the one that opened it, delivered late) is ignored.
    if (platform::currentTimeMillis() - creationTime > launcherClickGuardMs)
        dismiss();
}

void PopupBox::timerCallback()
{
    toFront (true);
    stopTimer();
}

//==============================================================================
PopupBoxCallback::PopupBoxCallback (juce::Component* contentToShow, juce::Rectangle<int> targetArea,
                                    juce::Component* parent, juce::Colour backgroundColour, juce::Colour borderColour,
                                    float shadowSize, float arrowSize, float outlineGap, std::function<void()> close)
    : content (contentToShow),
      box (*contentToShow, targetArea, parent, backgroundColour, borderColour, shadowSize, arrowSize, outlineGap),
      onClose (std::move (close))
{
    box.setVisible (true);
    // Gives this object to the modal manager, so it must be heap-allocated. The last argument is
    // false because the box is a member here and must not be deleted by itself.
    box.enterModalState (true, this, false);

    if (auto* handler = dynamic_cast<PopupBoxHandler*> (content.get()))
    {
        handler->closeBox = [this]
        {
            // A box already on its way out (dismissed by its launcher's destructor, say)
            // calls nobody back: the launcher may be gone.
            if (box.isDismissed())
                return;
            stopTimer();
            // Dismissing comes before onClose: a second closeBox call, even from within onClose,
            // then returns at the check above. The closing itself is posted, so box and callback
            // still exist while onClose runs.
            box.dismiss();
            if (onClose)
                onClose();
        };
    }

    startTimer (foregroundCheckMs);
}

// Takes back the lambda, which holds a plain this pointer. The members then go in reverse order,
// the box before the content it refers to.
PopupBoxCallback::~PopupBoxCallback()
{
    stopTimer();
    if (auto* handler = dynamic_cast<PopupBoxHandler*> (content.get()))
        handler->closeBox = nullptr;
}

void PopupBoxCallback::timerCallback()
{
    std::vector<std::uintptr_t> ourWindows;
    if (auto* peer = box.getPeer())
        ourWindows.push_back ((std::uintptr_t)peer->getNativeHandle());

    // Any other answer leaves the box open and the timer running for the next check.
    if (platform::getForegroundWindowOwner (ourWindows) == platform::ForegroundOwner::otherProcess)
    {
        stopTimer();
        box.dismiss();
    }
}
} // namespace varnix
