/*
 * Hands data items to an editor that polls for them. Each index has a request flag, a cached value
 * and a has-value flag: requestItem raises the first, and whoever swaps it back to 0 answers that
 * request, once. With a remote link set, sendPendingRequests sends the raised indices and
 * pollRemoteData stores the reply. Without one, pollRemoteData answers under callbackLock, or
 * leaves the work to serviceDataRequests on the audio thread while that lock is busy.
 * handleMessage is the answering end of the link.
 */
#include "framework/DataInterface.h"

#include <cmath>
#include <utility>

namespace
{
// getCachedValue returns a reference, so an index out of range needs an object that outlives the
// call.
const juce::var voidValue;
}

DataInterface::DataInterface (const juce::CriticalSection& lock, int numItems)
    : callbackLock (lock),
      valueCache ((size_t) juce::jmax (0, numItems)),
      requestFlags (new std::atomic<int32_t>[(size_t) juce::jmax (0, numItems)]),
      hasValue (new std::atomic<bool>[(size_t) juce::jmax (0, numItems)]),
      numDataItems (juce::jmax (0, numItems))
{
    // Before C++20 a new array of atomics holds indeterminate values, so each slot is set here. A
    // negative numItems gives zero slots, and isPositiveAndBelow then rejects every index.
    for (int i = 0; i < numDataItems; ++i)
    {
        requestFlags[(size_t) i].store (0);
        hasValue[(size_t) i].store (false);
    }
}

DataInterface::~DataInterface() = default;

void DataInterface::setRemoteLink (RemoteDataLink* link)
{
    remoteLink.store (link);
}

int DataInterface::getNumItems() const
{
    return items.size();
}

juce::String DataInterface::getItemName (int index) const
{
    return items[index];
}

juce::String DataInterface::convertValueToText (float value)
{
    return juce::String ((double) value);
}

bool DataInterface::convertTextToValue (const juce::String& text, float& value)
{
    value = (float) text.getDoubleValue();
    return true;
}

juce::var DataInterface::getItemValue (int)
{
    return {};
}

void DataInterface::setItemValue (int, const juce::var&)
{}

//==============================================================================
void DataInterface::requestItem (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, numDataItems))
        return;

    // Lowered before the request is raised: in the other order, an answer arriving between the two
    // steps would have its has-value flag wiped.
    hasValue[(size_t) index].store (false);
    requestFlags[(size_t) index].exchange (1);
}

int DataInterface::getRequestFlag (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numDataItems) ? requestFlags[(size_t) index].load() : 0;
}

bool DataInterface::hasItemValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numDataItems) && hasValue[(size_t) index].load();
}

void DataInterface::clearItemValueFlag (int index) noexcept
{
    if (juce::isPositiveAndBelow (index, numDataItems))
        hasValue[(size_t) index].store (false);
}

void DataInterface::clearAllItemValueFlags() noexcept
{
    for (int i = 0; i < numDataItems; ++i)
        hasValue[(size_t) i].store (false);
}

const juce::var& DataInterface::getCachedValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numDataItems) ? valueCache[(size_t) index] : voidValue;
}

bool DataInterface::anyRequestPending() const noexcept
{
    for (int i = 0; i < numDataItems; ++i)
        if (requestFlags[(size_t) i].load() != 0)
            return true;

    return false;
}

void DataInterface::sendPendingRequests()
{
    // Runs even without a link or a pending request, so values from an earlier round no longer
    // count as present, although the cache keeps them.
    clearAllItemValueFlags();

    auto* link = remoteLink.load();
    if (link == nullptr || ! anyRequestPending())
        return;

    juce::Array<juce::var> indices;
    for (int i = 0; i < numDataItems; ++i)
        if (requestFlags[(size_t) i].load() != 0)
            indices.add (i);

    // The flags stay at 1 after sending, since pollRemoteData accepts a value only for an item
    // whose flag is still raised.
    link->sendMessage (requestCode, juce::var (indices));
}

//==============================================================================
void DataInterface::answerItem (int index)
{
    // The swap claims the request, so if two threads get here only one calls getItemValue. A void
    // answer still uses the request up: the has-value flag stays down until a later request is
    // answered.
    int32_t expected = 1;
    if (! requestFlags[(size_t) index].compare_exchange_strong (expected, 0))
        return;

    auto answer = getItemValue (index);
    if (answer.isVoid())
        return;

    // The old value leaves the cache first and is released after the new one is in place.
    auto old = std::move (valueCache[(size_t) index]);
    valueCache[(size_t) index] = std::move (answer);
    hasValue[(size_t) index].store (true);
}

void DataInterface::answerAllItems()
{
    for (int i = 0; i < numDataItems; ++i)
        answerItem (i);
}

