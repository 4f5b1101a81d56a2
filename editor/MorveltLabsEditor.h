#pragma once

// The maker's editor base. It may use display/, engine/, overlays/, skins/, ui/ and framework/.

#include "editor/HostKeyRelay.h"
#include "editor/UpdateCheckRunner.h"
#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/PresetCommands.h"
#include "overlays/InfoBanner.h"
#include "overlays/KZRDialog.h"
#include "overlays/PresetComboBox.h"
#include "skins/LookAndFeelContextMenu.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelToolbar.h"
#include "skins/LookAndFeelToolbarAB.h"
#include "skins/LookAndFeelToolbarSymbol.h"
#include "ui/BetterSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class DynamicHelpOverlay;
class SettingsFolderAccess;

/**
    The editor base under every product editor: the toolbar (undo, redo, preset box and stepping,
    A/B states and copies, help, settings), the tooltip window, the start-up curtain, the
    look-and-feels of the toolbar, the overlays and the context menus, and the editor's own frame
    clock.

    Frame clock: a thread per editor posts one frame message per interval to the message thread
    and waits for it (at most 500 ms) before the next interval starts, and posts none while one is
    still waiting to run, so a busy message thread lowers the frame rate instead of filling the
    queue. The message runs timerThreadCallback, one frame of upkeep, which products override
    (doing their own work first, then calling the base).
    A process-wide registry of live editors lets a message that arrives after its editor has gone
    find that out and do nothing.

    Locks: the frame reads the state manager's history, A/B and preset state under its mutex;
    toolbar commands change the state through the state manager's own locking operations (or
    under its mutex) and tell the host only after every lock is released.

    Look-and-feel: the newest editor's overlay look-and-feel is the process-wide default. An
    editor that closes while it holds the default hands it to another open editor, or resets it
    when it is the last.

    Everything here runs on the message thread except TimerThread::run.
*/
class MorveltLabsEditor : public juce::AudioProcessorEditor,
                          public juce::Slider::Listener,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          public juce::ComboBox::Listener,
                          public juce::ChangeListener,
                          public juce::KeyListener,
                          public juce::ActionListener,
                          public KZRDialog::Listener
{
public:
    /** Builds the editor base for the processor (derived editors only). Reads and writes the
        version, "ui_scale" and "refreshRate" settings and starts the frame clock. */
    explicit MorveltLabsEditor (MorveltLabsAudioProcessor& processor);

    /** Stops the frame clock, leaves the registry and releases the default look-and-feel. Safe from
        inside one of this editor's own frame callbacks: it does not wait for that frame. */
    ~MorveltLabsEditor() override;

    //==============================================================================
    // Framework overrides.

    /** A popup-menu click on an enabled editor opens the context menu. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Opaque black; the product paints over it. */
    void paint (juce::Graphics& g) override;

    /** The toolbar layout. */
    void resized() override;

    /** Keeps the key relay on the host's top component the editor now sits in. */
    void parentHierarchyChanged() override;

    /** The parameter index of a control bound to a parameter, else -1. */
    int getControlParameterIndex (juce::Component& c) override;

    using juce::Component::keyPressed;

    //==============================================================================
    // The editor's own operations, which derived editors override.

    /** One frame of upkeep (the frame clock calls it on the message thread). */
    virtual void timerThreadCallback();

    /** A bound slider's value goes to the processor with history. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Begins the host's gesture and the undo entry of a bound slider. */
    void sliderDragStarted (juce::Slider* slider) override;

    /** Ends the undo entry and the host's gesture of a bound slider. */
    void sliderDragEnded (juce::Slider* slider) override;

    /** The toolbar commands; other buttons do nothing here. */
    void buttonClicked (juce::Button* button) override;

    /** A preset chosen in the preset box. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Command+C copies and Command+V pastes the state (Command is Ctrl on Linux and Windows),
        whatever other modifiers are held with it. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** An overlay asks to be closed: the banner or the dialog that sent it is removed and
        deleted. A message from any other overlay (a banner timing out while a dialog is open)
        leaves the dialog alone. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Carries out what an overlay announces: the preset commands of the preset dialogs (a failure
        is shown in a banner), the settings window's changes, the update check and the product page. The dialog that confirmed is
        still open meanwhile; its change message closes it afterwards. Unknown messages, and
        messages whose dialog is not the one shown, do nothing. */
    void actionListenerCallback (const juce::String& message) override;

    /** Shows the context menu at the mouse: menu (a derived editor's items, or none) followed by
        the base's items (buildContextMenu). Returns at once; the choice arrives later through
        popupMenuCallback, and not at all once the editor has gone. */
    virtual void showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& menu);

    /** Snaps s to 1.0, 1.25 or 1.5, applies it, resizes the editor and stores "ui_scale". */
    virtual void setScale (float s);

    /** Writes uiScale into the look-and-feels and the bound sliders. */
    virtual void applyScale();

    /** setScale (uiScale). */
    virtual void reapplyScale();

    /** uiScale into the overlays shown: the help overlay, the banner, the dialog window and its
        overlay. Every setScale ends with it. */
    void scaleOverlays();

    /** Puts the state text (makeStateText) on the system clipboard. */
    virtual void copyStateToClipboard();

    /** The clipboard's plain text (empty when it holds none) to applyStateText. */
    virtual void pasteStateFromClipboard();

    /** Makes the state a pasted text describes live. The text is outside input: it must be one
        element named after the product ("KZRGravlow"), no longer than maximumStateTextLength,
        without declarations or DTD; anything else changes nothing. Of the element only the saved
        parameters' attributes (read by the preset reader with the parameters' own parsers: C
        locale, non-finite numbers refused, a value that cannot be read keeps the live one) and
        the product's extra attributes are taken; every other attribute and any child is ignored.
        A change is one undo step, and the host is told afterwards. A valid preset name in the
        share code's " _preset_name" attribute then stores the state as a new user preset of that
        name (when no slot has the name and a user slot is free); the name is never kept as a
        state attribute. */
    virtual void applyStateText (const juce::String& text);

    /** Enables or dims the product's controls; called every frame. Empty in the base. */
    virtual void updateControlEnablement();

    /** Drag behaviour of every bound slider.
        @param mode           the global slider mode: 0 velocity, 1 linear
        @param sensitivity    the global mouse sensitivity, 1 .. 200
        @param incrementMode  the "sliderIncrement" / "mode" setting */
    virtual void setSliderMode (int mode, int sensitivity, int incrementMode);

    /** Makes every bound slider's editable text box read-only. */
    virtual void refreshSliders();

    /** A chosen context-menu or state-menu item (never 0). The base carries out the state menu's
        commands (PresetMenuCommand: reset, the preset dialogs, copy, paste and share the state),
        the UI scales (scale100MenuItem ...) and the rename-instance dialog
        (renameInstanceMenuItem); other ids do nothing here. */
    virtual void menuItemChosen (int result, juce::Component* source);

    /** Clears the overlay's help areas and adds the toolbar's: "undoRedo", "presetManagement",
        "abStates", "settings" and "help", each with its tip below. Called when help mode starts
        and on every frame while it is on, so that the areas follow the layout. A product editor
        overrides it to add its own areas after calling this base (DynamicHelpOverlay::addHelpArea,
        in editor coordinates, with the placement of each tip). */
    virtual void registerHelpAreas (DynamicHelpOverlay& overlay);

    /** The dialog window's close button: the window (with its overlay) is deleted at once. */
    void dialogClosed (KZRDialog* dialog) override;

    /** Clamps fps to 5 .. 100 and restarts the frame clock at 1000 / fps ms. */
    virtual void setFrameRate (int fps);

    //==============================================================================
    /** The callback of every editor menu: hands a chosen id to menuItemChosen while the
        component is still a MorveltLabsEditor; 0 (dismissed) is dropped. */
    static void popupMenuCallback (int result, juce::Component* component);

    /** Starts a look-up of the newest version (nothing while one runs). */
    void startUpdateCheck();

    /** Shows overlay in a modal dialog window over the editor, at the editor's scale; a dialog
        still open is deleted first. The editor owns the window, which owns the overlay, and
        listens to both. */
    void showDialog (WindowOverlay* overlay);

    /** A banner over the toolbar with text on (a lighter form of) colour; a click on it sends
        actionKey when that is not empty. A time-out of 0 keeps it until it is closed. A banner
        already shown is deleted first. */
    void showInfoBanner (juce::Colour colour, const juce::String& text, const juce::String& actionKey, int timeoutMs);

    /** The toolbar's settings button: the settings window in a dialog, its controls showing the
        current settings, its "Processing" and "About" texts and its update status written. */
    void openSettingsWindow();

    /** The settings window's check of the maker folder, with the system's elevation tool (a test
        puts in a stand-in). */
    virtual std::unique_ptr<SettingsFolderAccess> makeSettingsFolderAccess();

    /** The context-menu id of "Instance: " (the rename-instance dialog). */
    static constexpr int renameInstanceMenuItem = 99;

    /** The context-menu ids of the UI scales 100 %, 125 % and 150 %. */
    static constexpr int scale100MenuItem = 20, scale125MenuItem = 21, scale150MenuItem = 22;

    /** The longest text that applyStateText reads (a state text is a few hundred characters). */
    static constexpr int maximumStateTextLength = 65536;

    /** The context menu: a copy of menu, then, when scalingAllowed, the "User Interface Scale"
        section (ids 20 to 22, the current scale ticked), the instance name (id 99) and the state
        commands (ids 5 to 7), drawn with contextMenuLookAndFeel. */
    juce::PopupMenu buildContextMenu (const juce::PopupMenu& menu);

    /** The current state as one line of XML with no header: an element named after the product
        with every saved parameter's display text and the extra attributes. */
    juce::String makeStateText();

    /** Help mode on or off (the help button's toggle state). On: a new help overlay over the whole
        editor with freshly loaded help texts, its tip window on the desktop, its timer at 100 ms and
        the help areas registered; an overlay already shown is replaced; the ordinary tooltips are
        off. Off: the overlay goes and the tooltips are back. A user help file that cannot be read
        as JSON is reported in an alert ("Help.json Error"); help mode starts all the same. */
    void setHelpMode (bool on);

    /** Loads the five help sources into the overlay: the product's and the framework's embedded
        XML and JSON, and the user's "KZR Gravlow_help.json" in the maker folder (read, never
        written). Returns why the user's file was not used when it is there but cannot be used
        (the JSON parser's message, or a check of the file's size, encoding or nesting), else an
        empty text; a missing or empty file is no error. */
    static juce::String loadHelpSources (DynamicHelpOverlay& overlay);

    /** The user's help file: the maker folder's "KZR Gravlow_help.json". */
    static juce::File getUserHelpFile();

    /** The nearest size for a design size at the current UI scale: floor (v x uiScale + 0.5). */
    int scaled (float designSize) const noexcept;

    //==============================================================================
    /** The frame clock: one frame message per interval, each waited for at most 500 ms; while one
        is still waiting to run, the intervals pass without another. */
    class TimerThread : public juce::Thread
    {
    public:
        TimerThread();
        void run() override;

        MorveltLabsEditor* editor = nullptr;  ///< written only while the thread is stopped
        uint64_t serial = 0;                  ///< the editor's registry serial, likewise
        int intervalMs = 0;                   ///< written only while the thread is stopped
        std::atomic<int> framesSkipped { 0 }; ///< intervals passed while a frame was still waiting to run
    };

    /** One frame: posted by the frame clock, run on the message thread, waited for by the clock. */
    class TimerThreadMessage : public juce::MessageManager::MessageBase
    {
    public:
        TimerThreadMessage (MorveltLabsEditor* editorToRun, uint64_t serialOfEditor);
        void messageCallback() override;

        MorveltLabsEditor* const editor;
        const uint64_t serial;              ///< tells a later editor at the same address apart
        juce::WaitableEvent done { false }; ///< auto-reset; signalled when the message has run
    };

    /** The ordinary tooltips. While the window is disabled (help mode) it shows none. */
    class EditorTooltipWindow : public juce::TooltipWindow
    {
    public:
        using juce::TooltipWindow::TooltipWindow;
        juce::String getTipFor (juce::Component& c) override;
    };

    /** The start-up cover: opaque black over the editor's first frames. */
    class Curtain : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff000000)); }
        void resized() override {}
    };

    //==============================================================================
    // Members, in the order of construction.

    LookAndFeelToolbar toolbarLookAndFeel;
    LookAndFeelToolbarAB toolbarABLookAndFeel;
    LookAndFeelToolbarBA toolbarBALookAndFeel;
    LookAndFeelToolbarSymbol toolbarSymbolLookAndFeel;
    LookAndFeelOverlay overlayLookAndFeel; ///< the process-wide default while this editor holds it
    LookAndFeelContextMenu contextMenuLookAndFeel;
    TimerThread timerThread;
    /** The update check: it keeps the newest known version and whether it is an update
        (getLatestVersion, isUpdateAvailable). */
    UpdateCheckRunner updateChecker;
    int baseWidth = 400, baseHeight = 300; ///< design size below the toolbar
    int toolbarHeight = 28;
    float uiScale = 1.0f;
    juce::Array<BetterSlider*> boundSliders; ///< the product's parameter sliders
    bool sliderSettingsDirty = true;         ///< the next frame applies the slider mode
    bool scalingAllowed = true;
    EditorTooltipWindow tooltipWindow { nullptr, 700 };
    HostKeyRelay hostKeyRelay { *this };
    Curtain curtain;
    juce::ToggleButton undoButton, redoButton, copyAToBButton, copyBToAButton, helpButton, settingsButton, stateAButton,
        stateBButton, previousPresetButton, nextPresetButton;
    PresetComboBox presetComboBox;
    DynamicHelpOverlay* helpOverlay = nullptr; ///< owned while help mode is on
    KZRDialog* dialogWindow = nullptr;         ///< owned while a dialog is shown
    WindowOverlay* dialogOverlay = nullptr;    ///< the overlay inside dialogWindow (owned by it); null with it
    InfoBanner* infoBanner = nullptr;          ///< owned while a banner is shown
    MorveltLabsAudioProcessor& audioProcessor;
    StateManager* stateManager;
    int frameCount = 0;        ///< frames run, up to 50
    int updateBannerPhase = 0; ///< 0 .. 199
    int frameRate = 25;
    std::atomic<int> activeCallbackCount { 0 }; ///< frame callbacks running (changed under the registry lock)
    bool sliderDragging = false;                ///< a bound slider is being dragged

