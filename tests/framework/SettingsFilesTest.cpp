/*
 * Runs the maker-wide settings file and the product settings document against real files in the
 * maker folder. Maker-wide settings are objects that each keep their own values and the stamp of
 * the file they last saw, so two of them can stand for two programs. The product settings go
 * through static functions that share one document in memory, which is filled from the file when
 * absent and reread on a refresh. Tests therefore release that document whenever the next call has
 * to look at the disk. Throughout, a save must keep what others wrote and must refuse a file it
 * cannot parse.
 */
#include <gtest/gtest.h>

#include "framework/DiscreteParameter.h"
#include "framework/GlobalParamList.h"
#include "framework/ParamManager.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/GlobalSettingIds.h"

using gravlow::test::makerFile;

namespace
{
// clang-format off
juce::File makerFolder() { return juce::File (getMakerFolderPath()); }
// clang-format on

/** Every test starts with no maker folder and no settings document in memory, and leaves none. */
class SettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting the folder is not enough: the document and its stamp outlive a test, and a
        // leftover document would answer reads without touching the disk.
        makerFolder().deleteRecursively();
        ProductSettings::releaseSettingsDocument();
        settingsLoadedStamp = {};
    }
    // Nothing is left for the tests of other suites: some cases leave files that cannot be read.
    void TearDown() override
    {
        ProductSettings::releaseSettingsDocument();
        makerFolder().deleteRecursively();
    }

    juce::String productFile { "KZR Gravlow.conf" };
    // Starts empty; the first ProductSettings call that is given it fills in the full path, and
    // later calls pass it back.
    juce::String productPath;
};

juce::String elementText (const juce::File& file, const juce::String& name)
{
    const auto root = juce::parseXML (file);
    if (root == nullptr)
        return "<no root>";
    auto* e = findChildIgnoringCase (*root, name);
    return e == nullptr ? juce::String ("<missing>") : e->getAllSubText();
}
} // namespace

//==============================================================================
TEST_F (SettingsFiles, FirstRunCreatesFolderAndGlobalFileWithDefaults)
{
    ASSERT_FALSE (makerFolder().exists());
    EXPECT_TRUE (getMakerFolderPath ("global.conf").endsWith ("/Morvelt Labs/global.conf"));

    auto settings = GlobalParamList::createMakerWideSettings();
    const auto file = makerFile ("global.conf");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (settings->fullPath, file.getFullPathName());
    EXPECT_FALSE (settings->lastStamp.isMissing());
    // The stamp is taken after the object's own write, so the next check does not mistake the
    // newly created file for another program's change.
    EXPECT_EQ (settings->lastStamp, FileReplace::stampOf (file.getFullPathName()));

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "MorveltLabs");
    // Six fixed defaults for seven elements: the last one, the id, is random and is checked by its
    // form below.
    const char* expected[] = { "velocity", "100", "no", "no", "no", "no" };
    const auto& ids = gravlow::test::globalSettingIds;
    ASSERT_EQ (root->getNumChildElements(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (root->getChildElement (i)->getTagName(), ids[i]);
        if (i < 6)
            EXPECT_EQ (root->getChildElement (i)->getAllSubText(), expected[i]) << ids[i];
    }
    const auto id = root->getChildElement (6)->getAllSubText();
    EXPECT_TRUE (id.containsOnly ("0123456789")) << id;
    // Below 100000000 means at most eight digits, which still fits an int, as getIntValue needs.
    EXPECT_LT (id.getLargeIntValue(), 100000000);

    // The random id is read back from then on, exactly.
    auto again = GlobalParamList::createMakerWideSettings();
    EXPECT_EQ (again->getParameter (6).getValueText(), id);
}

TEST_F (SettingsFiles, FilesUseUtf8HeaderCrLfAndWideLines)
{
    auto settings = GlobalParamList::createMakerWideSettings();
    // The file is loaded as raw bytes so that the exact line endings can be checked.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (makerFile ("global.conf").loadFileAsData (bytes));
    const juce::String text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MorveltLabs>\r\n")) << text;
    EXPECT_TRUE (text.endsWith ("</MorveltLabs>\r\n"));
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\n')
            ASSERT_EQ (text[i - 1], '\r') << "a bare line feed at " << i;

    // A long attribute line is not wrapped at the framework's 60 characters.
    juce::XmlElement root ("MorveltLabs");
    // The text looked for below is 83 characters long: 12 for the opening tag name, 20 for each of
    // three attributes and 11 up to the end of attribute3. Wrapping at 60 would put a line break
    // inside it.
    for (int i = 0; i < 8; ++i)
        root.setAttribute ("attribute" + juce::String (i), "value" + juce::String (i));
    ASSERT_TRUE (writeXmlFile (root, makerFile ("wide.xml")));
    const auto wide = makerFile ("wide.xml").loadFileAsString();
    EXPECT_TRUE (
        wide.contains ("<MorveltLabs attribute0=\"value0\" attribute1=\"value1\" attribute2=\"value2\" attribute3"));
}

