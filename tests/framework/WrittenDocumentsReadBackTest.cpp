#include <gtest/gtest.h>

#include "framework/OutsideFile.h"
#include "framework/OutsideXml.h"
#include "framework/PresetCommands.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"

#include <functional>

// What the plug-in writes into the maker folder, its readers take back: a save that would leave a
// file beyond the reader's cap or limits (our line ends and indentation alone grow a file another
// program wrote on one line) is refused with its reason, and the file stays byte for byte as it
// was; a save within them lands. A load writes nothing into a file it cannot grow.

using namespace gravlow::test;
using Outcome = PresetCommands::Outcome;

namespace
{
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** What a save did: landed (the file changed), else refused with reason (empty where the path
    tells no one, as a load does). */
struct Save
{
    bool landed = false;
    juce::String reason;
};

/** A shape of a document, and whether each kind of save into it lands. */
struct Shape
{
    const char* what;
    juce::String text;
    bool savesLand;
    const char* readersReason; ///< the reader's reason a refused save quotes
};

struct SaveKind
{
    const char* what;
    bool reportsReason;
    std::function<Save (const juce::File&)> save;
};

/** Writes shape into file, runs every kind of save on it, and checks what became of the file. */
void runTable (const juce::File& file, const std::vector<Shape>& shapes, const std::vector<SaveKind>& kinds)
{
    for (const auto& shape : shapes)
    {
        for (const auto& kind : kinds)
        {
            const auto trace = juce::String (shape.what) + ", " + kind.what;
            resetMakerFolder();
            ASSERT_TRUE (file.replaceWithText (shape.text, false, false, nullptr)) << trace;
            ASSERT_LE (file.getSize(), OutsideFile::maximumSettingsFileBytes) << trace;
            ASSERT_NE (readSettingsDocument (file).root, nullptr) << trace << ": the reader takes the file";
            const auto before = fileBytes (file);

            const auto save = kind.save (file);

            const auto after = fileBytes (file);
            const auto read = readSettingsDocument (file);
            EXPECT_NE (read.root, nullptr) << trace << ": still readable: " << read.file.reason;
            EXPECT_EQ (save.landed, shape.savesLand) << trace << ": " << save.reason;
            EXPECT_EQ (after != before, shape.savesLand) << trace;
            if (! save.landed && kind.reportsReason)
                EXPECT_TRUE (save.reason.contains (shape.readersReason)) << trace << ": said why: " << save.reason;
        }
    }
    resetMakerFolder();
}

Save presetCommand (const juce::File& file, const std::function<Outcome (TestProcessor&)>& command)
{
    TestProcessor p;
    {
        const juce::ScopedLock sl (p.stateManager.mutex);
        const juce::ScopedLock fl (settingsFileLock);
        p.stateManager.getParamManager().loadUserPresets (p.stateManager.settingsFileName);
    }
    const auto before = fileBytes (file);
    const auto outcome = command (p);
    return { outcome == Outcome::done && fileBytes (file) != before, PresetCommands::getFailureText (outcome) };
}
} // namespace

TEST (WrittenDocumentsReadBack, MakerWideSettingsAtTheCapStayReadableAfterEverySaveAndASaveBeyondIsRefusedAndSaid)
{
    const auto file = makerFile ("global.conf");
    const juce::String ours ("<mouseSensitivity>150</mouseSensitivity>");
    const auto foreign = "<otherProductSetting>" + juce::String::repeatedString ("v", 200) + "</otherProductSetting>";
    // With the root and ours: 16,380 elements, and no room for the six settings a save adds.
    const auto elements = settingsXmlHeader + "<MorveltLabs>" + ours
                          + juce::String::repeatedString ("<x/>", OutsideXml::limits.maxElements - 6)
                          + "</MorveltLabs>";

    // clang-format off
    const std::vector<Shape> shapes = {
        { "one line at the cap",   oneLineAtTheCap (ours, foreign, {}),                 false, "larger than 1 MB" },
        { "16,380 elements",       elements,                                            false, "16384 elements" },
        { "small, on one line",    settingsXmlHeader + "<MorveltLabs>" + ours + "</MorveltLabs>", true, "" },
    };
    // clang-format on

    const std::vector<SaveKind> kinds = {
        { "setting change", true,
          [] (const juce::File&) {
              TestProcessor p;
              EXPECT_EQ (p.globalSettings.getParameter (1).getIntValue(), 150) << "read at the load";
              p.globalSettings.getParameter (1).setValue (true, 170.0);
              const bool saved = p.globalSettings.save();
              EXPECT_EQ (saved, p.globalSettings.getWriteProblem().isEmpty()) << "every refused write says why";
              return Save { saved, p.globalSettings.getWriteProblem() };
          } },
        { "load", false,
          [] (const juce::File& f) {
              const auto before = fileBytes (f);
              TestProcessor p;
              EXPECT_EQ (p.globalSettings.getParameter (1).getIntValue(), 150);
              return Save { fileBytes (f) != before, {} };
          } },
    };

    auto loadShapes = shapes;
    // A load finds nothing to add to a file that holds the settings it reads: it writes nothing.
    for (auto& shape : loadShapes)
        shape.savesLand = false;

    runTable (file, shapes, { kinds[0] });
    runTable (file, loadShapes, { kinds[1] });
}

