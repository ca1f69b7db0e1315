/*
 * Talks to a VST3 module's factory directly, without JUCE's plug-in classes in between. One path
 * opens the module, enters it, prints the factory, its classes and the event buses of its audio
 * classes, and leaves it again. The other joins a module that the host has already loaded and
 * times the building of a second instance on a worker thread while the caller blocks. Both depend
 * on the order of the VST3 contract: initialize before use, terminate before release, and the
 * factory released once nothing needs it.
 */
#include "tools/host/FactoryDump.h"
#include "tools/host/HostSystem.h"
#include "tools/host/Output.h"
#include "tools/host/Vst3Interfaces.h"

#include <chrono>
#include <future>
#include <optional>
#include <memory>
#include <thread>

namespace host
{
namespace
{
    using namespace Steinberg;

    // Prints the id as four 32-bit words in eight upper-case digits each. The padding keeps
    // leading zeros: a word of 0x1A becomes 0000001A, so the text has a fixed width.
    juce::String cidText (const TUID cid)
    {
        auto fuid = FUID::fromTUID (cid);
        return juce::String::toHexString ((int)fuid.getLong1()).paddedLeft ('0', 8).toUpperCase() + "-" +
               juce::String::toHexString ((int)fuid.getLong2()).paddedLeft ('0', 8).toUpperCase() + "-" +
               juce::String::toHexString ((int)fuid.getLong3()).paddedLeft ('0', 8).toUpperCase() + "-" +
               juce::String::toHexString ((int)fuid.getLong4()).paddedLeft ('0', 8).toUpperCase();
    }

    // The factory's text fields have a fixed size, and one filled to the brim may have no
    // terminating zero. strnlen stops at the field's end, so size must be that of the whole array.
    juce::String fromChars (const char* text, size_t size)
    {
        return juce::String::fromUTF8 (text, (int)strnlen (text, size));
    }

    // Reads up to the terminating zero, with no bound of its own. The cast only changes the name
    // of the 16-bit character type.
    juce::String fromString128 (const Vst::String128 text)
    {
        return juce::String (
            juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    // Event buses are known to a component, not to the factory, so a temporary one is made just to
    // be asked. A class that cannot be created or initialized prints nothing and is not an error.
    void printEventBuses (IPluginFactory& factory, const PClassInfo& info)
    {
        Vst::IComponent* component = nullptr;

        if (factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) !=
                kResultOk ||
            component == nullptr)
            return;

        if (component->initialize (nullptr) == kResultOk)
        {
            for (auto direction : { Vst::kInput, Vst::kOutput })
            {
                auto count = component->getBusCount (Vst::kEvent, direction);

                for (int32 i = 0; i < count; ++i)
                {
                    Vst::BusInfo bus {};

                    if (component->getBusInfo (Vst::kEvent, direction, i, bus) != kResultOk)
                        continue;

                    printLine ("EVENTBUS dir=" + juce::String (direction == Vst::kInput ? "in" : "out") +
                               " index=" + juce::String (i) + " name=" + quoted (fromString128 (bus.name)) +
                               " channels=" + juce::String (bus.channelCount));
                }
            }

            // Pairs with the successful initialize above; the release below is owed in either
            // case, for the reference createInstance gave.
            component->terminate();
        }

        component->release();
    }
} // namespace

bool printFactory (const juce::File& bundle, juce::String& error)
{
    const auto sharedObject = vst3ModuleOf (bundle);

    if (!sharedObject.existsAsFile())
    {
        error = "no shared object inside " + bundle.getFullPathName();
        return false;
    }

    SharedModule module;

    if (!module.open (sharedObject, false, error))
        return false;

    using FactoryFunction = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryFunction> (module.find ("GetPluginFactory"));

    // Printed before the check below, so that a module lacking one of these exports still leaves a
    // record of which.
    printLine ("EXPORTS GetPluginFactory=" + juce::String (getFactory != nullptr ? 1 : 0) + " " +
               SharedModule::entryName() + "=" + juce::String (module.hasEntry() ? 1 : 0) + " " +
               SharedModule::exitName() + "=" + juce::String (module.hasExit() ? 1 : 0));

    // The module contract: the entry function before the factory, the exit function after.
    if (getFactory == nullptr || !module.enter())
    {
        error = "the bundle has no usable GetPluginFactory";
        return false;
    }

    if (auto* factory = getFactory())
    {
        PFactoryInfo factoryInfo {};
        factory->getFactoryInfo (&factoryInfo);
        printLine ("FACTORY vendor=" + quoted (fromChars (factoryInfo.vendor, sizeof (factoryInfo.vendor))) +
                   " url=" + quoted (fromChars (factoryInfo.url, sizeof (factoryInfo.url))) +
                   " email=" + quoted (fromChars (factoryInfo.email, sizeof (factoryInfo.email))) +
                   " flags=" + juce::String (factoryInfo.flags));

        // Stays null when the factory has no second interface; the CLASS lines then lack the
        // fields from flags to sdk. When present it is a reference of its own, to be released
        // apart from factory.
        IPluginFactory2* factory2 = nullptr;
        factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) != kResultOk)
                continue;

