/*
 * Builds what the editors draw with, in order of dependency: the theme, the skin images made from
 * it, then the look-and-feels that receive pointers to both. It also registers the factories
 * through which the processor obtains the window and these resources.
 */
#include "editor/window/EditorResources.h"

#include "editor/window/VarnixAudioProcessorEditor.h"
#include "processor/VarnixAudioProcessor.h"
#include "theme/SkinDrawables.h"
#include "theme/SkinImageBuilder.h"
#include "theme/Theme.h"
#include "widgets/LookAndFeelUIChordButton.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"

namespace varnix
{
EditorResources::EditorResources()
{
    theme = std::make_unique<Theme>();
    theme->loadDefaultTheme();
    // Needs the loaded theme, and must fill skinDrawables before the lines below take its raw
    // pointer.
    buildSkinImages (skinDrawables, *theme);
    lookAndFeelBase = std::make_unique<LookAndFeelBase> (skinDrawables.get(), theme.get());
    lookAndFeelFader = std::make_unique<LookAndFeelUIFader> (skinDrawables.get(), theme.get());
    lookAndFeelPoti = std::make_unique<LookAndFeelUIPoti> (skinDrawables.get(), theme.get());
    lookAndFeelPotiPure = std::make_unique<LookAndFeelUIPotiPure> (skinDrawables.get(), theme.get());
    lookAndFeelEditLabel = std::make_unique<LookAndFeelUIEditLabel> (skinDrawables.get(), theme.get());
    lookAndFeelChordButton = std::make_unique<LookAndFeelUIChordButton> (skinDrawables.get(), theme.get());
}

// The members go in reverse order: the look-and-feels first, then the skin images, then the
// theme they were drawn from.
EditorResources::~EditorResources() = default;

std::unique_ptr<UserInterfaceResources> makeEditorResources()
{
    return std::make_unique<EditorResources>();
}

void attachUserInterface (VarnixAudioProcessor& processor)
{
    // Only function addresses are handed over, so no theme or image is built at this point.
    processor.setEditorFactory (&createVarnixEditor);
    processor.setUserInterfaceFactory (&makeEditorResources);
}
} // namespace varnix
