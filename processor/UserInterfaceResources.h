#pragma once

#include <memory>

namespace varnix
{
class Theme;
class SkinDrawables;
class LookAndFeelBase;
class LookAndFeelUIFader;
class LookAndFeelUIPoti;
class LookAndFeelUIPotiPure;
class LookAndFeelUIEditLabel;
class LookAndFeelUIChordButton;

/** What every editor of an instance draws with: the theme, the skin images rendered
    from it and the look-and-feel objects drawn from both. Built once at start-up and
    shared by the editors the host opens one after another.

    Only declared here, so that the processor's header (and every translation unit that
    does not draw) stays clear of the user-interface headers. Message thread only. */
class UserInterfaceResources
{
public:
    /** Builds the "Default" theme, its skin images and the look-and-feel objects. */
    UserInterfaceResources();
    ~UserInterfaceResources();

    Theme& getTheme() noexcept { return *theme; }
    SkinDrawables& getSkinDrawables() noexcept { return *skinDrawables; }
    LookAndFeelBase& getLookAndFeelBase() noexcept { return *lookAndFeelBase; }
    LookAndFeelUIFader& getLookAndFeelFader() noexcept { return *lookAndFeelFader; }
    LookAndFeelUIPoti& getLookAndFeelPoti() noexcept { return *lookAndFeelPoti; }
    LookAndFeelUIPotiPure& getLookAndFeelPotiPure() noexcept { return *lookAndFeelPotiPure; }
    LookAndFeelUIEditLabel& getLookAndFeelEditLabel() noexcept { return *lookAndFeelEditLabel; }
    LookAndFeelUIChordButton& getLookAndFeelChordButton() noexcept { return *lookAndFeelChordButton; }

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

    UserInterfaceResources (const UserInterfaceResources&) = delete;
    UserInterfaceResources& operator= (const UserInterfaceResources&) = delete;
};
} // namespace varnix