            auto line = "CLASS index=" + juce::String (i) +
                        " category=" + quoted (fromChars (info.category, sizeof (info.category))) +
                        " name=" + quoted (fromChars (info.name, sizeof (info.name))) +
                        " cid=" + cidText (info.cid) + " cardinality=" + juce::String (info.cardinality);

            PClassInfo2 info2 {};

            if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == kResultOk)
                line << " flags=" << juce::String ((juce::int64)info2.classFlags) << " subcategories="
                     << quoted (fromChars (info2.subCategories, sizeof (info2.subCategories)))
                     << " vendor=" << quoted (fromChars (info2.vendor, sizeof (info2.vendor)))
                     << " version=" << quoted (fromChars (info2.version, sizeof (info2.version)))
                     << " sdk=" << quoted (fromChars (info2.sdkVersion, sizeof (info2.sdkVersion)));

            printLine (line);
        }

        // A second pass, so that the CLASS lines come out together before any component is
        // created. Other categories, such as edit controllers, are skipped because they have no
        // buses.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk &&
                juce::String (info.category) == kVstAudioEffectClass)
                printEventBuses (*factory, info);
        }

        if (factory2 != nullptr)
            factory2->release();

        // Has to come before leave(), as the exit function may tear down what the factory stands
        // on.
        factory->release();
    }

    module.leave();
    return true;
}

ThreadBuildResult buildInstanceOnThread (const juce::File& bundle, int limitMs, juce::String& error)
{
    ThreadBuildResult result;
    // The module JUCE's hosting loaded for the host's instance (and entered): the same
    // factory, the same plug-in globals, the same message thread.
    SharedModule module;

    if (!module.open (vst3ModuleOf (bundle), true, error))
        return result;

    using FactoryFunction = IPluginFactory* (*)();
    // No enter or leave here: the entry function has already run for the host's instance, and the
    // exit function would pull the plug-in's globals from under it.
    auto getFactory = reinterpret_cast<FactoryFunction> (module.find ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    std::optional<PClassInfo> audioModule;

    // Stops at the first audio module class and keeps a copy of its info, which the thread later
    // takes along.
    for (int32 i = 0; factory != nullptr && i < factory->countClasses() && !audioModule; ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && juce::String (info.category) == kVstAudioEffectClass)
            audioModule = info;
    }

    if (!audioModule)
    {
        error = "the bundle's factory has no audio module class";

        if (factory != nullptr)
            factory->release();

        return result;
    }

    result.started = true;

    // Shared with the builder: a builder that outlives the wait (detached below) still
    // writes into something that exists.
    struct Build
    {
        // Not atomic, and needs no lock: the builder writes it before it fulfils the promise, and
        // the caller reads it only after the future is ready and the thread joined.
        Vst::IComponent* component = nullptr;
        std::promise<double> built;
    };
    const auto build = std::make_shared<Build>();
    // A future taken from a promise does not block when destroyed, unlike one from std::async, so
    // the timeout path can really return.
    auto builtFuture = build->built.get_future();

    // Shares ownership of build but holds factory as a bare pointer, which stays valid through the
    // reference this function keeps.
    std::thread builder (
        [build, factory, cid = *audioModule]
        {
            const auto start = std::chrono::steady_clock::now();

            if (factory->createInstance (cid.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&build->component)) ==
                    kResultOk &&
                build->component != nullptr)
                build->component->initialize (nullptr);

            // Comes last, after initialize, so the time covers both calls and readiness means the
            // plug-in's code has returned.
            build->built.set_value (
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        });

    // No message runs meanwhile: the plug-in's message thread (this thread, once its editor
    // is attached) is as busy as the host's waiting UI thread is.
    if (builtFuture.wait_for (std::chrono::milliseconds (limitMs)) != std::future_status::ready)
    {
        // A std::thread destroyed while joinable ends the process, hence the detach. The factory
        // is deliberately not released, since the thread may still be inside it. The result keeps
        // started true and finished false, which the caller must treat as final.
        builder.detach();
        return result;
    }

    builder.join();
    result.finished = true;
    result.milliseconds = builtFuture.get();

    auto* component = build->component;
    result.created = component != nullptr;

    if (component != nullptr)
    {
        // Done on the calling thread, although another one built the component, and before the
        // factory's reference is given back.
        component->terminate();
        component->release();
    }

    factory->release();
    return result;
}
} // namespace host
