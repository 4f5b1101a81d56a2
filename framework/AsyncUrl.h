#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/**
    Fetches one URL on a thread of its own ("url"), as text or as an image, so that the message
    thread never waits for the network.

    A fetch is one GET over http or https. Redirects are followed here, one hop at a time, at most
    maxRedirects of them, each to an http or https address; a redirect from https to http is
    refused. A text fetch reads at most maxTextBytes of the body, an image fetch at most
    maxImageBytes: a longer body is a failure, and so is a text body that holds a NUL byte. The
    connection must open within the connection time-out and the whole fetch end within the
    transfer time-out.

    When the fetch ends, the thread takes the message-manager lock and tells the listeners, the
    last added first (a listener may remove itself meanwhile):
      - text: asyncUrlTextLoaded with the body after a 2xx answer whose body is whole text, else
        asyncUrlFailed with the status as decimal text ("0" when no answer came: no connection, a
        time-out, a refused redirect ends on its 3xx status; a 2xx status when the body was too
        long or not text);
      - image: asyncUrlImageLoaded with the decoded PNG, JPEG or GIF, or a null image.
    A cancelled fetch tells nobody.

    Cancelling is cooperative and immediate: cancel() (and the destructor) raise the thread's exit
    signal and the cancel flag and wake the transfer's wait, the transfer's progress callback then
    answers "stop", and a pending attempt at the message-manager lock gives up. The destructor
    therefore returns at once even during a slow fetch, and it joins the thread without killing
    it. It must not be called from inside a listener callback.

    Threads: start, cancel, listener changes and destruction on the message thread (cancel on
    any); the fetch on the "url" thread; progress reports on the "url" thread, under the listener
    lock only (removeListener waits for a progress report in flight).
*/
class AsyncUrl : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    /** Receives the outcome of a fetch. The result callbacks run on the fetch thread while it
        holds the message-manager lock, so they may use components as on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void asyncUrlTextLoaded (AsyncUrl* fetcher, const juce::String& text) = 0;
        virtual void asyncUrlImageLoaded (AsyncUrl* fetcher, const juce::Image& image) {}
        virtual void asyncUrlFailed (AsyncUrl* fetcher, const juce::String& status) = 0;
        /** fraction of the body received, negative while its length is unknown; fetch thread,
            no message-manager lock. */
        virtual void asyncUrlProgress (AsyncUrl* fetcher, float fraction) {}
    };

    enum Mode
    {
        textMode = 0,
        imageMode = 1
    };

    static constexpr int maxRedirects = 5;
    static constexpr int defaultConnectionTimeoutMs = 5000;
    static constexpr int defaultTransferTimeoutMs = 15000;
    static constexpr size_t maxTextBytes = 512;
    static constexpr size_t maxImageBytes = 8 * 1024 * 1024;

    AsyncUrl();
    ~AsyncUrl() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Starts one fetch of url in mode; false (and nothing changes) while a fetch is running. The
        status code reads -1 and the text is empty until the fetch has an answer. */
    bool startFetch (const juce::URL& url, Mode mode);

    /** Asks a running fetch to stop at once; it then reports nothing. Any thread. */
    void cancel();

    /** The HTTP status of the current or last fetch: -1 before it runs, 0 without an answer. */
    int getStatusCode() const noexcept { return statusCode.load(); }

    /** The body kept by the current or last text fetch (empty before it answers). */
    juce::String getResponseText() const;

    /** The limits for the next fetch (tests shorten them). */
    void setTimeouts (int connectionTimeoutMs, int transferTimeoutMs);

    /** Whether a redirect from one absolute address to another may be followed: the target must
        be http or https with a host, and https may not go to http. */
    static bool isRedirectAllowed (const juce::String& fromUrl, const juce::String& toUrl);

private:
    void run() override;

    /** GETs url, following redirects; the body into body (at most limit bytes; overflow tells
        whether more arrived). Sets statusCode. True when a complete answer came. */
    bool fetch (const juce::String& address, size_t limit, bool reportProgress, juce::MemoryBlock& body,
                bool& overflow);
    juce::Image fetchImage();
    void reportProgress (float fraction);
    bool shouldStop() const noexcept { return cancelled.load() || threadShouldExit(); }

    struct Transfer;

    juce::CriticalSection listenerLock;
    juce::Array<Listener*> listeners;
    Mode mode = textMode;
    std::atomic<int> statusCode { -1 };
    juce::URL url;
    std::atomic<bool> cancelled { false };
    juce::CriticalSection textLock;
    juce::String responseText;
    int connectionTimeoutMs = defaultConnectionTimeoutMs;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    void* multi = nullptr; ///< the curl multi handle whose wait cancel() wakes; lives as long as this

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUrl)
};