TEST (WrittenDocumentsReadBack, ProductSettingsAtTheCapStayReadableAfterEverySaveAndASaveBeyondIsRefusedAndSaid)
{
    const auto file = settingsFile();
    // User 1 ("_No_" 1000), and another program's presets (numbers this product has no slot for).
    const juce::String mine ("<rendering always_highest_quality=\"no\"/>"
                             "<on_load AAX_stepped_force_old_behavior=\"0\" AAX_useLegacyPluginID=\"0\"/>"
                             "<presets><preset _No_=\"1000\" _Name_=\"Mine\" gain=\"30.0\"/>");
    const auto foreign = "<preset _No_=\"5000\" _Name_=\"Someone else's\" gain=\"1.0\" note=\""
                         + juce::String::repeatedString ("n", 180) + "\"/>";
    const juce::String closing ("</presets>");

    // clang-format off
    const std::vector<Shape> shapes = {
        { "one line at the cap", oneLineAtTheCap (mine, foreign, closing),                     false, "larger than 1 MB" },
        { "small, on one line",  settingsXmlHeader + "<MorveltLabs>" + mine + closing + "</MorveltLabs>", true, "" },
    };
    // clang-format on

    const auto full = PresetCommands::getFailureText (Outcome::fileFull);
    ASSERT_TRUE (full.contains ("preset list is full"));
    const auto selectUser1 = [] (TestProcessor& p) {
        p.stateManager.selectPreset (testFactoryCount);
        EXPECT_EQ (p.stateManager.getParamManager().presets[testFactoryCount].name, "Mine");
    };

    const std::vector<SaveKind> kinds = {
        { "setting change", true,
          [] (const juce::File&) {
              juce::String path, problem;
              const bool saved = ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality",
                                                              "yes", &problem);
              EXPECT_EQ (saved, problem.isEmpty()) << "every refused write says why";
              return Save { saved, problem };
          } },
        { "preset save", true,
          [] (const juce::File& f) {
              return presetCommand (f, [] (TestProcessor& p) { return PresetCommands (p).addUserPreset ("New"); });
          } },
        { "preset overwrite", true,
          [&] (const juce::File& f) {
              return presetCommand (f, [&] (TestProcessor& p) {
                  selectUser1 (p);
                  p.stateManager.getParamManager().getParameter (gainIndex).setValue (true, 40.0);
                  return PresetCommands (p).overwriteUserPreset ("Mine");
              });
          } },
        { "preset delete", true,
          [&] (const juce::File& f) {
              return presetCommand (f, [&] (TestProcessor& p) {
                  selectUser1 (p);
                  return PresetCommands (p).deleteCurrentUserPreset();
              });
          } },
    };

    // The preset commands say so in the words of a full preset list.
    auto presetShapes = shapes;
    for (auto& shape : presetShapes)
        if (! shape.savesLand)
            shape.readersReason = "preset list is full";

    runTable (file, shapes, { kinds[0] });
    runTable (file, presetShapes, { kinds[1], kinds[2], kinds[3] });
}

TEST (WrittenDocumentsReadBack, ALoadRecordsTheDefaultsAFileLacksOnlyWhereTheyFitAndNeverRewritesAFileWithNothingToAdd)
{
    const auto file = settingsFile();
    const juce::String defaults ("<rendering always_highest_quality=\"no\"/>"
                                 "<on_load AAX_stepped_force_old_behavior=\"0\" AAX_useLegacyPluginID=\"0\"/>");
    const juce::String mine ("<presets><preset _No_=\"1000\" _Name_=\"Mine\" gain=\"30.0\"/>");
    const auto foreign = "<preset _No_=\"5000\" _Name_=\"Someone else's\" gain=\"1.0\" note=\""
                         + juce::String::repeatedString ("n", 180) + "\"/>";
    const juce::String closing ("</presets>");

    // clang-format off
    const std::vector<Shape> shapes = {
        { "one line at the cap, without the defaults", oneLineAtTheCap (mine, foreign, closing),            false, "" },
        { "one line at the cap, with the defaults",    oneLineAtTheCap (defaults + mine, foreign, closing), false, "" },
        { "small, with the defaults",                  settingsXmlHeader + "<MorveltLabs>" + defaults + mine + closing + "</MorveltLabs>", false, "" },
        { "small, without the defaults",               settingsXmlHeader + "<MorveltLabs>" + mine + closing + "</MorveltLabs>", true, "" },
    };
    // clang-format on

    const SaveKind load { "load", false, [] (const juce::File& f) {
                             const auto before = fileBytes (f);
                             TestProcessor p;
                             const bool written = fileBytes (f) != before;
                             const juce::ScopedLock sl (p.stateManager.mutex);
                             const juce::ScopedLock fl (settingsFileLock);
                             EXPECT_EQ (p.stateManager.getParamManager().loadUserPresets (productFile), 1)
                                 << "the user preset reads back";
                             return Save { written, {} };
                         } };
    runTable (file, shapes, { load });
}