TEST_F (SettingsFiles, GlobalFileValuesAreParsedLimitedOrIgnored)
{
    // clang-format off
    struct Case { const char* text; int expected; };
    // clang-format on
    for (const auto& c : { Case { "150", 150 }, Case { "250", 200 }, Case { "fast", 100 }, Case { "nan", 100 } })
    {
        // SetUp removed the folder, and the file has to exist before the settings are created, or
        // they would write their defaults instead of reading it.
        makerFolder().createDirectory();
        makerFile ("global.conf")
            .replaceWithText (juce::String ("<?xml version=\"1.0\"?>\n<morveltlabs><MOUSESENSITIVITY>") + c.text
                              + "</MOUSESENSITIVITY><USEOPENGL>yes</USEOPENGL>" + "<id>98765432</id></morveltlabs>");
        // The element names differ in case from the ones the program writes and are still found.
        // Of the numbers, 150 is kept, 250 is limited to 200, and "fast" and "nan" leave the
        // default of 100.
        auto settings = GlobalParamList::createMakerWideSettings();
        EXPECT_EQ (settings->getParameter (1).getIntValue(), c.expected) << c.text;
        EXPECT_EQ (settings->getParameter (2).getValueText(), "yes");
        EXPECT_EQ (settings->getParameter (6).getIntValue(), 98765432);
    }
}

TEST_F (SettingsFiles, GlobalWriteKeepsForeignContentAndReplacesOnlyTexts)
{
    makerFolder().createDirectory();
    makerFile ("global.conf")
        .replaceWithText ("<MorveltLabs><otherProduct mode=\"3\">keep</otherProduct>"
                          "<SliderMode>linear<note/></SliderMode></MorveltLabs>");

    auto settings = GlobalParamList::createMakerWideSettings();
    EXPECT_EQ (settings->getParameter (0).getValueText(), "linear");
    // A real change of value, so that the save has to replace the text inside an element that also
    // holds a child element.
    settings->getParameter (0).setValueFromText ("velocity");
    ASSERT_TRUE (settings->save());

    const auto root = juce::parseXML (makerFile ("global.conf"));
    ASSERT_NE (root, nullptr);
    auto* other = root->getChildByName ("otherProduct");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getAllSubText(), "keep");
    EXPECT_EQ (other->getStringAttribute ("mode"), "3");
    auto* slider = root->getChildByName ("SliderMode");
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getAllSubText(), "velocity");
    EXPECT_NE (slider->getChildByName ("note"), nullptr) << "element children stay";
    // Eight is otherProduct plus the seven settings: SliderMode is reused under its own spelling
    // and the six settings the file lacked are added. A second slider element would make nine.
    EXPECT_EQ (root->getNumChildElements(), 8) << "no second sliderMode element";

    // A file that cannot be read is the user's to mend: it is never replaced.
    makerFile ("global.conf").replaceWithText ("this is not xml");
    // The object still holds good values from its earlier load, so the refusal has to come from
    // looking at the file again when saving.
    EXPECT_FALSE (settings->save());
    EXPECT_EQ (makerFile ("global.conf").loadFileAsString(), "this is not xml");
}

TEST_F (SettingsFiles, AnotherWritersChangeIsPickedUpAtTheNextCheckButOwnSaveIsNot)
{
    auto mine = GlobalParamList::createMakerWideSettings();
    auto theirs = GlobalParamList::createMakerWideSettings();
    juce::int64 clock = 1000000;
    // The first check starts the one-second interval at this time. The clock is passed in, so the
    // test can move it forward without waiting.
    mine->reloadIfModified (clock);

    // Within the same clock tick as the file's creation: the file's stamp (inode, size, change
    // time) still tells the versions apart, so no pause is needed.
    theirs->getParameter (1).setValueFromText ("42");
    ASSERT_TRUE (theirs->save());

    // 500 ms after the last check is too early to look at the file, so the old 100 stays; 1500 ms
    // is late enough and brings in 42.
    mine->reloadIfModified (clock + 500);
    EXPECT_EQ (mine->getParameter (1).getIntValue(), 100) << "checks at most once a second";
    mine->reloadIfModified (clock + 1500);
    EXPECT_EQ (mine->getParameter (1).getIntValue(), 42);

    // Own save: no reload, so an unsaved change in memory stays.
    mine->getParameter (3).setValueFromText ("yes");
    ASSERT_TRUE (mine->save());
    mine->getParameter (1).setValueFromText ("77");
    // The interval has passed again, so it is the stamp recorded by the save that prevents a
    // reload. A reload would put back the file's 42 in place of 77.
    mine->reloadIfModified (clock + 3000);
    EXPECT_EQ (mine->getParameter (1).getIntValue(), 77);

    // The first check made by this instance: it finds the other one's save, which shows that the
    // change reached the file.
    theirs->reloadIfModified (clock + 3000);
    EXPECT_EQ (theirs->getParameter (3).getValueText(), "yes");
}

