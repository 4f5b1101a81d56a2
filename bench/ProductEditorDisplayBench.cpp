// The product editor on the screen as a user has it, with its own frame clock (100 frames per
// second) and the plot's OpenGL context, on an X server without a GPU (Mesa's software renderer):
// run under xvfb-run and tests/support/with-window-manager.sh with LIBGL_ALWAYS_SOFTWARE=1.
//
// editorCpuIdle, editorCpuWithAudio: the process's CPU time (user and system, getrusage) over
// a few seconds of display, per second of display ("cores"), with no audio running and with an
// audio thread feeding the processor a 40 Hz tone in 10 ms blocks as a host would. The threads
// that took the most are printed beside it ("OpenGL Renderer" is the framework's render thread,
// "llvmpipe-N" the software renderer's own).
//
// clickToEffectBusyCores: with one busy process on each core of the machine beside this one
// (stopped at the end; run under "taskset -c 0" to keep this process to one of those cores),
// clicks through the X server on the Bypass switch (a child of the plot, painted by its context),
// each timed from the click until the switch has toggled; the median and the worst.

#include "editor/KzrHighmereAudioProcessorEditor.h"
#include "support/ScreenInput.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "EditorBenchMain.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using P = KzrHighmereAudioProcessor;
constexpr double rate = 48000.0;
constexpr int block = 480; // 10 ms
constexpr double displaySeconds = 6.0;
constexpr int clicks = 20;

/** The message loop for a while: each message as it comes, a short sleep when there is none. */
void runMessageLoop (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** CPU clock ticks (user and system) of each thread of this process, summed by thread name. */
std::map<std::string, long> threadTicks()
{
    std::map<std::string, long> ticks;
    for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream in ((entry.getFullPathName() + "/stat").toStdString());
        std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto open = stat.find ('('), close = stat.rfind (')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        auto name = stat.substr (open + 1, close - open - 1);
        // The software renderer numbers its threads: one row for all of them.
        if (name.rfind ("llvmpipe", 0) == 0)
            name = "llvmpipe-*";
        std::istringstream fields (stat.substr (close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14)
                utime = std::atol (field.c_str());
            if (i == 15)
                stime = std::atol (field.c_str());
        }
        ticks[name] += utime + stime;
    }
    return ticks;
}

/** The processor fed in real time from a thread of its own, as a host's audio thread does. */
class AudioFeed : public juce::Thread
{
public:
    explicit AudioFeed (P& p) : juce::Thread ("bench audio"), processor (p) {}
    ~AudioFeed() override { stopThread (5000); }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            for (int i = 0; i < block; ++i)
            {
                const auto v = (float) (0.1 + 0.25 * std::sin (phase));
                phase = std::fmod (phase + 2.0 * juce::MathConstants<double>::pi * 40.0 / rate,
                                   2.0 * juce::MathConstants<double>::pi);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, 0.5f * v);
            }
            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            next += 1000.0 * block / rate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((long) (1000.0 * wait)));
        }
    }

    P& processor;
};

