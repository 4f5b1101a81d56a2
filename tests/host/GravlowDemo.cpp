// Demonstration: loads the installed plug-in through JUCE's own hosting, as a DAW would, and
// shows what it does to a test signal: a 1 kHz tone with 8 Hz rumble and a DC offset.
//
//   gravlow_demo [path to "KZR Gravlow.vst3" or "KZR Gravlow.lv2" ...]
//
// Without arguments it uses the bundles installed in ~/.vst3 and ~/.lv2.

#include "PluginHost.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 6.0;
constexpr double settleSeconds = 2.0; // fades and the first design are over by then

// Linear values, turned into decibels only when a row is printed. rumble and tone are peak
// amplitudes of a sine, dc is the size of the mean without its sign.
struct Levels
{
    double dc = 0, rumble = 0, tone = 0, rms = 0;
};

// The floor keeps silence from reaching log10 (0), which is minus infinity: 1e-12 is itself -240
// dB, so the scale meets the floor without a jump.
double toDecibels (double amplitude)
{
    return amplitude > 1e-12 ? 20.0 * std::log10 (amplitude) : -240.0;
}

// Amplitude of one frequency over the measured stretch (a single-bin DFT).
double amplitudeAt (const float* samples, int count, double frequency)
{
    double re = 0, im = 0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate;
        re += samples[i] * std::cos (phase);
        im -= samples[i] * std::sin (phase);
    }
    // A sine of amplitude A correlates to A * count / 2, hence the factor 2. Taking the magnitude
    // drops the phase, so a delay through the plug-in does not change the reading.
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

Levels measure (const juce::AudioBuffer<float>& audio)
{
    // Skips 96,000 of the 288,000 samples and measures the remaining 4 s. That holds 32 whole
    // cycles of 8 Hz and 4,000 of 1 kHz, so neither tone nor the DC offset leaks into another's
    // reading; keep whole cycles when changing the times. The audio must outlast settleSeconds, or
    // count is no longer a valid divisor.
    const int start = (int) (settleSeconds * sampleRate);
    const int count = audio.getNumSamples() - start;
    const float* samples = audio.getReadPointer (0) + start;

    Levels levels;
    double sum = 0, squares = 0;
    for (int i = 0; i < count; ++i)
    {
        sum += samples[i];
        squares += (double) samples[i] * samples[i];
    }
    levels.dc = std::abs (sum / count);
    levels.rms = std::sqrt (squares / count);
    levels.rumble = amplitudeAt (samples, count, 8.0);
    levels.tone = amplitudeAt (samples, count, 1000.0);
    return levels;
}

juce::AudioBuffer<float> makeTestSignal()
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * sampleRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        // The parts peak at 0.25 + 0.25 + 0.2 = 0.7 at most, below full scale. The unprocessed row
        // should read about -12 dB for each sine, -14 dB for DC and -9.9 dB RMS.
        const double value = 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)
                             + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 * t) + 0.2;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.setSample (channel, i, (float) value);
    }
    return audio;
}

void printRow (const char* label, const Levels& levels)
{
    std::printf ("  %-8s DC %8.1f dB   8 Hz rumble %8.1f dB   1 kHz tone %7.2f dB   RMS %7.2f dB\n", label,
                 toDecibels (levels.dc), toDecibels (levels.rumble), toDecibels (levels.tone), toDecibels (levels.rms));
}

bool demonstrate (const juce::String& formatName, const juce::File& bundle)
{
    std::printf ("%s: %s\n", formatName.toRawUTF8(), bundle.getFullPathName().toRawUTF8());

    juce::String error;
    auto plugin = gravlow::host::loadPlugin (formatName, bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::printf ("  could not load it: %s\n", error.toRawUTF8());
        return false;
    }

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto audio = makeTestSignal();
    // Has to be taken first, since the same buffer is then processed and measured again.
    const auto before = measure (audio);
    gravlow::host::processInBlocks (*plugin, audio, { blockSize });
    const auto after = measure (audio);
    plugin->releaseResources();

    std::printf ("  plug-in \"%s\", %d parameters, latency %d samples, default settings\n",
                 plugin->getName().toRawUTF8(), (int) plugin->getParameters().size(), plugin->getLatencySamples());
    printRow ("before", before);
    printRow ("after", after);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Lives until main returns, so JUCE's message system outlasts each plug-in instance made in
    // demonstrate.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::Array<juce::File> bundles;
    // A relative argument is resolved against the working directory; an absolute path is kept as
    // it is.
    for (int i = 1; i < argc; ++i)
        bundles.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    if (bundles.isEmpty())
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        bundles.add (home.getChildFile (".vst3/KZR Gravlow.vst3"));
        bundles.add (home.getChildFile (".lv2/KZR Gravlow.lv2"));
    }

    bool allLoaded = true;
    // The call stands left of &&, so a bundle that fails to load does not stop later ones from
    // being tried.
    for (const auto& bundle : bundles)
        allLoaded = demonstrate (bundle.hasFileExtension ("lv2") ? "LV2" : "VST3", bundle) && allLoaded;

    return allLoaded ? 0 : 1;
}