TEST_F (SettingsFiles, ChildAttributesByNameIgnoringCaseAndKeyExactly)
{
    juce::XmlElement root ("MorveltLabs");
    // The first call creates the element; the next two find it despite the different case, so its
    // first spelling stays and no sibling is added.
    setChildAttribute (root, "Rendering", "always_highest_quality", "no");
    setChildAttribute (root, "RENDERING", "always_highest_quality", "yes");
    setChildAttribute (root, "rendering", "other", "1");
    ASSERT_EQ (root.getNumChildElements(), 1);
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "Rendering");
    EXPECT_EQ (root.getChildElement (0)->getStringAttribute ("always_highest_quality"), "yes");

    juce::String out = "untouched";
    EXPECT_TRUE (getChildAttribute (root.getFirstChildElement(), "rendering", "other", {}, out));
    EXPECT_EQ (out, "1");
    // The fourth argument is a second key, tried when the first is absent: "missing" is not there,
    // so the value of "other" is returned.
    EXPECT_TRUE (getChildAttribute (root.getFirstChildElement(), "rendering", "missing", "other", out));
    EXPECT_EQ (out, "1");
    out = "untouched";
    // Element names match in any case but attribute keys do not, so "OTHER" is not found. On
    // failure the output keeps what it held, so a caller can set a default beforehand.
    EXPECT_FALSE (getChildAttribute (root.getFirstChildElement(), "rendering", "OTHER", {}, out));
    EXPECT_FALSE (getChildAttribute (root.getFirstChildElement(), "nosuch", "other", {}, out));
    EXPECT_EQ (out, "untouched");
}

//==============================================================================
TEST_F (SettingsFiles, SetSettingWritesOnlyRealChanges)
{
    // With no folder yet, this first call creates the folder and the file and fills in
    // productPath.
    ProductSettings::setSetting (productFile, productPath, "rendering", "always_highest_quality", "no");
    const auto file = makerFile (productFile);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (productPath, file.getFullPathName());

    const auto generation = settingsGeneration.load();
    const auto before = file.loadFileAsString();
    file.setLastModificationTime (juce::Time (2000, 1, 1, 0, 0)); // a write would move it
    // Read back from the file rather than compared with the date set above, so that rounding by
    // the file system does not matter.
    const auto timeBefore = getFileModificationTimeMs (file.getFullPathName());

    ProductSettings::setSetting (productFile, productPath, "rendering", "always_highest_quality", "no");
    EXPECT_EQ (settingsGeneration.load(), generation);
    EXPECT_EQ (getFileModificationTimeMs (file.getFullPathName()), timeBefore);

    ProductSettings::setSetting (productFile, productPath, "rendering", "always_highest_quality", "yes");
    // At least one step, not exactly one: the test relies on the generation moving, not on how
    // far.
    EXPECT_GE (settingsGeneration.load(), generation + 1);
    EXPECT_NE (file.loadFileAsString(), before);

    // clang-format off
    juce::String out;
    ASSERT_TRUE (ProductSettings::getSetting (productFile, productPath, "RENDERING", "always_highest_quality", {}, out));
    EXPECT_EQ (out, "yes");
    // The second key also works through the document: "missing" is absent, so the other key's
    // value is returned. With an empty second key the same lookup fails.
    ASSERT_TRUE (ProductSettings::getSetting (productFile, productPath, "rendering", "missing", "always_highest_quality", out));
    EXPECT_EQ (out, "yes");
    EXPECT_FALSE (ProductSettings::getSetting (productFile, productPath, "rendering", "missing", {}, out));
    // clang-format on
}

TEST_F (SettingsFiles, GetSettingDoesNotReloadAPresentDocumentButRefreshDoes)
{
    ProductSettings::setSetting (productFile, productPath, "ui_scale", "value", "1");
    const auto file = makerFile (productFile);
    // Written behind the document's back: reads go on answering 1 from memory until a refresh
    // notices the changed file and loads 2.
    file.replaceWithText ("<MorveltLabs><ui_scale value=\"2\"/></MorveltLabs>");

    juce::String out;
    ASSERT_TRUE (ProductSettings::getSetting (productFile, productPath, "ui_scale", "value", {}, out));
    EXPECT_EQ (out, "1");
    ProductSettings::refreshSettingsDocument (productFile, productPath);
    ASSERT_TRUE (ProductSettings::getSetting (productFile, productPath, "ui_scale", "value", {}, out));
    EXPECT_EQ (out, "2");
}

