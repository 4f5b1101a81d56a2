#pragma once

#include "framework/RemoteDataLink.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The channel that carries values only the DSP knows (analyser bins, filter state, bus layout)
    to the editor, as numbered items.

    The editor asks for items by setting their request flags (1) once per frame; an answer is
    taken either on the message thread while the audio callback is idle (pollRemoteData gets the
    callback lock with a try-lock), or by the audio thread at its next sub-block while the editor
    waits a bounded time (10 ms for the audio thread to start, 1000 ms for it to finish); when
    either wait runs out, the message thread answers itself once the current block has ended.
    Exactly one answerer takes a request: the flag goes from 1 to 0 by compare-and-exchange.

    A second path through a RemoteDataLink carries the same requests and answers as messages
    ("req0", "rep0", "ctr0"); with no link installed it is idle.

    The product fills in the values by overriding getItemValue and setItemValue.
*/
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    /** Message codes of the remote link: the ASCII characters of the name, most significant first. */
    static constexpr int32_t requestCode = 0x72657130; ///< "req0": array of item indices
    static constexpr int32_t replyCode = 0x72657030;   ///< "rep0": alternating index and value
    static constexpr int32_t controlCode = 0x63747230; ///< "ctr0": [index, control value]

    /** How long the editor waits for the audio thread to start answering. */
    static constexpr int serviceEnterTimeoutMs = 10;
    /** How long the editor waits for the audio thread to finish answering. */
    static constexpr int serviceDoneTimeoutMs = 1000;

    /** @param callbackLock  the processor's audio callback lock
        @param numItems      number of data items (all void, none requested) */
    DataInterface (const juce::CriticalSection& callbackLock, int numItems);
    ~DataInterface() override;

    /** Installs a remote link (null removes it). The link is not owned. Message thread. */
    virtual void setRemoteLink (RemoteDataLink* link);

    /** Number of named item descriptors (empty unless a product names its items). */
    virtual int getNumItems() const;

    /** The name of descriptor index (below getNumItems()); empty otherwise. */
    virtual juce::String getItemName (int index) const;

    /** The DSP side of a remote link: answers "req0", performs "ctr0". Returns whether the code was
        handled; a handled request turns code and payload into the reply (a control into 0 / void). */
    virtual bool handleMessage (int32_t& code, juce::var& payload);

    /** The value as text in the framework's default number form. */
    virtual juce::String convertValueToText (float value);

    /** value = the text's double value as float; returns true. */
    virtual bool convertTextToValue (const juce::String& text, float& value);

    /** The current value of an item; void when there is nothing (new) to show. The product's
        override runs on the audio thread or on the message thread under the callback lock. */
    virtual juce::var getItemValue (int index);

    /** Controls an item (runs under the callback lock, or on the thread of handleMessage). */
    virtual void setItemValue (int index, const juce::var& value);

    /** The editor's once-per-frame collection of the requested answers, before it reads the cache.
        Message thread. May wait: up to 10 ms + 1000 ms, then for the end of one audio block. */
    void pollRemoteData();

    /** The audio thread's part, after each sub-block: answers every request while the editor waits
        for it; otherwise one atomic read. Never waits, never locks beyond the events' own mutexes. */
    void serviceDataRequests() noexcept;

    //==============================================================================
    // The editor's side (message thread).

    /** Number of data items (the length of the cache). */
    int getNumDataItems() const noexcept { return numDataItems; }

    /** Asks for an item: clears its hasValue bit, then sets its request flag with an exchange. */
    void requestItem (int index) noexcept;

    /** The request flag of an item (1 = wanted). */
    int getRequestFlag (int index) const noexcept;

    /** True when an answer for the item was stored since its bit was last cleared. */
    bool hasItemValue (int index) const noexcept;

    /** Clears the hasValue bit of one item. */
    void clearItemValueFlag (int index) noexcept;

    /** Clears every hasValue bit. */
    void clearAllItemValueFlags() noexcept;

    /** The last value delivered for an item (void when none or out of range). Read only after
        pollRemoteData returned and while hasItemValue says there is one. */
    const juce::var& getCachedValue (int index) const noexcept;

    /** The installed remote link, or null. */
    RemoteDataLink* getRemoteLink() const noexcept { return remoteLink.load(); }

    /** The editor's end-of-frame step: clears every hasValue bit and, with a remote link and at
        least one request pending, sends "req0" with the requested indices in item order. */
    void sendPendingRequests();

protected:
    /** Takes one request (1 -> 0) and, unless the answer is void, stores it and sets hasValue. */
    void answerItem (int index);

    /** Answers every item in item order. */
    void answerAllItems();

    /** True when any request flag is not 0. */
    bool anyRequestPending() const noexcept;

    const juce::CriticalSection& callbackLock;
    std::vector<juce::var> valueCache;
    std::unique_ptr<std::atomic<int32_t>[]> requestFlags;
    std::unique_ptr<std::atomic<bool>[]> hasValue;
    juce::CriticalSection cacheLock;
    std::atomic<RemoteDataLink*> remoteLink { nullptr };
    juce::StringArray items;
    std::atomic<bool> serviceRequested { false };
    juce::WaitableEvent serviceEntered { false };
    juce::WaitableEvent serviceDone { false };

    // Request numbers. A service that read serviceRequested just before a request ended can still
    // signal its events after the next request has reset them; the waiting side therefore counts
    // a signal only when it carries the number of its own request (or a later one).
    std::atomic<uint32_t> requestTicket { 0 }; ///< raised by the editor for each wait
    std::atomic<uint32_t> enteredTicket { 0 }; ///< the request the audio thread started answering
    std::atomic<uint32_t> doneTicket { 0 };    ///< the request the audio thread has answered

private:
    /** Waits for event until ticket has reached wanted, at most timeoutMs in all. */
    static bool waitForTicket (juce::WaitableEvent& event, const std::atomic<uint32_t>& ticket, uint32_t wanted,
                               int timeoutMs);

    const int numDataItems;

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};
