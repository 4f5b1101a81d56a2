/*
 * Checks how a help key becomes a title and a description when several sources know it, and what
 * the overlay does with the result. The tests fill the overlay's XML and JSON members directly,
 * then either ask findHelpEntry for the two texts or register help areas and have the tip shown
 * for one of them by index. The last test resizes the overlay, which sets the tip's width limit
 * and forgets the current area.
 */
#include <gtest/gtest.h>

#include "overlays/DynamicHelpOverlay.h"

#include <vector>

namespace
{
// Parses test data. A parse error is reported together with its text but does not stop the test,
// since a fatal assertion cannot be used in a function that returns a value.
juce::var json (const char* text)
{
    juce::var parsed;
    EXPECT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << text;
    return parsed;
}

struct Entry
{
    juce::String title, description;
};

Entry lookUp (const DynamicHelpOverlay& overlay, const juce::String& key)
{
    // Both strings start empty, so a key that no source knows compares equal to two empty texts.
    Entry e;
    overlay.findHelpEntry (key, e.title, e.description);
    return e;
}
} // namespace

TEST (DynamicHelpLookup, LaterSourcesOverrideEarlierOnesKeyByKey)
{
    DynamicHelpOverlay overlay;
    // The keys overlap on purpose: alpha is in both XMLs and in two JSON sources, beta only in the
    // product and user JSON, and onlyXml in a single source. Each expected text names its origin,
    // so a failure shows which source won.
    overlay.productHelpXml = juce::parseXML (R"(<helpResources>
        <alpha title="product xml"><![CDATA[from the product xml]]></alpha>
        <onlyXml title="only xml">xml text</onlyXml>
        </helpResources>)");
    overlay.frameworkHelpXml =
        juce::parseXML (R"(<helpResources><ALPHA title="framework xml">fw xml</ALPHA></helpResources>)");
    overlay.productHelpJson = json (R"({"help": {"alpha": {"title": "product json", "description": "pj"},
                                                 "beta":  {"title": "product beta", "description": "pb"}}})");
    overlay.frameworkHelpJson = json (R"({"help": {"alpha": {"title": "framework json", "description": "fj"}}})");
    overlay.userHelpJson = json (R"({"help": {"beta": {"title": "user beta", "description": "ub"}}})");

    struct Case
    {
        const char* key;
        const char* title;
        const char* description;
    };
    const std::vector<Case> cases = {
        { "alpha", "framework json", "fj" }, // framework JSON over product JSON over both XMLs
        { "beta", "user beta", "ub" },       // the user file over everything
        { "onlyXml", "only xml", "xml text" },
        { "ONLYXML", "only xml", "xml text" }, // XML tags match ignoring case
        { "gamma", "", "" },                   // in no source
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto e = lookUp (overlay, c.key);
        EXPECT_EQ (e.title, c.title) << c.key;
        EXPECT_EQ (e.description, c.description) << c.key;
    }

    // JSON keys match exactly.
    EXPECT_EQ (lookUp (overlay, "Beta").title, "");

    // Without the JSON sources the framework XML is the last word for its key.
    overlay.productHelpJson = overlay.frameworkHelpJson = overlay.userHelpJson = juce::var();
    // The framework's tag is spelt ALPHA, so this shows that it replaces the product's alpha
    // although the case differs.
    EXPECT_EQ (lookUp (overlay, "alpha").title, "framework xml");
    EXPECT_EQ (lookUp (overlay, "alpha").description, "fw xml");
}

