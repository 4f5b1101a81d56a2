#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace juce
{
/**
    Access to REAPER's extension functions from inside a plug-in instance, reached either through
    the VST2 host callback or through REAPER's VST3 host-application interface.

    Our own layer over the two hooks: it holds what the client handed over (the VST2 callback, or a
    reference to the VST3 interface, released by the destructor) and offers the two things the
    framework asks of REAPER: a function look-up by name and the parent (track or take) of this
    instance. Native::performInit fills the process-wide ReaperApi table once.
*/
class ReaperExtensions
{
public:
    /** The VST2 host callback as JUCE's VST2 client hands it over (the effect pointer is bound). */
    using HostCallback = std::function<VSTCallbackHandler::VstHostCallbackType>;

    /** The start of every VST3 host interface (the basic query, add reference and release).
        Laid out as the VST3 ABI needs it on this platform; no virtual destructor on purpose. */
    struct HostInterface
    {
        virtual int32_t queryInterface (const char* interfaceId, void** object) = 0;
        virtual uint32_t addRef() = 0;
        virtual uint32_t release() = 0;
    };

    /** REAPER's VST3 host-application interface: the function look-up by name (fourth operation)
        and the parent look-up (fifth). */
    struct ReaperHostApplication : HostInterface
    {
        virtual void* getReaperApi (const char* functionName) = 0;
        virtual void* getReaperParent (uint32_t kind) = 0;
    };

    /** The interface identifier of ReaperHostApplication,
        79655E36-77EE4267-A573FEF7-4912C27C, in the byte order of a non-COM platform. */
    static const char reaperHostApplicationId[16];

    /** Parent kinds of getParent. */
    enum ParentKind
    {
        track = 1,
        take = 2
    };

    /** VST2 query codes (opcode and index) of REAPER's host callback extension. */
    static constexpr uint32_t vst2Opcode = 0xdeadbeef;
    static constexpr uint32_t vst2FunctionIndex = 0xdeadf00d;
    static constexpr uint32_t vst2ParentIndex = 0xdeadf00e;

    /** Access through a VST2 host callback. */
    explicit ReaperExtensions (HostCallback hostCallback);

    /** Access through REAPER's VST3 interface; takes over one reference, released by the destructor. */
    explicit ReaperExtensions (ReaperHostApplication* hostApplication);

    ~ReaperExtensions();

    /** The address of the named REAPER function, or null. */
    void* getFunction (const char* functionName) const;

    /** This instance's parent object of the given kind (track or take), or null. */
    void* getParent (int kind) const;

    /** True when the VST3 interface is held (for tests and diagnostics). */
    bool usesVst3Interface() const noexcept { return hostApplication != nullptr; }

    struct Native
    {
        /** Fills the process-wide ReaperApi table through ext's look-up, once per process. Returns
            whether GetCursorPosition resolved (the test that the host really is REAPER). */
        static bool performInit (ReaperExtensions& ext);
    };

private:
    HostCallback callback;
    ReaperHostApplication* hostApplication = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ReaperExtensions)
};
} // namespace juce