private:
    /** The look-up, the callback and the bookkeeping of one frame message. */
    static void runFrame (MorveltLabsEditor* editor, uint64_t serial);

    /** Hands the default look-and-feel to another open editor, or resets it. */
    void releaseDefaultLookAndFeel();

    /** Fills the preset box with every slot (the factory slots, a separator, the user slots). */
    void fillPresetBox();

    void stepPreset (bool forward);

    /** Removes and deletes the help overlay, if any, and enables the ordinary tooltips again. */
    void endHelpMode();
    void notifyHost();

    /** A "changeSettings_" message of the settings window: the setting read back from the
        window shown and stored (a failed write is shown in a banner). False for other messages. */
    bool handleSettingsMessage (const juce::String& message);

    /** Deletes the dialog window with its overlay and forgets both. */
    void deleteDialogWindow();

    /** Removes the banner from the editor and deletes it. */
    void deleteInfoBanner();

    /** A banner with the failure text of a preset command that did not go through (nothing for
        done or refused). */
    void showPresetCommandFailure (PresetCommands::Outcome outcome);

    uint64_t registrySerial = 0;                                    ///< this editor's number in the registry
    std::atomic<juce::Thread::ThreadID> callbackThread { nullptr }; ///< where the running frame runs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorveltLabsEditor)
};

/** The registry of live editors: a set of their addresses, guarded by a recursive lock (with
    priority inheritance) that is never held while a frame callback runs. */
struct EditorRegistry
{
    juce::CriticalSection lock;
    std::map<MorveltLabsEditor*, uint64_t> editors; ///< live editor to its serial
    uint64_t nextSerial = 1;
};

/** The process-wide registry, created before any editor exists. */
EditorRegistry& getOpenEditorRegistry() noexcept;

/** The millisecond counter at which the last frame message of any editor completed. */
extern std::atomic<juce::uint32> lastFrameEndMs;
