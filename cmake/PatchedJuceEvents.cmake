# JUCE's message manager (juce_events/messages/juce_MessageManager.cpp), compiled into
# varnix_juce with changes for plug-ins built and deleted on several threads at once.
#
# Every VST3 factory call, component, controller and editor of a bundle holds a
# ScopedJuceInitialiser_GUI, made and dropped on whatever thread the host uses. JUCE counts
# them in a plain int and creates its MessageManager lazily without a guard: two hosts'
# threads that build or delete instances at the same moment lose updates of the count, which
# then reaches 0 while instances live, the MessageManager is deleted under them and the next
# MessageManagerLock waits for ever. The copy counts and creates under one lock of its own,
# which is never the message thread: building an instance still waits for no other thread
# than one that is itself only counting, creating or deleting.
#
# The copy also keeps the message thread's id in an atomic of its own, which
# varnix::isJuceMessageThread (processor/ProcessorEvents.h) reads: the audio thread asks
# whether it is the message thread without JUCE's lock and without touching a
# MessageManager another thread may be deleting.
#
# varnix_use_patched_juce_events(<sources variable>) puts the copy of the module file in the
# list of JUCE sources in place of JUCE's own juce_events.cpp.

include("${CMAKE_CURRENT_LIST_DIR}/PatchedJuceClient.cmake")

