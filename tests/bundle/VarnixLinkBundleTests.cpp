// Varnix.vst3 as Live's Max device sees it: once the device writes "deviceid",
// the plug-in in the bundle talks OSC to the device's port on 127.0.0.1.
#include "HostRunner.h"

using namespace bundletest;

namespace
{
/** Listens where the Max device of `deviceId` listens. */
struct DevicePort
{
    explicit DevicePort (int deviceId) : port (2 * deviceId + 6000)
    {
        socket.setEnablePortReuse (false);
        bound = socket.bindToPort (port, "127.0.0.1");

        // The plug-in receives on the port above: it must be free too, or the plug-in
        // cannot connect and sends nothing.
        juce::DatagramSocket receiveProbe (false);
        receiveProbe.setEnablePortReuse (false);
        bound = bound && receiveProbe.bindToPort (port + 1, "127.0.0.1");
    }

    /** The next datagram, or nothing after the timeout. */
    juce::MemoryBlock read (int timeoutMs)
    {
        if (socket.waitUntilReady (true, timeoutMs) != 1)
            return {};

        juce::MemoryBlock data (65536);
        const int size = socket.read (data.getData(), (int)data.getSize(), false);
        data.setSize ((size_t)juce::jmax (0, size));
        return data;
    }

    const int port;
    juce::DatagramSocket socket { false };
    bool bound = false;
};

/** An OSC message of string arguments only, as the words it holds (address, type
    tags, arguments), read from its NUL-padded strings. */
juce::StringArray wordsOf (const juce::MemoryBlock& datagram)
{
    juce::StringArray words;
    const auto* bytes = static_cast<const char*> (datagram.getData());
    size_t i = 0;

    while (i < datagram.getSize())
    {
        const auto length = strnlen (bytes + i, datagram.getSize() - i);
        words.add (juce::String::fromUTF8 (bytes + i, (int)length));
        i += (length / 4 + 1) * 4;
    }

    return words;
}
} // namespace

TEST (VarnixLinkBundle, DeviceIdInLiveConnectsToTheDevice)
{
    ScopedDataRoot dataRoot;
    // The child process takes its host kind from this variable: Live.
    setenv ("VARNIX_HOST_EXECUTABLE", "/x/Ableton Live 11 Suite.exe", 1);

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    int deviceId = 100 + (int)((juce::uint32)juce::String (test->name()).hashCode() % 800u);
    std::unique_ptr<DevicePort> device;

    // Test processes run in parallel: take the first id whose port is free.
    for (int attempt = 0; attempt < 50 && (device == nullptr || !device->bound); ++attempt, ++deviceId)
        device = std::make_unique<DevicePort> (deviceId);

    ASSERT_TRUE (device->bound);
    --deviceId;

    auto result = runHost (VARNIX_BUNDLE_VARNIX,
                           { "--param", "deviceid=" + juce::String (deviceId) + "@0", "--samples", "2048" });
    unsetenv ("VARNIX_HOST_EXECUTABLE");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (wordsOf (device->read (5000)),
               juce::StringArray ("/varnix", ",ss", "mapping", "initAutomationMode"));
    EXPECT_EQ (wordsOf (device->read (5000)),
               juce::StringArray ("/varnix", ",ss", "parameter", "loadPresetData"));
}
