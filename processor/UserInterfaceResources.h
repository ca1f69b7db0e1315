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
    from it and the look-and-feel objects drawn from both. The processor owns one per
    instance, made by the user-interface library's factory when the first editor opens
    (on the message thread) and shared by the editors the host opens one after another;
    an instance whose editor never opens has none.

    Only an interface here, so that the processor neither compiles nor links the theme
    and the widget kit: the user-interface library implements it (EditorResources).
    Message thread only. */
class UserInterfaceResources
{
public:
    virtual ~UserInterfaceResources() = default;

    virtual Theme& getTheme() noexcept = 0;
    virtual SkinDrawables& getSkinDrawables() noexcept = 0;
    virtual LookAndFeelBase& getLookAndFeelBase() noexcept = 0;
    virtual LookAndFeelUIFader& getLookAndFeelFader() noexcept = 0;
    virtual LookAndFeelUIPoti& getLookAndFeelPoti() noexcept = 0;
    virtual LookAndFeelUIPotiPure& getLookAndFeelPotiPure() noexcept = 0;
    virtual LookAndFeelUIEditLabel& getLookAndFeelEditLabel() noexcept = 0;
    virtual LookAndFeelUIChordButton& getLookAndFeelChordButton() noexcept = 0;
};

/** Makes an instance's resources; handed to the processor by the plug-in's entry point. */
using UserInterfaceFactory = std::unique_ptr<UserInterfaceResources> (*)();
} // namespace varnix
