// The MIDI settings that belong to the Live set rather than to a pattern: the
// mapping table, the MIDI thru kinds and the MIDI play values, stored in the Max
// device. Each set is read from the state tree (or the mapping table) on the
// message thread at the moment it is sent, so the device always receives one
// consistent set.

#include "processor/VarnixAudioProcessor.h"

using namespace varnix;

std::array<int, 7> VarnixAudioProcessor::getMidiThruValues() const
{
    return state.getMidiThruValues();
}

std::array<int, 13> VarnixAudioProcessor::getMidiModeValues() const
{
    return state.getMidiModeValues();
}

juce::StringArray VarnixAudioProcessor::getMappingRecords()
{
    juce::StringArray records;

    for (auto function = MappingFunction::first; function <= MappingFunction::last; ++function)
    {
        auto record = midiMapping.getFunctionRecord (function);

        if (record.note >= 0 || record.controller >= 0)
        {
            record.functionId = function;
            records.add (formatMappingRecord (record));
        }
    }

    return records;
}

void VarnixAudioProcessor::storeMidiMapping()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiMapping (midiMapping.countMappedFunctions(), getMappingRecords());
}

void VarnixAudioProcessor::storeMidiThru()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiThru (getMidiThruValues());
}

void VarnixAudioProcessor::storeMidiMode()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiMode (getMidiModeValues());
}

void VarnixAudioProcessor::sendMidiThruParameter (bool force)
{
    if (!force && !isDeviceLinkReady())
        return;

    if (isLinkConnected())
        deviceLink->sendMidiThruParameter (getMidiThruValues());
}
