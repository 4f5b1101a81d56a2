// The built plug-in's editor in a real host (JUCE's VST3 and LV2 hosting), on the screen, while
// the host's audio thread runs a 40 Hz tone with a DC of 0.1 through it. Everything is checked
// on what the screen shows, as a user would see it: the editor lives in the plug-in's module
// with its own copy of the framework.

#include "../BuiltBundles.h"
#include "HostWindow.h"
#include "PluginHost.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

using namespace gravlow::test;

namespace
{
constexpr int block = 480;

/** The host's audio thread: paced blocks of a 40 Hz tone (amplitude 0.25) on a DC of 0.1, the
    same on both channels. */
class HostAudioThread
{
public:
    explicit HostAudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            double phase = 0.0;
            auto next = std::chrono::steady_clock::now();
            while (! stop)
            {
                for (int i = 0; i < block; ++i)
                {
                    const auto v = (float) (0.1 + 0.25 * std::sin (phase));
                    phase = std::fmod (phase + 2.0 * M_PI * 40.0 / hostRate, 2.0 * M_PI);
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
                plugin.processBlock (buffer, midi);
                midi.clear();
                ++blocks;
                next += std::chrono::milliseconds (10);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~HostAudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** The product settings file the plug-in keeps in the maker folder. */
juce::File productSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Morvelt Labs")
        .getChildFile ("KZR Gravlow.conf");
}

/** Writes a setting into the plug-in's settings file, as an earlier session would have left it. */
bool storeSetting (const char* section, const char* attribute, const juce::String& text)
{
    auto file = productSettingsFile();
    auto root = file.existsAsFile() ? juce::parseXML (file) : std::make_unique<juce::XmlElement> ("MorveltLabs");
    if (root == nullptr || ! file.getParentDirectory().createDirectory())
        return false;
    auto* element = root->getChildByName (section);
    if (element == nullptr)
        element = root->createNewChildElement (section);
    element->setAttribute (attribute, text);
    return root->writeTo (file);
}

/** What a screenshot of the product editor of a size and scale shows of the live display. */
struct DisplayReading
{
    bool toneShown = false; ///< the input spectrum stands above the floor near 40 Hz
    int dcRow = -1;         ///< where the input's DC bar starts
    int dcRowExpected = 0;  ///< the row of -20 dB
    juce::Colour background;
};

DisplayReading readDisplay (const juce::Image& shot, float scale)
{
    const int toolbar = scale == 1.5f ? 43 : 29;
    const int W = shot.getWidth(), H = shot.getHeight() - toolbar;
    const auto column = [W] (double hz) { return (int) (W * std::log (hz / 2.0) / std::log (125.0)); };
    const auto row = [H, toolbar] (double dB) { return toolbar + (int) (H * (10.0 - dB) / 170.0); };

    DisplayReading r;
    // The plot's clear colour: 0xff232527 brightened by 1.2 (no grid or curve at this spot).
    r.background = shot.getPixelAt (column (125.0), row (-45.0));

    double atTone = 0.0;
    for (int x = column (36.0); x <= column (44.0); ++x)
        atTone = std::max (atTone, medianBrightness (shot, x, row (-50.0), row (-90.0)));
    const double away = medianBrightness (shot, column (125.0), row (-50.0), row (-90.0));
    r.toneShown = atTone > away + 15.0;

    r.dcRow = firstMarkedRow (shot, 2, row (5.0), row (-60.0), r.background);
    r.dcRowExpected = row (-20.0);
    return r;
}

bool readsLive (const DisplayReading& r)
{
    return r.toneShown && std::abs (r.dcRow - r.dcRowExpected) <= 3;
}

/** JUCE's LV2 host sizes the window it embeds the plug-in's view in only when its own editor is
    resized; when that ran before the view's window had been embedded, the view stays clipped to
    1 x 1 pixels. A DAW sets the window's size again when it shows it: so does the test, when the
    screen still shows nothing of the editor after a few seconds. */
void sizeAgain (juce::Component& hostEditor)
{
    const auto size = hostEditor.getBounds();
    hostEditor.setSize (size.getWidth() + 1, size.getHeight());
    pumpMessages (100);
    hostEditor.setSize (size.getWidth(), size.getHeight());
}

/** A session: the format and the UI scale the plug-in was left at. */
using Session = std::tuple<int, float>;

class HostedProductEditor : public ::testing::TestWithParam<Session>
{
protected:
    const HostFormat format = hostFormat (std::get<0> (GetParam()));
    const float scale = std::get<1> (GetParam());

    /** Opens the editor in a host window, waits until the display shows the live signal, saves a
        screenshot and returns it (invalid on failure). */
    juce::Image openAndWatch (juce::AudioPluginInstance& plugin, HostWindow& window,
                              std::unique_ptr<juce::AudioProcessorEditor>& editor, float scale,
                              const juce::String& name)
    {
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
        {
            ADD_FAILURE() << format.name << ": no editor";
            return {};
        }

        window.addAndMakeVisible (*editor);
        window.setSize (juce::jmax (10, editor->getWidth()), juce::jmax (10, editor->getHeight()));
        showOnDesktop (window, { 30, 30 });

        const juce::Rectangle<int> expectedSize (scale == 1.5f ? 1020 : 680, scale == 1.5f ? 808 : 539);
        juce::Image shot;
        DisplayReading reading;
        // The DC level settles over some hundreds of the plug-in's own frames (its smoothing runs
        // per frame), which the test cannot run itself: a loaded core runs them slowly.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (2 * generousTimeoutMs);
        for (int attempt = 1; juce::Time::getMillisecondCounter() < deadline; ++attempt)
        {
            pumpMessages (250);
            if (attempt % 12 == 0)
                sizeAgain (*editor);
            if (editor->getLocalBounds() != expectedSize)
                continue;
            shot = captureScreen (editor->getScreenBounds());
            if (shot.isValid() && readsLive (reading = readDisplay (shot, scale)))
                break;
        }

        EXPECT_EQ (editor->getLocalBounds(), expectedSize) << format.name;
        if (shot.isValid())
            saveArtefact (shot, name);
        if (! readsLive (reading))
            saveArtefact (captureScreen ({ 0, 0, 1600, 1200 }), "screen-at-failure-" + name);

        EXPECT_TRUE (reading.toneShown) << format.name << " at " << scale << ": the 40 Hz tone's spectrum";
        EXPECT_NEAR (reading.dcRow, reading.dcRowExpected, 3)
            << format.name << " at " << scale << ": the DC bar at -20 dB";
        return shot;
    }
};
} // namespace

// Each session runs in a process of its own (see tests/host/CMakeLists.txt), as a DAW session
// would: the UI scale is read when the first instance of a process starts.
INSTANTIATE_TEST_SUITE_P (Sessions, HostedProductEditor,
                          ::testing::Combine (::testing::Values (0, 1), ::testing::Values (1.0f, 1.5f)),
                          [] (const auto& info) {
                              return std::string (hostFormat (std::get<0> (info.param)).name) + "_"
                                     + std::to_string (juce::roundToInt (std::get<1> (info.param) * 100.0f));
                          });

TEST_P (HostedProductEditor, OpensRendersTheLiveDisplayResizesAndClosesWhileAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The scale this session was left at, whatever an earlier session of the same process (the
    // whole executable run at once) left in the maker folder. Fast animations: the curves fade in
    // by steps that shrink with the time a frame takes, which a loaded core makes long.
    ASSERT_TRUE (storeSetting ("ui_scale", "scale", juce::String (scale, 2)));
    ASSERT_TRUE (storeSetting ("animations", "fast", "1"));

    juce::String error;
    auto plugin = gravlow::host::loadPlugin (format.name, format.bundle, hostRate, block, error);
    ASSERT_NE (plugin, nullptr) << format.name << ": " << error;
    plugin->prepareToPlay (hostRate, block);
    ASSERT_TRUE (plugin->hasEditor());

    {
        HostAudioThread audio (*plugin);
        HostWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const auto prefix = "plugin-" + juce::String (format.name) + "-editor-";

        const auto shot = openAndWatch (*plugin, window, editor, scale,
                                        prefix + juce::String (juce::roundToInt (scale * 100.0f)) + ".png");
        ASSERT_TRUE (shot.isValid());
        ASSERT_NE (editor, nullptr);

        // The host makes the window larger: the editor lays itself out for the new size.
        const int W = editor->getWidth() + 140, H = editor->getHeight() + 61;
        const auto R = [this] (float v) { return (int) std::floor (v * scale + 0.5f); };
        const juce::Rectangle<int> bypassArea (W - R (90.0f), (scale == 1.5f ? 43 : 29) + H - R (146.0f) + R (22.0f),
                                               R (71.0f), R (55.0f));
        editor->setSize (W, H);
        juce::Image resized;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
        for (int attempt = 1; juce::Time::getMillisecondCounter() < deadline; ++attempt)
        {
            pumpMessages (250);
            if (attempt % 12 == 0)
                sizeAgain (*editor);
            resized = captureScreen (editor->getScreenBounds());
            if (resized.isValid() && resized.getWidth() == W && resized.getHeight() == H
                && brightestIn (resized, bypassArea) > 100 && readsLive (readDisplay (resized, scale)))
                break;
        }
        ASSERT_TRUE (resized.isValid());
        saveArtefact (resized, prefix + "resized-" + juce::String (juce::roundToInt (scale * 100.0f)) + ".png");
        EXPECT_EQ (resized.getWidth(), W) << format.name;
        EXPECT_EQ (resized.getHeight(), H) << format.name;
        EXPECT_GT (brightestIn (resized, bypassArea), 100) << format.name << ": the Bypass switch at its new place";
        EXPECT_TRUE (readsLive (readDisplay (resized, scale))) << format.name;

        // Closed while the audio thread runs. First the host handles what the window system
        // still has to say about the resize: JUCE's embedding component answers a size change
        // of the plug-in's window with an asynchronous call on itself, which would outlive it.
        pumpMessages (500);
        const int blocksBefore = audio.blocks.load();
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return audio.blocks.load() > blocksBefore; }));
        EXPECT_GT (audio.blocks.load(), blocksBefore) << "audio kept running";
    }

    plugin->releaseResources();
    plugin.reset();
    EXPECT_TRUE (deliverPostedMessages());
}