/** The processor with both analysers on and the editor on the desktop, its first frames run. */
struct Rig
{
    Rig()
    {
        prepareWithBothAnalysers (processor, rate, block);
        editor = std::make_unique<KzrHighmereAudioProcessorEditor> (processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        gravlow::test::waitUntilOnScreen (*editor);
        runMessageLoop (2.0); // the curtain gone, the curves faded in
    }

    ~Rig()
    {
        audio.reset();
        editor->removeFromDesktop();
        editor.reset();
        runMessageLoop (0.2);
    }

    void startAudio()
    {
        audio = std::make_unique<AudioFeed> (processor);
        audio->startThread (juce::Thread::Priority::highest);
    }

    P processor;
    std::unique_ptr<KzrHighmereAudioProcessorEditor> editor;
    std::unique_ptr<AudioFeed> audio;
};

std::vector<std::string> summary;

void measureCpu (benchmark::State& state, bool withAudio)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    for (auto _ : state)
    {
        Rig rig;
        if (withAudio)
        {
            rig.startAudio();
            runMessageLoop (1.0);
        }

        const auto ticksBefore = threadTicks();
        const double cpuBefore = processCpuSeconds();
        const double start = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop (displaySeconds);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const double cores = (processCpuSeconds() - cpuBefore) / wall;
        state.SetIterationTime (wall);
        state.counters["cores"] = cores;

        std::vector<std::pair<double, std::string>> threads;
        const double tickRate = (double) sysconf (_SC_CLK_TCK);
        for (const auto& [name, ticks] : threadTicks())
        {
            const auto found = ticksBefore.find (name);
            const long before = found != ticksBefore.end() ? found->second : 0;
            threads.emplace_back ((double) (ticks - before) / tickRate / wall, name);
        }
        std::sort (threads.rbegin(), threads.rend());

        char line[512];
        std::snprintf (line, sizeof (line), "Editor CPU %s: %.2f cores per second of display;",
                       withAudio ? "with audio" : "idle", cores);
        std::string text (line);
        for (size_t i = 0; i < std::min<size_t> (4, threads.size()); ++i)
        {
            std::snprintf (line, sizeof (line), " %s %.2f", threads[i].second.c_str(), threads[i].first);
            text += line;
        }
        summary.push_back (text);
    }
}

void editorCpuIdle (benchmark::State& state)
{
    measureCpu (state, false);
}

void editorCpuWithAudio (benchmark::State& state)
{
    measureCpu (state, true);
}

/** One busy process per core, killed when this goes. */
struct BusyCores
{
    BusyCores()
    {
        const auto cores = std::thread::hardware_concurrency();
        for (unsigned i = 0; i < std::max (1u, cores); ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                // Each on a core of its own, whatever cores this process is kept to.
                cpu_set_t core;
                CPU_ZERO (&core);
                CPU_SET (i, &core);
                sched_setaffinity (0, sizeof (core), &core);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                children.push_back (pid);
        }
    }

    ~BusyCores()
    {
        for (auto pid : children)
            kill (pid, SIGKILL);
        for (auto pid : children)
            waitpid (pid, nullptr, 0);
    }

    std::vector<pid_t> children;
};

void clickToEffectBusyCores (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr || ! gravlow::test::canSendScreenInput())
    {
        state.SkipWithError ("needs a display with XTest (run under xvfb-run)");
        return;
    }

    for (auto _ : state)
    {
        Rig rig;
        rig.startAudio();
        auto& button = rig.editor->bypassButton;
        std::vector<double> delays;
        int missed = 0;
        {
            BusyCores busy;
            runMessageLoop (1.0);
            for (int i = 0; i < clicks; ++i)
            {
                const bool before = button.getToggleState();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                gravlow::test::clickOnScreen (button.getScreenBounds().getCentre());
                while (button.getToggleState() == before && juce::Time::getMillisecondCounterHiRes() - start < 120000.0)
                    runMessageLoop (0.001);
                if (button.getToggleState() == before)
                    ++missed;
                delays.push_back (juce::Time::getMillisecondCounterHiRes() - start);
                runMessageLoop (0.3);
            }
        }

        std::sort (delays.begin(), delays.end());
        const double median = 0.5 * (delays[(delays.size() - 1) / 2] + delays[delays.size() / 2]);
        state.SetIterationTime (median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["worst_ms"] = delays.back();
        char line[256];
        std::snprintf (line, sizeof (line),
                       "Click on Bypass to its toggle, %d clicks, every core busy: median %.0f ms, worst %.0f ms%s",
                       clicks, median, delays.back(), missed > 0 ? " (some clicks never toggled it)" : "");
        summary.push_back (line);
    }
}
} // namespace

BENCHMARK (editorCpuIdle)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (1);
BENCHMARK (editorCpuWithAudio)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (1);
BENCHMARK (clickToEffectBusyCores)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);

int main (int argc, char** argv)
{
    return runEditorBenchmarks (argc, argv, [] {
        std::printf ("\n");
        for (const auto& line : summary)
            std::printf ("%s\n", line.c_str());
    });
}
