#include "framework/AsyncUrl.h"
#include "framework/OutsideFile.h"

#include <cstring>

#include <curl/curl.h>

namespace
{
/** Images larger than this many pixels are not decoded (a small file can claim a huge image). */
constexpr juce::int64 maxImagePixels = 4096 * 4096;

/** How long one wait for the network lasts before the loop looks at the cancel flag again
    (cancel() also wakes the wait at once). */
constexpr int pollIntervalMs = 250;

CURLM* asMulti (void* handle) noexcept
{
    return static_cast<CURLM*> (handle);
}

void initialiseCurl()
{
    // Thread-safe in this libcurl; done once here so that no handle is made before it.
    static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused (initialised);
}

juce::String schemeOf (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
}

/** An absolute http or https address with a host and nothing that could split a request line. */
bool isWebAddress (const juce::String& address)
{
    const auto scheme = schemeOf (address);
    if (scheme != "http" && scheme != "https")
        return false;
    for (int i = 0; i < address.length(); ++i)
        if (address[i] <= ' ' || address[i] == 0x7f)
            return false;
    // A host between "://" and the path.
    return address.fromFirstOccurrenceOf ("://", false, false)
        .upToFirstOccurrenceOf ("/", false, false)
        .upToFirstOccurrenceOf ("?", false, false)
        .upToFirstOccurrenceOf ("#", false, false)
        .isNotEmpty();
}

/** The body as text: UTF-8 when it is valid UTF-8, else with every byte above ASCII as '?'. */
juce::String bodyToText (const juce::MemoryBlock& body)
{
    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = (int) body.getSize();
    if (size == 0)
        return {};
    if (juce::CharPointer_UTF8::isValidString (bytes, size))
        return juce::String::fromUTF8 (bytes, size);

    juce::String text;
    text.preallocateBytes ((size_t) size);
    for (int i = 0; i < size && bytes[i] != 0; ++i)
        text += (bytes[i] & 0x80) != 0 ? '?' : bytes[i];
    return text;
}

juce::uint32 readBigEndian (const juce::uint8* p, int bytes)
{
    juce::uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

/** Width times height as the file's header states it, for PNG, GIF and JPEG; -1 when the header
    cannot be read. Looked at before decoding, since decoding allocates the whole image. */
juce::int64 statedPixelCount (const juce::MemoryBlock& data)
{
    const auto* p = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    if (size >= 24 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G')
        return (juce::int64) readBigEndian (p + 16, 4) * (juce::int64) readBigEndian (p + 20, 4);

    if (size >= 10 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F')
        return (juce::int64) (p[6] | (p[7] << 8)) * (juce::int64) (p[8] | (p[9] << 8));

    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        // Walk the segments to the first start-of-frame marker.
        size_t pos = 2;
        while (pos + 9 < size)
        {
            if (p[pos] != 0xff)
                return -1;
            const auto marker = p[pos + 1];
            if (marker == 0xff)
            {
                ++pos;
                continue;
            }
            const auto length = readBigEndian (p + pos + 2, 2);
            const bool startOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
                return (juce::int64) readBigEndian (p + pos + 5, 2) * (juce::int64) readBigEndian (p + pos + 7, 2);
            if (length < 2)
                return -1;
            pos += 2 + length;
        }
    }

    return -1;
}

juce::Image decodeImage (const juce::MemoryBlock& data)
{
    if (data.getSize() <= 4)
        return {};

    const auto pixels = statedPixelCount (data);
    if (pixels < 0 || pixels > maxImagePixels)
        return {};

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;

    for (juce::ImageFileFormat* format :
         { (juce::ImageFileFormat*) &png, (juce::ImageFileFormat*) &jpeg, (juce::ImageFileFormat*) &gif })
    {
        juce::MemoryInputStream probe (data, false);
        if (format->canUnderstand (probe))
        {
            juce::MemoryInputStream stream (data, false);
            return format->decodeImage (stream);
        }
    }

    return {};
}
} // namespace

//==============================================================================
/** One request of a fetch: where its body goes and what its callbacks need. */
struct AsyncUrl::Transfer
{
    AsyncUrl& owner;
    CURL* easy;
    juce::MemoryBlock& body;
    size_t limit;
    bool reportsProgress;
    bool overflow = false;
    /** Bytes of body that hold the answer: the block grows ahead of them, by doubling, so that a
        large answer is not copied again for every chunk that arrives. */
    size_t used = 0;

    void take (const char* data, size_t bytes)
    {
        if (used + bytes > body.getSize())
            body.setSize (juce::jmin (limit, juce::jmax (used + bytes, 2 * body.getSize(), (size_t) 16384)));
        std::memcpy (static_cast<char*> (body.getData()) + used, data, bytes);
        used += bytes;
    }

    bool isRedirect() const
    {
        long code = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
        return code >= 300 && code <= 399;
    }

    static size_t write (char* data, size_t size, size_t count, void* context)
    {
        auto& transfer = *static_cast<Transfer*> (context);
        const auto bytes = size * count;

        if (transfer.isRedirect()) // a redirect's page is never used
            return bytes;

        const auto room = transfer.limit - transfer.used;
        if (bytes > room)
        {
            transfer.take (data, room);
            transfer.overflow = true;
            return 0; // ends the transfer: nothing beyond the limit is read
        }

        transfer.take (data, bytes);
        return bytes;
    }

    static int progress (void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
    {
        auto& transfer = *static_cast<Transfer*> (context);
        if (transfer.owner.shouldStop())
            return 1; // stop

        if (transfer.reportsProgress && ! transfer.isRedirect())
            transfer.owner.reportProgress (total > 0 ? (float) done / (float) total : -1.0f);
        return 0;
    }
};

//==============================================================================
AsyncUrl::AsyncUrl() : juce::Thread ("url")
{
    initialiseCurl();
    multi = curl_multi_init();
}

AsyncUrl::~AsyncUrl()
{
    // Joining here is prompt: every wait of the fetch ends on cancel().
    jassert (juce::Thread::getCurrentThread() != this);
    cancel();
    waitForThreadToExit (-1);

    if (multi != nullptr)
        curl_multi_cleanup (asMulti (multi));
}

void AsyncUrl::addListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void AsyncUrl::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeFirstMatchingValue (listener);
}

bool AsyncUrl::startFetch (const juce::URL& urlToFetch, Mode modeToUse)
{
    if (isThreadRunning())
        return false;

    mode = modeToUse;
    url = juce::URL (
        urlToFetch); // a copy moved in: JUCE's copy assignment copies an empty block through memcpy (nullptr)
    statusCode = -1;
    cancelled = false;
    {
        // A fetch that gets no answer must not report the previous one's text.
        const juce::ScopedLock sl (textLock);
        responseText.clear();
    }
    return startThread();
}

void AsyncUrl::cancel()
{
    cancelled = true;
    signalThreadShouldExit();
    if (multi != nullptr)
        curl_multi_wakeup (asMulti (multi));
}

juce::String AsyncUrl::getResponseText() const
{
    const juce::ScopedLock sl (textLock);
    return responseText;
}

void AsyncUrl::setTimeouts (int connectionMs, int transferMs)
{
    jassert (! isThreadRunning());
    connectionTimeoutMs = juce::jmax (1, connectionMs);
    transferTimeoutMs = juce::jmax (1, transferMs);
}

bool AsyncUrl::isRedirectAllowed (const juce::String& fromUrl, const juce::String& toUrl)
{
    if (! isWebAddress (toUrl))
        return false;
    return ! (schemeOf (fromUrl) == "https" && schemeOf (toUrl) == "http");
}

//==============================================================================
void AsyncUrl::run()
{
    statusCode = 0;

    juce::String text;
    juce::Image image;
    bool textAnswered = false;

    if (mode == textMode)
    {
        juce::MemoryBlock body;
        bool overflow = false;
        const auto address = url.toString (true);
        const bool complete = isWebAddress (address) && fetch (address, maxTextBytes, true, body, overflow);
        // A body beyond the limit is not the short text asked for, and one holding a NUL byte is
        // not text: either fails whole rather than being read up to where it was cut.
        const bool wholeText =
            ! overflow && (body.getSize() == 0 || std::memchr (body.getData(), 0, body.getSize()) == nullptr);
        text = bodyToText (body);
        {
            const juce::ScopedLock sl (textLock);
            responseText = text;
        }
        const auto status = statusCode.load();
        textAnswered = complete && wholeText && status >= 200 && status <= 299;
    }
    else
    {
        image = fetchImage();
    }

    if (shouldStop() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Gives up when the thread is asked to exit, so a closing editor is never waited for.
    const juce::MessageManagerLock messageLock (this);
    if (! messageLock.lockWasGained())
        return;

    const juce::ScopedLock sl (listenerLock);
    for (int i = listeners.size(); --i >= 0;)
    {
        auto* listener = listeners.getUnchecked (i);
        if (mode == imageMode)
            listener->asyncUrlImageLoaded (this, image);
        else if (textAnswered)
            listener->asyncUrlTextLoaded (this, text);
        else
            listener->asyncUrlFailed (this, juce::String (statusCode.load()));

        i = juce::jmin (i, listeners.size());
    }
}

bool AsyncUrl::fetch (const juce::String& startAddress, size_t limit, bool withProgress, juce::MemoryBlock& body,
                      bool& overflow)
{
    if (multi == nullptr)
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + transferTimeoutMs;
    auto address = startAddress;

    for (int redirects = 0;; ++redirects)
    {
        body.reset();
        overflow = false;
        statusCode = 0;

        const auto remainingMs = (long) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (remainingMs <= 0 || shouldStop())
            return false;

        auto* easy = curl_easy_init();
        if (easy == nullptr)
            return false;

        Transfer transfer { *this, easy, body, limit, withProgress };
        const auto addressText = address.toStdString();

        // Redirects are followed below, one checked hop at a time.
        curl_easy_setopt (easy, CURLOPT_URL, addressText.c_str());
        curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMs);
        curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, remainingMs);
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt (easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt (easy, CURLOPT_XFERINFODATA, &transfer);

        auto result = CURLE_FAILED_INIT;
        if (curl_multi_add_handle (asMulti (multi), easy) == CURLM_OK)
        {
            for (;;)
            {
                int running = 0;
                if (shouldStop() || curl_multi_perform (asMulti (multi), &running) != CURLM_OK)
                    break;

                if (running == 0)
                {
                    int left = 0;
                    while (auto* message = curl_multi_info_read (asMulti (multi), &left))
                        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                            result = message->data.result;
                    break;
                }

                curl_multi_poll (asMulti (multi), nullptr, 0, pollIntervalMs, nullptr);
            }

            curl_multi_remove_handle (asMulti (multi), easy);
        }

        long code = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
        char* location = nullptr;
        curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &location);
        const auto next = location != nullptr ? juce::String::fromUTF8 (location) : juce::String();
        curl_easy_cleanup (easy);
        body.setSize (transfer.used);

        const bool complete = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.overflow);
        if (! complete || shouldStop())
            return false;

        overflow = transfer.overflow;
        statusCode = (int) juce::jlimit (0L, 999L, code);

        if (code >= 300 && code <= 399 && next.isNotEmpty())
        {
            // The status stays the redirect's when it is not followed.
            if (redirects >= maxRedirects || ! isRedirectAllowed (address, next))
                return false;
            address = next;
            continue;
        }

        return true;
    }
}

juce::Image AsyncUrl::fetchImage()
{
    juce::MemoryBlock data;

    if (url.isLocalFile())
    {
        if (! OutsideFile::readBytes (url.getLocalFile(), (juce::int64) maxImageBytes, data).wasRead())
            return {};
    }
    else
    {
        bool overflow = false;
        const auto address = url.toString (true);
        if (! isWebAddress (address) || ! fetch (address, maxImageBytes, false, data, overflow) || overflow)
            return {};
    }

    return decodeImage (data);
}

void AsyncUrl::reportProgress (float fraction)
{
    const juce::ScopedLock sl (listenerLock);
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked (i)->asyncUrlProgress (this, fraction);
        i = juce::jmin (i, listeners.size());
    }
}