TEST (DynamicHelpLookup, MissingPartsShowTheirFixedTextsAndMalformedEntriesAreSkipped)
{
    DynamicHelpOverlay overlay;
    overlay.productHelpXml = juce::parseXML (R"(<helpResources><noTitle>described</noTitle></helpResources>)");
    overlay.frameworkHelpJson = json (R"({"help": {"base": {"title": "Base", "description": "base text"}}})");

    struct Case
    {
        const char* userFile;
        const char* key;
        const char* title;
        const char* description;
    };
    // Only the user file changes from row to row; the product XML and the framework's "base" entry
    // stay underneath. A user entry replaces the whole entry below it and is not merged with it:
    // with only a description given, the title becomes "Error: title" and not the framework's
    // "Base". Where "Base" is expected, the user file was passed over.
    const std::vector<Case> cases = {
        { "{}", "noTitle", "Warning: Missing headline", "described" },
        { R"({"help": {"base": {"title": "Mine"}}})", "base", "Mine", "Error: description" },
        { R"({"help": {"base": {"description": "mine"}}})", "base", "Error: title", "mine" },
        { R"({"help": {"base": {}}})", "base", "Error: title", "Error: description" },
        // Members that are not strings count as missing.
        { R"({"help": {"base": {"title": 5, "description": ["x"]}}})", "base", "Error: title", "Error: description" },
        // An entry that is not an object, or a "help" that is not one, changes nothing.
        { R"({"help": {"base": "Mine"}})", "base", "Base", "base text" },
        { R"({"help": ["base"]})", "base", "Base", "base text" },
        { R"([{"help": {"base": {"title": "Mine"}}}])", "base", "Base", "base text" },
        // An empty title hides the tip (the overlay shows none for it).
        { R"({"help": {"base": {"title": "", "description": "d"}}})", "base", "", "d" },
    };
    for (const auto& c : cases)
    {
        overlay.userHelpJson = json (c.userFile);
        const auto e = lookUp (overlay, c.key);
        EXPECT_EQ (e.title, c.title) << c.userFile;
        EXPECT_EQ (e.description, c.description) << c.userFile;
    }
}

TEST (DynamicHelpLookup, AKeyWithoutATitleShowsNoTip)
{
    DynamicHelpOverlay overlay;
    overlay.productHelpJson =
        json (R"({"help": {"empty": {"title": "", "description": "d"}, "full": {"title": "T"}}})");
    // Areas are addressed by the order in which they are added, so "full" is number 3.
    overlay.addHelpArea ({ 0, 0, 10, 10 }, "empty", 0);
    overlay.addHelpArea ({ 10, 0, 10, 10 }, "missing", 0);
    overlay.addHelpArea ({ 20, 0, 10, 10 }, "", 0);
    overlay.addHelpArea ({ 30, 0, 10, 10 }, "full", 0);

    // Areas 0 to 2 have an empty title, an unknown key and an empty key. 7 and -1 lie outside the
    // four areas and must show nothing either.
    for (int i : { 0, 1, 2, 7, -1 })
    {
        overlay.currentArea = i;
        overlay.showTipForArea();
        EXPECT_FALSE (overlay.tip.isVisible()) << i;
    }

    overlay.currentArea = 3;
    overlay.showTipForArea();
    EXPECT_TRUE (overlay.tip.isVisible());
    EXPECT_EQ (overlay.tip.title, "T");
    EXPECT_EQ (overlay.tip.textField.getText(), "Error: description");
    EXPECT_EQ (overlay.tip.area, juce::Rectangle<int> (30, 0, 10, 10));
}

TEST (DynamicHelpLookup, TheOverlayTakesNoClicksAndItsWidthBoundsTheTip)
{
    DynamicHelpOverlay overlay;
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    overlay.tip.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (overlay.getCachedComponentImage(), nullptr); // not buffered to an image

    struct Case
    {
        int width, maxWidth;
    };
    // The limits fit five twelfths of the width, fraction dropped, with a ceiling of 360: 764
    // gives 318.33 and so 318, 400 gives 166.67 and so 166, and 2000 would give 833. Each width
    // differs from the one before, because setting an unchanged size does not call resized().
    for (const auto& c : { Case { 764, 318 }, Case { 400, 166 }, Case { 2000, 360 }, Case { 0, 0 } })
    {
        // Both indices are set to a real-looking area before each resize, so that the -1 below can
        // only come from the resize.
        overlay.currentArea = overlay.shownArea = 2;
        overlay.setSize (c.width, 300);
        EXPECT_EQ (overlay.tip.maxWidth, c.maxWidth) << c.width;
        EXPECT_EQ (overlay.currentArea, -1) << c.width;
        EXPECT_EQ (overlay.shownArea, -1) << c.width;
    }
}