TEST_F (SettingsFiles, LoadSnapPointsFromTheSnapSectionOrTheDefault)
{
    DiscreteParameter p ("width", "", "", 0, 20, 0, "");
    // The snap section has no entry yet, so the default "5,10" is used; the ends of the range
    // given to p, 0 and 20, are added to it.
    ProductSettings::loadSnapPoints (productFile, productPath, p, "5,10");
    EXPECT_EQ (p.getSnapPointsText(), "0,5,10,20");

    // A stored entry wins over the default. This one divides 0 to 20 into 4 equal steps of 5,
    // which gives 0,5,10,15,20.
    ProductSettings::setSetting (productFile, productPath, snapSectionName, "width", ":0:20:4S");
    ProductSettings::loadSnapPoints (productFile, productPath, p, "5,10");
    EXPECT_EQ (p.getSnapPointsText(), "0,5,10,15,20");
}

TEST_F (SettingsFiles, SetSettingTellsWhetherTheFileHoldsTheValue)
{
    // Written, and unchanged: both held.
    EXPECT_TRUE (ProductSettings::setSetting (productFile, productPath, "on_load", "flag", "0"));
    EXPECT_TRUE (ProductSettings::setSetting (productFile, productPath, "on_load", "flag", "0"));

    // The maker folder replaced by a plain file: the document is still in memory, but neither a
    // changed value nor a new key can be written. Neither is kept in memory.
    const auto folder = makerFolder();
    const auto saved = folder.getSiblingFile ("saved maker folder");
    // This folder lies beside the maker folder, so SetUp does not remove it; one left by an
    // interrupted run would be in the way of the move.
    saved.deleteRecursively();
    ASSERT_TRUE (folder.moveFileTo (saved));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    // One call changes an existing value and the other adds a key, because each has to be undone
    // in memory in its own way when the write fails.
    EXPECT_FALSE (ProductSettings::setSetting (productFile, productPath, "on_load", "flag", "1"));
    EXPECT_FALSE (ProductSettings::setSetting (productFile, productPath, "on_load", "other", "1"));

    juce::String out;
    // No refresh happened, so this reads the document in memory: it must still say 0, as the last
    // successful write did, and not the refused 1.
    EXPECT_TRUE (ProductSettings::getSetting (productFile, productPath, "on_load", "flag", {}, out));
    EXPECT_EQ (out, "0");
    EXPECT_FALSE (ProductSettings::getSetting (productFile, productPath, "on_load", "other", {}, out));

    // A file that cannot be read gives no document at all: nothing is written, and that is told.
    folder.deleteFile();
    // The plain file has to be deleted first to free the name. Releasing the document afterwards
    // makes the next call parse the broken file instead of using the copy in memory.
    ASSERT_TRUE (saved.moveFileTo (folder));
    ProductSettings::releaseSettingsDocument();
    makerFile (productFile).replaceWithText ("<MorveltLabs><on_load flag=");
    EXPECT_FALSE (ProductSettings::setSetting (productFile, productPath, "on_load", "flag", "1"));
}

TEST_F (SettingsFiles, UnreadableProductFilesAreNeverOverwritten)
{
    makerFolder().createDirectory();
    // An empty file, a preset cut off in the middle of an attribute, and bytes that are not text:
    // none of them parses, and the second shows what a user could lose by an overwrite.
    const juce::String contents[] = {
        "",
        "<MorveltLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" freq=\"30", // truncated
        juce::String::fromUTF8 ("\x01\x02\xff\xfe binary \x00", 12),
    };
    for (const auto& content : contents)
    {
        // Released in each round, so that every content is read from the disk and no document from
        // an earlier round can answer.
        ProductSettings::releaseSettingsDocument();
        const auto file = makerFile (productFile);
        file.deleteFile();
        // Created explicitly so that the empty case is an existing file of no length; a missing
        // file would be a first run, where writing a new one is right.
        ASSERT_TRUE (file.create());
        if (content.isNotEmpty())
            file.replaceWithText (content);
        const auto before = file.loadFileAsString();

        ProductSettings::setSetting (productFile, productPath, "rendering", "always_highest_quality", "no");
        juce::String out;
        // The refused value must not linger in memory either, or the program would show a setting
        // that the file does not hold.
        EXPECT_FALSE (
            ProductSettings::getSetting (productFile, productPath, "rendering", "always_highest_quality", {}, out));
        EXPECT_EQ (file.loadFileAsString(), before);
    }
}
