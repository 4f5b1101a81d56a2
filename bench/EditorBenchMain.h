#pragma once

// What the editor benchmarks share: the processor made ready for an editor with both analysers
// on, and the main (a private home for the maker's settings folder, the framework's GUI, and an
// X error handler for a bare Xvfb). Included after the framework's headers (Xlib's macros would
// clash with its names).

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <string>

/** The processor prepared for blocks of the given size, both analysers shown. */
template <typename Processor>
void prepareWithBothAnalysers (Processor& processor, double sampleRate, int blockSize)
{
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setParameterWithHistory (Processor::analyserIn, 1.0f);
    processor.setParameterWithHistory (Processor::analyserOut, 1.0f);
}

/** A bare Xvfb reports errors (missing extensions, GLX quirks) that Xlib's default handler
    would end the process for. */
inline int ignoreBenchXError (Display*, XErrorEvent*)
{
    return 0;
}

/** Runs the registered benchmarks, then report() (which prints the summary), in a private home. */
inline int runEditorBenchmarks (int argc, char** argv, const std::function<void()>& report)
{
    // The processor reads and writes the maker's settings folder: a private home keeps the
    // user's settings out of it.
    char pattern[] = "/tmp/gravlow-bench-home-XXXXXX";
    if (const char* home = mkdtemp (pattern))
    {
        setenv ("HOME", home, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        XSetErrorHandler (ignoreBenchXError);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();

    report();
    juce::File (pattern).deleteRecursively();
    return 0;
}
