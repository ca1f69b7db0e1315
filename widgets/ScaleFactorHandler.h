#pragma once

namespace varnix
{
/** Whoever can change the whole window's UI scale (the editor). Dialogs get a pointer
    to it; the settings dialog's window-size buttons call it. Never deleted through
    this interface, hence no virtual destructor. */
class ScaleFactorHandler
{
public:
    virtual void scaleFactorChanged (float factor) = 0;

protected:
    ~ScaleFactorHandler() = default;
};
} // namespace varnix