void DataInterface::serviceDataRequests() noexcept
{
    if (! serviceRequested.load())
        return;

    // Read after the flag: a request raises its number before the flag, so this is its number
    // (or a newer one, whose items were requested before that number was raised). A request is
    // answered once: a second pass for the same number, while the flag is still set, could take
    // a flag that the editor raised for its next frame after this wait had already ended.
    const auto ticket = requestTicket.load();
    if (ticket == doneTicket.load())
        return;

    // Each ticket is stored before its signal, so a waiter that wakes finds the number it checks
    // for in place.
    enteredTicket.store (ticket);
    serviceEntered.signal();
    answerAllItems();
    doneTicket.store (ticket);
    serviceDone.signal();
}

bool DataInterface::waitForTicket (juce::WaitableEvent& event, const std::atomic<uint32_t>& ticket, uint32_t wanted,
                                   int timeoutMs)
{
    // The signed difference keeps the order right when the counter wraps: with wanted at
    // 4294967295 and the ticket at 1 it is 2, so the ticket counts as reached.
    const auto reached = [&ticket, wanted] { return (int32_t) (ticket.load() - wanted) >= 0; };
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! reached())
    {
        // A wake-up alone proves nothing, so the loop checks the ticket again and waits only for
        // the time left. Rounding up turns 0.3 ms into a wait of 1 rather than 0, which would
        // spin.
        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0 || (! event.wait ((int) std::ceil (left)) && ! reached()))
            return false;
    }
    return true;
}

void DataInterface::pollRemoteData()
{
    if (auto* link = remoteLink.load())
    {
        int32_t code = 0;
        juce::var payload;
        if (link->receiveMessage (code, payload) && code == replyCode && payload.isArray())
        {
            const juce::ScopedLock sl (cacheLock);
            const auto* pairs = payload.getArray();
            // An odd element at the end is ignored: with five elements k takes 0 and 1, then stops
            // at 2 because 5 < 5 is false.
            for (int k = 0; 2 * k + 1 < pairs->size(); ++k)
            {
                const auto& indexVar = pairs->getReference (2 * k);
                const auto& value = pairs->getReference (2 * k + 1);
                if (! indexVar.isInt())
                    continue;

                const int index = (int) indexVar;
                if (! juce::isPositiveAndBelow (index, numDataItems))
                    continue;

                // Drops values that were not asked for, including a second pair for the same index
                // in one reply.
                int32_t expected = 1;
                if (! requestFlags[(size_t) index].compare_exchange_strong (expected, 0))
                    continue;

                if (value.isVoid())
                    continue;

                auto old = std::move (valueCache[(size_t) index]);
                valueCache[(size_t) index] = value;
                hasValue[(size_t) index].store (true);
            }
        }
        return;
    }

    if (! anyRequestPending())
        return;

    if (callbackLock.tryEnter())
    {
        answerAllItems();
        callbackLock.exit();
        return;
    }

    // The audio thread is inside a block: let it answer at its next sub-block. Signals left over
    // from an earlier request that timed out must not be taken for this one's.
    serviceEntered.reset();
    serviceDone.reset();
    const auto ticket = requestTicket.fetch_add (1) + 1;
    serviceRequested.store (true);
    const bool entered = waitForTicket (serviceEntered, enteredTicket, ticket, serviceEnterTimeoutMs);
    // Lowered whether or not the audio thread came in, so later blocks skip this request; a pass
    // already begun still runs on to doneTicket.
    serviceRequested.store (false);

    if (entered && waitForTicket (serviceDone, doneTicket, ticket, serviceDoneTimeoutMs))
        return;

    // The audio thread stalled or is late: answer here once its current block has ended.
    const juce::ScopedLock sl (callbackLock);
    // Items the audio thread did answer have their flag at 0 and are skipped, so this pass fills
    // in only the rest.
    answerAllItems();
}

bool DataInterface::handleMessage (int32_t& code, juce::var& payload)
{
    if (! payload.isArray())
        return false;

    if (code == controlCode)
    {
        const auto* args = payload.getArray();
        if (args->size() != 2 || ! args->getReference (0).isInt())
            return false;

        setItemValue ((int) args->getReference (0), args->getReference (1));
        code = 0;
        payload = juce::var();
        return true;
    }

    if (code == requestCode)
    {
        juce::Array<juce::var> answer;
        // A request for [3, 7] becomes [3, value, 7, value], the pairs pollRemoteData reads. Void
        // values are sent too, so that the asking side can lower its flag.
        for (const auto& element : *payload.getArray())
        {
            if (! element.isInt())
                continue;

            const int index = (int) element;
            answer.add (index);
            answer.add (getItemValue (index));
        }

        code = replyCode;
        payload = juce::var (answer);
        return true;
    }

    return false;
}
