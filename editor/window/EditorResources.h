#pragma once

#include "processor/UserInterfaceResources.h"

class VarnixAudioProcessor;

namespace varnix
{
/** The user-interface library's resources of an instance: the "Default" theme, its skin
    images for the main display found when they are made, and the look-and-feel objects
    drawn from both. The processor makes them through makeEditorResources when its first
    editor opens. Message thread only. */
class EditorResources final : public UserInterfaceResources
{
public:
    EditorResources();
    ~EditorResources() override;

    Theme& getTheme() noexcept override { return *theme; }
    SkinDrawables& getSkinDrawables() noexcept override { return *skinDrawables; }
    LookAndFeelBase& getLookAndFeelBase() noexcept override { return *lookAndFeelBase; }
    LookAndFeelUIFader& getLookAndFeelFader() noexcept override { return *lookAndFeelFader; }
    LookAndFeelUIPoti& getLookAndFeelPoti() noexcept override { return *lookAndFeelPoti; }
    LookAndFeelUIPotiPure& getLookAndFeelPotiPure() noexcept override { return *lookAndFeelPotiPure; }
    LookAndFeelUIEditLabel& getLookAndFeelEditLabel() noexcept override { return *lookAndFeelEditLabel; }
    LookAndFeelUIChordButton& getLookAndFeelChordButton() noexcept override { return *lookAndFeelChordButton; }

private:
    // The skin images go before the theme they were drawn from.
    std::unique_ptr<Theme> theme;
    std::unique_ptr<SkinDrawables> skinDrawables;
    // Drawn from the two above, so declared after them: they go first.
    std::unique_ptr<LookAndFeelBase> lookAndFeelBase;
    std::unique_ptr<LookAndFeelUIFader> lookAndFeelFader;
    std::unique_ptr<LookAndFeelUIPoti> lookAndFeelPoti;
    std::unique_ptr<LookAndFeelUIPotiPure> lookAndFeelPotiPure;
    std::unique_ptr<LookAndFeelUIEditLabel> lookAndFeelEditLabel;
    std::unique_ptr<LookAndFeelUIChordButton> lookAndFeelChordButton;

    EditorResources (const EditorResources&) = delete;
    EditorResources& operator= (const EditorResources&) = delete;
};

/** The processor's UserInterfaceFactory: a new EditorResources. */
std::unique_ptr<UserInterfaceResources> makeEditorResources();

/** Hands the processor the editor window's factory and the resources' factory: what a
    plug-in's entry point (and a test that opens editors) does with a new instance. */
void attachUserInterface (VarnixAudioProcessor& processor);
} // namespace varnix
