#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace varnix
{
/** Named rectangles of a component's layout in unscaled pixels of the design size
    1092 x 800. A component fills its table once and places its children from it at
    every UI scale. Reading a name that is not in the table adds it as an empty
    rectangle, so a misspelt name shows up as a child at (0, 0, 0, 0) instead of a
    crash. Message thread only. */
class LayoutTable
{
public:
    void set (const juce::String& name, juce::Rectangle<int> area) { entries[name] = area; }
    void set (const juce::String& name, int x, int y, int width, int height)
    {
        entries[name] = { x, y, width, height };
    }

    juce::Rectangle<int>& operator[] (const juce::String& name) { return entries[name]; }
    juce::Rectangle<int> get (const juce::String& name) { return entries[name]; }

    bool contains (const juce::String& name) const { return entries.find (name) != entries.end(); }
    int size() const noexcept { return (int)entries.size(); }
    const std::map<juce::String, juce::Rectangle<int>>& getEntries() const noexcept { return entries; }

private:
    std::map<juce::String, juce::Rectangle<int>> entries;
};
} // namespace varnix
