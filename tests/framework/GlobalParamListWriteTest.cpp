#include <gtest/gtest.h>

#include "framework/GlobalParamList.h"
#include "framework/SettingsXml.h"
#include "support/Watchdog.h"

// The maker-wide settings written into a document that holds far more than they do: a setting of
// a few hundred thousand children, as another program may have left it, gets its value after its
// other children, which stay in their order. Each child is looked at once: a writer that finds
// children by index from the start of the list needs minutes for this.

TEST (GlobalParamListWrite, ASettingOfManyChildrenGetsItsValueAndKeepsItsOtherChildrenInOrder)
{
    constexpr int kept = 100000;
    juce::XmlElement root ("MorveltLabs");
    root.createNewChildElement ("otherProduct")->addTextElement ("keep");
    auto* setting = root.createNewChildElement ("MouseSensitivity");
    // Added from the front, so that building the document takes no longer than writing it.
    for (int i = kept; --i >= 0;)
    {
        setting->prependChildElement (juce::XmlElement::createTextElement ("old " + juce::String (i)));
        auto* child = new juce::XmlElement ("child");
        child->setAttribute ("i", i);
        setting->prependChildElement (child);
    }

    auto settings = GlobalParamList::createMakerWideSettings();
    settings->getParameter (1).setValue (true, 170.0);
    {
        const gravlow::test::Watchdog watchdog ("writing the settings into a setting of 200000 children", 60);
        settings->writeToXml (root);
    }

    ASSERT_EQ (findChildIgnoringCase (root, "mouseSensitivity"), setting) << "no second element";
    int next = 0, texts = 0;
    for (auto* child : setting->getChildIterator())
    {
        if (child->isTextElement())
        {
            ++texts;
            EXPECT_EQ (child->getText(), "170");
            EXPECT_EQ (child->getNextElement(), nullptr) << "the value comes last";
        }
        else
        {
            ASSERT_EQ (child->getIntAttribute ("i", -1), next) << "in their order";
            ++next;
        }
    }
    EXPECT_EQ (next, kept);
    EXPECT_EQ (texts, 1);
    EXPECT_EQ (findChildIgnoringCase (root, "otherProduct")->getAllSubText(), "keep");
}
