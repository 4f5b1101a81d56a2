/*
 * Tests a set of shared typefaces that exists only while somebody holds it. Holders count
 * references: the first one builds the store, later ones get the same object, and the last one to
 * go releases it, so the next request builds a new one. The fixture checks before each test that
 * no earlier holder is left, because a surviving store would falsify the lifetime tests. Fonts
 * taken from the store must outlive it, which is checked by drawing text into an image and
 * counting dark pixels. The same pixel count serves to check the separate icon typeface.
 */
#include <gtest/gtest.h>

#include "ui/FontStore.h"
#include "ui/IconTypeface.h"
#include "ui/LookAndFeelCustom.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <thread>
#include <vector>

namespace
{
// Number of pixels darker than mid-grey after drawing text in black on white.
int countInkPixels (const juce::Font& font, const juce::String& text)
{
    // A software image is requested explicitly, so the pixels are drawn and read in memory without
    // a native image type.
    juce::Image image (juce::Image::ARGB, 200, 60, true, juce::SoftwareImageType());
    {
        // The scope closes the Graphics object before the pixels are counted.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    }

    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++ink;
    return ink;
}

// Every test starts and ends with no store alive.
struct FontStoreTest : ::testing::Test
{
    // The temporary holder counts itself, so 1 means that nobody else holds the store. It is gone
    // at the end of the statement, and the test body starts without a store.
    void SetUp() override { ASSERT_EQ (FontStore::Holder().getReferenceCount(), 1) << "a store left alive"; }
};
} // namespace

TEST_F (FontStoreTest, HoldsTheTenOpenSansFacesInMemberOrder)
{
    const FontStore::Holder store;

    // clang-format off
    struct Member { juce::Typeface::Ptr FontStore::*member; const char* weight; bool italic; };
    // clang-format on
    const Member members[] = {
        { &FontStore::light, "light", false },         { &FontStore::lightItalic, "light", true },
        { &FontStore::regular, "regular", false },     { &FontStore::italic, "", true },
        { &FontStore::semiBold, "semibold", false },   { &FontStore::semiBoldItalic, "semibold", true },
        { &FontStore::bold, "bold", false },           { &FontStore::boldItalic, "bold", true },
        { &FontStore::extraBold, "extrabold", false }, { &FontStore::extraBoldItalic, "extrabold", true },
    };

    for (const auto& m : members)
    {
        const auto& typeface = store->*m.member;
        ASSERT_NE (typeface, nullptr) << m.weight;
        EXPECT_EQ (typeface->getName(), "Open Sans");
        // Lower case without spaces and hyphens makes spellings such as "Semi-Bold Italic" and
        // "SemiBold Italic" equal, so the check does not depend on how a face writes its style.
        const auto style = typeface->getStyle().toLowerCase().removeCharacters (" -");
        EXPECT_EQ (style.contains ("italic"), m.italic) << style;
        // The weight has to stand at the start: a search anywhere in the style would also find
        // "bold" in "semibold" and "extrabold".
        EXPECT_TRUE (style.startsWith (m.weight)) << style;
    }
}

TEST_F (FontStoreTest, IsSharedWhileHeldThenBuiltAfresh)
{
    // Declared outside the inner scope so that it survives both holders, and with it the typeface
    // it refers to.
    juce::Font oldFont;
    {
        const FontStore::Holder first;
        const FontStore::Holder user;
        EXPECT_EQ (&user.get(), &first.get());
        EXPECT_EQ (FontStore::getInstance()->regular, first->regular);
        EXPECT_EQ (FontStore::getRegularFont (14.0f).getTypefacePtr(), first->regular);
        // Keeps the first store's Regular typeface alive, so the rebuilt one cannot share its address.
        oldFont = FontStore::getRegularFont (14.0f);
    }

    // Both earlier holders are gone here, so this one has to build a new store with new typefaces.
    const FontStore::Holder second;
    ASSERT_NE (second->regular, nullptr);
    EXPECT_NE (second->regular.get(), oldFont.getTypefacePtr().get());
    EXPECT_EQ (FontStore::getRegularFont (14.0f).getTypefacePtr(), second->regular);
}

TEST_F (FontStoreTest, LookAndFeelKeepsTheStoreAliveForItsLifetime)
{
    // Holding this pointer past the look-and-feel keeps the old typeface's address in use, so a
    // different address at the end proves that a new store was built.
    juce::Typeface::Ptr typefaceOfItsStore;
    {
        LookAndFeelCustom lookAndFeel;
        typefaceOfItsStore = lookAndFeel.getTypefaceForFont (juce::Font());
        ASSERT_NE (typefaceOfItsStore, nullptr);
        EXPECT_EQ (FontStore::getInstance()->regular, typefaceOfItsStore) << "the look-and-feel's store";
    }
    // With the look-and-feel destroyed nothing holds the old store, so this call gets a freshly
    // built one.
    EXPECT_NE (FontStore::getInstance()->regular, typefaceOfItsStore) << "released with its last holder";
}

TEST_F (FontStoreTest, ConcurrentFirstRequestsBuildOneStore)
{
    std::vector<FontStore*> seen (8, nullptr);
    // The optionals start empty, so each holder is constructed inside its thread by emplace() and
    // then lives until the test ends. Holders local to the threads could let the store be released
    // and rebuilt in between. The vectors are sized beforehand and each thread writes only to its
    // own index, so no lock is needed.
    std::vector<std::optional<FontStore::Holder>> holders (seen.size());
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, &holders, i] { seen[i] = &holders[i].emplace().get(); });
    // All threads must have finished before the recorded pointers are read.
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    for (auto* s : seen)
        EXPECT_EQ (s, seen[0]);
}