function(varnix_use_patched_juce_events sources_variable)
    set(events_dir "${JUCE_MODULES_DIR}/juce_events")
    set(manager_file "${events_dir}/messages/juce_MessageManager.cpp")
    set(dir "${CMAKE_BINARY_DIR}/juce_patched")
    file(READ "${manager_file}" text)

    # The lock and the message thread's id, ahead of their first use.
    set(constructor "MessageManager::MessageManager() noexcept\n")
    varnix_change_client(text "${manager_file}" "constructs its MessageManager" "${constructor}"
"// Varnix: the start-up count and the MessageManager's creation and deletion under one lock,
// the message thread's id also in an atomic any thread may read; JUCE 7.0.5 still needs this
// (a plain int count and an unguarded lazy creation, changed on every host thread).
static std::recursive_mutex& varnixStartUpLock() noexcept
{
    static std::recursive_mutex lock;
    return lock;
}

static std::atomic<Thread::ThreadID> varnixMessageThreadId { nullptr };

${constructor}")

    set(version_id "    JUCE_VERSION_ID\n")
    varnix_change_client(text "${manager_file}" "constructs its MessageManager" "${version_id}"
"${version_id}    varnixMessageThreadId.store (messageThreadId); // Varnix: JUCE 7.0.5 keeps it unguarded
")

    set(cleared "    instance = nullptr;  // do this last in case this instance is still needed by doPlatformSpecificShutdown()")
    varnix_change_client(text "${manager_file}" "deletes its MessageManager" "${cleared}"
"    // Varnix: the message thread's id goes with its MessageManager; JUCE 7.0.5 writes the
    // instance pointer plainly although other threads read it.
    varnixMessageThreadId.store (nullptr);
    __atomic_store_n (&instance, (MessageManager*) nullptr, __ATOMIC_RELEASE);")

    set(creation
"MessageManager* MessageManager::getInstance()
{
    if (instance == nullptr)
    {
        instance = new MessageManager();
        doPlatformSpecificInitialisation();
    }

    return instance;
}

MessageManager* MessageManager::getInstanceWithoutCreating() noexcept
{
    return instance;
}

void MessageManager::deleteInstance()
{
    deleteAndZero (instance);
}")
    varnix_change_client(text "${manager_file}" "creates its MessageManager" "${creation}"
"// Varnix: created and deleted once under the start-up lock, read atomically; JUCE 7.0.5
// creates it lazily on any thread without a guard.
MessageManager* MessageManager::getInstance()
{
    if (auto* existing = __atomic_load_n (&instance, __ATOMIC_ACQUIRE))
        return existing;

    const std::lock_guard<std::recursive_mutex> startUp { varnixStartUpLock() };

    if (__atomic_load_n (&instance, __ATOMIC_ACQUIRE) == nullptr)
    {
        __atomic_store_n (&instance, new MessageManager(), __ATOMIC_RELEASE);
        doPlatformSpecificInitialisation();
    }

    return instance;
}

MessageManager* MessageManager::getInstanceWithoutCreating() noexcept
{
    return __atomic_load_n (&instance, __ATOMIC_ACQUIRE);
}

void MessageManager::deleteInstance()
{
    const std::lock_guard<std::recursive_mutex> startUp { varnixStartUpLock() };
    delete __atomic_load_n (&instance, __ATOMIC_ACQUIRE);
}")

    set(new_thread "    if (std::exchange (messageThreadId, thisThread) != thisThread)\n")
    varnix_change_client(text "${manager_file}" "moves its message thread" "${new_thread}"
"    varnixMessageThreadId.store (thisThread); // Varnix: JUCE 7.0.5 keeps it behind a lock only

${new_thread}")

    set(count
"ScopedJuceInitialiser_GUI::ScopedJuceInitialiser_GUI()  { if (numScopedInitInstances++ == 0) initialiseJuce_GUI(); }
ScopedJuceInitialiser_GUI::~ScopedJuceInitialiser_GUI() { if (--numScopedInitInstances == 0) shutdownJuce_GUI(); }")
    varnix_change_client(text "${manager_file}" "counts its start-ups" "${count}"
"// Varnix: counted, started and shut down under the start-up lock; JUCE 7.0.5 changes the
// plain count on every host thread at once.
ScopedJuceInitialiser_GUI::ScopedJuceInitialiser_GUI()
{
    const std::lock_guard<std::recursive_mutex> startUp { varnixStartUpLock() };

    if (numScopedInitInstances++ == 0)
        initialiseJuce_GUI();
}

ScopedJuceInitialiser_GUI::~ScopedJuceInitialiser_GUI()
{
    const std::lock_guard<std::recursive_mutex> startUp { varnixStartUpLock() };

    if (--numScopedInitInstances == 0)
        shutdownJuce_GUI();
}")

    set(file_end "} // namespace juce\n")
    varnix_change_client(text "${manager_file}" "ends its namespace" "${file_end}"
"${file_end}
// Varnix: the message thread's id for any thread, the audio thread included; JUCE 7.0.5
// reads it only under a lock or unguarded.
namespace varnix
{
bool isJuceMessageThread() noexcept
{
    const auto messageThread = juce::varnixMessageThreadId.load();
    return messageThread != nullptr && messageThread == juce::Thread::getCurrentThreadId();
}
} // namespace varnix
")

    file(WRITE "${dir}/juce_MessageManager.cpp.new" "${text}")
    configure_file("${dir}/juce_MessageManager.cpp.new" "${dir}/juce_MessageManager.cpp" COPYONLY)

    # The module file: the copy in place of JUCE's file, every other include JUCE's own.
    file(READ "${events_dir}/juce_events.cpp" module_text)
    varnix_change_client(module_text "${events_dir}/juce_events.cpp" "includes its message manager"
                         "#include \"messages/juce_MessageManager.cpp\"" "#include \"${dir}/juce_MessageManager.cpp\"")
    string(REGEX REPLACE "#include \"([^\"/:][^\":]*)\"" "#include \"${events_dir}/\\1\"" module_text "${module_text}")
    file(WRITE "${dir}/juce_events.cpp.new"
         "// JUCE's juce_events module with the changes of cmake/PatchedJuceEvents.cmake.\n${module_text}")
    configure_file("${dir}/juce_events.cpp.new" "${dir}/juce_events.cpp" COPYONLY)

    set(sources ${${sources_variable}})
    list(TRANSFORM sources REPLACE ".*/juce_events/juce_events\\.cpp$" "${dir}/juce_events.cpp")
    if(NOT "${sources}" MATCHES "juce_patched/juce_events\\.cpp")
        message(FATAL_ERROR "JUCE's juce_events module no longer lists juce_events.cpp")
    endif()
    set(${sources_variable} "${sources}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manager_file}" "${events_dir}/juce_events.cpp")
endfunction()
