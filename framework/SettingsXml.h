#pragma once

#include "framework/FileReplace.h"
#include "framework/OutsideXml.h"

#include <juce_core/juce_core.h>

/** The building blocks of the settings and preset files: the maker folder, the one XML text
    format of every file this system writes, attributes of named child elements, and file times. */

/** The root element of every settings file and of the product's presets. */
constexpr const char* settingsRootName = "MorveltLabs";

/** UTF-8 header, no document type, lines wrapped at 255 characters, CR LF line ends. */
extern const juce::XmlElement::TextFormat xmlFileFormat;

/** The maker folder ("Morvelt Labs" in the user's configuration folder, UserFolders::getConfigFolder),
    followed by "/" and fileName when fileName is not empty. Empty when no configuration folder is
    found: then nothing is read or saved. */
juce::String getMakerFolderPath (const juce::String& fileName = {});

/** Creates the maker folder (with its parents) when it is missing; true when it exists afterwards. */
bool ensureMakerFolderExists();

/** A settings file ("global.conf", a product's settings file) read as outside input: missing,
    read (root set), or refused with the reason. A document whose root is not "MorveltLabs" is
    refused too: it is not ours to read or replace. */
OutsideXml::FileResult readSettingsDocument (const juce::File& file);

/** Sets attribute key of the first child of parent named childName (ignoring case), appending the
    child at the end when there is none. The attribute is replaced in place or appended. */
void setChildAttribute (juce::XmlElement& parent, const juce::String& childName, const juce::String& key,
                        const juce::String& value);

/** Starting at firstChild, the first element named childName (ignoring case); within it attribute
    key, else fallbackKey (when not empty). When one is found: out = its value and true; else false
    with out untouched. Attribute names compare exactly. */
bool getChildAttribute (const juce::XmlElement* firstChild, const juce::String& childName, const juce::String& key,
                        const juce::String& fallbackKey, juce::String& out);

/** The file's modification time in milliseconds (seconds * 1000 + nanoseconds / 1000000, read with
    stat so that two writes within one second differ); 0 when the path is empty or cannot be examined. */
juce::int64 getFileModificationTimeMs (const juce::String& path);

/** Writes element to file with xmlFileFormat through FileReplace::replace: a fresh file renamed
    over the old one, so that no reader (and no crash) ever sees a part of it; a link or a
    read-only file in its place is left as it is. The bytes go through readSettingsDocument's own
    gate first (cap, XML limits, root): a document its reader would refuse is not written, and
    the file stays as it was. The caller of a read-modify-write holds the MakerFolderLock. On
    failure problem (when given) says why, and refusedByReader (when given) tells whether the gate
    refused it (for the documents written here: it would hold more than the reader takes); on success written (when given) is the new
    file's stamp. */
bool writeXmlFile (const juce::XmlElement& element, const juce::File& file, juce::String* problem = nullptr,
                   FileReplace::FileStamp* written = nullptr, bool* refusedByReader = nullptr);

/** The first child element of parent named name, ignoring case; null when there is none. */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name);

/** Reads a double written by the framework's XML writer ("20.0") with the framework's text-to-double
    reading (text without a number reads as 0); false only when the result is not finite. */
bool readRawDouble (const juce::String& text, double& out);