TEST_F (FontStoreTest, GettersLimitTheHeightAndCarryTheirTypeface)
{
    // clang-format off
    struct Case { juce::Font (*getter) (float); juce::Typeface::Ptr FontStore::*member; float height; float expected; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { &FontStore::getRegularFont,  &FontStore::regular,  0.01f,    0.1f },
        { &FontStore::getRegularFont,  &FontStore::regular,  20000.0f, 10000.0f },
        { &FontStore::getSemiBoldFont, &FontStore::semiBold, 22.5f,    22.5f },
        { &FontStore::getBoldFont,     &FontStore::bold,     14.0f,    14.0f },
        // clang-format on
    };

    // Held for the whole loop, so the getters and the member pointers refer to the same store.
    const FontStore::Holder store;
    for (const auto& c : cases)
    {
        const auto font = c.getter (c.height);
        // Heights are limited to the range from 0.1 to 10000: 0.01 is raised to 0.1 and 20000 is
        // cut to 10000, while 14 and 22.5 pass unchanged.
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << c.height;
        EXPECT_EQ (font.getTypefacePtr(), store->*c.member) << c.height;
        EXPECT_EQ (font.getTypefaceName(), (store->*c.member)->getName());
        EXPECT_EQ (font.getTypefaceStyle(), (store->*c.member)->getStyle());
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    }
}

TEST_F (FontStoreTest, FontTakenBeforeReleaseStillDraws)
{
    juce::Font font;
    int before = 0;
    {
        const FontStore::Holder store;
        font = FontStore::getBoldFont (30.0f);
        before = countInkPixels (font, "Gravlow");
    }

    // Guards the comparison that follows: if nothing were drawn at all, zero would equal zero and
    // prove nothing.
    EXPECT_GT (before, 100);
    // The store has been released by now, so the same amount of ink shows that the font keeps its
    // own reference to the typeface.
    EXPECT_EQ (countInkPixels (font, "Gravlow"), before);
}

TEST (IconTypeface, IsOneSharedTypefaceWithTheIconGlyphs)
{
    const auto icons = getIconTypeface();
    ASSERT_NE (icons, nullptr);
    // A second call must return the same object and not load the typeface again. The icons are
    // then drawn 40 units high, and each has to leave more than 50 dark pixels, so a blank glyph
    // fails.
    EXPECT_EQ (getIconTypeface(), icons);
    EXPECT_EQ (icons->getName(), "FontAwesome");

    // A few icons of the 4.4 set: cog, undo, repeat (redo), question circle, times.
    for (int codePoint : { 0xf013, 0xf0e2, 0xf01e, 0xf059, 0xf00d })
        EXPECT_GT (countInkPixels (juce::Font (icons).withHeight (40.0f),
                                   juce::String::charToString ((juce::juce_wchar) codePoint)),
                   50)
            << std::hex << codePoint;
}
