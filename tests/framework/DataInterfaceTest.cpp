#include <gtest/gtest.h>

#include "framework/DataInterface.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace
{
constexpr int numItems = 5;

/** Items answer with their index times ten and remember which thread answered. Item 4 is void. */
class TestChannel : public DataInterface
{
public:
    explicit TestChannel (juce::CriticalSection& lock) : DataInterface (lock, numItems) {}

    juce::var getItemValue (int index) override
    {
        answeredBy[(size_t) juce::jlimit (0, numItems - 1, index)].store (std::this_thread::get_id());
        ++answerCount;
        const int delay = answerDelayMs.load();
        if (delay > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (delay));
        return index == 4 ? juce::var() : juce::var (index * 10);
    }

    void setItemValue (int index, const juce::var& value) override
    {
        controlledIndex = index;
        controlledValue = value;
    }

    std::atomic<std::thread::id> answeredBy[numItems];
    std::atomic<int> answerCount { 0 };
    std::atomic<int> answerDelayMs { 0 };
    int controlledIndex = -1;
    juce::var controlledValue;
};

/** Stands in for the audio thread. With holdMs, one long block that holds the callback lock for
    that long; without, blocks of 20 ms one after the other, as a host plays, until destroyed.
    Inside a block it services the channel every 100 us while `serving` is set. Blocks always end,
    so an editor that gave up waiting takes the lock and answers itself instead of waiting forever
    (a heavily loaded machine can miss the 10 ms window). */
class FakeAudioThread
{
public:
    FakeAudioThread (juce::CriticalSection& lockToHold, DataInterface& channelToServe, int holdMs = -1)
        : lock (lockToHold),
          channel (channelToServe)
    {
        thread = std::thread ([this, holdMs] {
            const bool repeating = holdMs < 0;
            const auto blockLength = std::chrono::milliseconds (repeating ? 20 : holdMs);
            do
            {
                {
                    const juce::ScopedLock sl (lock);
                    holding.store (true);
                    const auto start = std::chrono::steady_clock::now();
                    while (! stop.load() && std::chrono::steady_clock::now() - start < blockLength)
                    {
                        if (serving.load())
                            channel.serviceDataRequests();
                        std::this_thread::sleep_for (std::chrono::microseconds (100));
                    }
                }
                if (repeating)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            } while (repeating && ! stop.load());
        });
        while (! holding.load())
            std::this_thread::yield();
    }

    ~FakeAudioThread()
    {
        stop.store (true);
        thread.join();
    }

    std::atomic<bool> serving { true };

private:
    juce::CriticalSection& lock;
    DataInterface& channel;
    std::atomic<bool> holding { false }, stop { false };
    std::thread thread;
};

class FakeLink : public RemoteDataLink
{
public:
    bool sendMessage (int32_t code, const juce::var& payload) override
    {
        sent.push_back ({ code, payload });
        return true;
    }

    bool receiveMessage (int32_t& code, juce::var& payload) override
    {
        if (incoming.empty())
            return false;
        code = incoming.front().first;
        payload = incoming.front().second;
        incoming.pop_front();
        return true;
    }

    std::vector<std::pair<int32_t, juce::var>> sent;
    std::deque<std::pair<int32_t, juce::var>> incoming;
};

juce::var array (std::initializer_list<juce::var> elements)
{
    juce::Array<juce::var> a;
    for (const auto& e : elements)
        a.add (e);
    return a;
}
} // namespace

TEST (DataInterface, CodesAreTheAsciiNames)
{
    const auto code = [] (const char* s) {
        return (int32_t) (((uint32_t) s[0] << 24) | ((uint32_t) s[1] << 16) | ((uint32_t) s[2] << 8) | (uint32_t) s[3]);
    };
    EXPECT_EQ (DataInterface::requestCode, code ("req0"));
    EXPECT_EQ (DataInterface::replyCode, code ("rep0"));
    EXPECT_EQ (DataInterface::controlCode, code ("ctr0"));
}

TEST (DataInterface, IdleCallbackIsAnsweredOnTheMessageThread)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    channel.pollRemoteData(); // nothing requested: no answer at all
    EXPECT_EQ (channel.answerCount.load(), 0);

    channel.requestItem (1);
    channel.requestItem (4);
    channel.pollRemoteData();

    EXPECT_TRUE (channel.hasItemValue (1));
    EXPECT_EQ ((int) channel.getCachedValue (1), 10);
    EXPECT_EQ (channel.answeredBy[1].load(), std::this_thread::get_id());
    EXPECT_EQ (channel.getRequestFlag (1), 0);
    // A void answer is taken but stores nothing.
    EXPECT_FALSE (channel.hasItemValue (4));
    EXPECT_TRUE (channel.getCachedValue (4).isVoid());
    EXPECT_EQ (channel.getRequestFlag (4), 0);
    // Items not requested are not asked.
    EXPECT_FALSE (channel.hasItemValue (0));
    EXPECT_EQ (channel.answerCount.load(), 2);
}

TEST (DataInterfaceThreading, BusyCallbackIsAnsweredByTheAudioThread)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    FakeAudioThread audio (lock, channel);

    // Nearly every frame finds the lock held and is answered by the audio thread; a frame may
    // fall between two blocks, or miss the 10 ms window on a loaded machine, and is then answered
    // here. Either way every frame gets its values; the frames go on until the audio thread has
    // answered ten of them.
    constexpr int answersNeeded = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    int answeredByAudio = 0;
    for (int frame = 0; answeredByAudio < answersNeeded; ++frame)
    {
        ASSERT_LT (std::chrono::steady_clock::now(), deadline)
            << "the audio thread answered " << answeredByAudio << " of " << frame << " frames in two minutes";
        channel.requestItem (0);
        channel.requestItem (2);
        channel.pollRemoteData();

        ASSERT_TRUE (channel.hasItemValue (0));
        ASSERT_TRUE (channel.hasItemValue (2));
        EXPECT_EQ ((int) channel.getCachedValue (2), 20);
        answeredByAudio += channel.answeredBy[2].load() != std::this_thread::get_id();
        channel.clearAllItemValueFlags();
    }
}

TEST (DataInterfaceThreading, StalledAudioThreadLeavesTheAnswerToTheMessageThread)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    FakeAudioThread audio (lock, channel, 60);
    audio.serving.store (false); // holds the lock for 60 ms and never services

    channel.requestItem (3);
    channel.pollRemoteData();

    EXPECT_TRUE (channel.hasItemValue (3));
    EXPECT_EQ ((int) channel.getCachedValue (3), 30);
    EXPECT_EQ (channel.answeredBy[3].load(), std::this_thread::get_id());
}

TEST (DataInterfaceThreading, SignalsLeftByATimedOutRequestDoNotEndTheNextWaitEarly)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    // First block: the audio thread answers, but slower than the editor waits for it. The editor
    // gives up and answers itself after the block, leaving the "done" signal behind.
    channel.answerDelayMs.store (DataInterface::serviceDoneTimeoutMs + 100);
    {
        FakeAudioThread audio (lock, channel, DataInterface::serviceDoneTimeoutMs + 300);
        channel.requestItem (1);
        channel.pollRemoteData();
    }
    EXPECT_TRUE (channel.hasItemValue (1));
    channel.clearAllItemValueFlags();

    // Second block: a slow but timely answer. The editor must wait for this one's "done".
    channel.answerDelayMs.store (50);
    FakeAudioThread audio (lock, channel);
    channel.requestItem (2);
    channel.pollRemoteData();
    EXPECT_TRUE (channel.hasItemValue (2));
    EXPECT_EQ ((int) channel.getCachedValue (2), 20);
}

TEST (DataInterface, AnAnsweredWaitTakesNoRequestOfTheNextFrame)
{
    // The audio thread may read the editor's "waiting" flag once more just before the editor
    // clears it. That late pass must not take a request that the editor raises for its next frame
    // after its wait ended: the editor would find no request pending and return without a value.
    struct Channel : TestChannel
    {
        using TestChannel::TestChannel;
        void raiseWait()
        {
            requestTicket.fetch_add (1);
            serviceRequested.store (true);
        }
    };
    juce::CriticalSection lock;
    Channel channel (lock);

    channel.requestItem (1);
    channel.raiseWait();
    channel.serviceDataRequests(); // answers this frame's wait
    EXPECT_TRUE (channel.hasItemValue (1));

    channel.clearAllItemValueFlags();
    channel.requestItem (1);       // the next frame, while the flag is still up
    channel.serviceDataRequests(); // the late pass
    EXPECT_EQ (channel.getRequestFlag (1), 1);
    EXPECT_EQ (channel.answerCount.load(), 1);

    channel.pollRemoteData(); // lock free: answered on this thread
    EXPECT_TRUE (channel.hasItemValue (1));
}

TEST (DataInterfaceThreading, RacingAnswerersStoreEachRequestOnce)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        while (! stop.load())
        {
            const juce::ScopedLock sl (lock);
            channel.serviceDataRequests();
        }
    });

    constexpr int frames = 200;
    for (int frame = 0; frame < frames; ++frame)
    {
        channel.requestItem (0);
        channel.pollRemoteData();
        ASSERT_TRUE (channel.hasItemValue (0)) << "frame " << frame;
        channel.clearAllItemValueFlags();
    }

    stop.store (true);
    audio.join();
    EXPECT_EQ (channel.answerCount.load(), frames);
}

TEST (DataInterface, RemoteRequestsAreAnsweredInElementOrder)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);

    int32_t code = DataInterface::requestCode;
    juce::var payload = array ({ 3, "three", 1 });
    ASSERT_TRUE (channel.handleMessage (code, payload));
    EXPECT_EQ (code, DataInterface::replyCode);
    ASSERT_TRUE (payload.isArray());
    ASSERT_EQ (payload.size(), 4);
    EXPECT_EQ ((int) payload[0], 3);
    EXPECT_EQ ((int) payload[1], 30);
    EXPECT_EQ ((int) payload[2], 1);
    EXPECT_EQ ((int) payload[3], 10);
}

TEST (DataInterface, RemoteControlNeedsExactlyTwoElements)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);

    for (const auto& bad : { array ({ 0 }), array ({ 0, 1, 2 }), array ({ "0", 1 }) })
    {
        int32_t code = DataInterface::controlCode;
        juce::var payload = bad;
        EXPECT_FALSE (channel.handleMessage (code, payload));
        EXPECT_EQ (code, DataInterface::controlCode);
    }
    EXPECT_EQ (channel.controlledIndex, -1);

    int32_t code = DataInterface::controlCode;
    juce::var payload = array ({ 2, "go" });
    EXPECT_TRUE (channel.handleMessage (code, payload));
    EXPECT_EQ (code, 0);
    EXPECT_TRUE (payload.isVoid());
    EXPECT_EQ (channel.controlledIndex, 2);
    EXPECT_EQ (channel.controlledValue.toString(), "go");

    int32_t other = 0x12345678;
    juce::var anything = array ({ 1 });
    EXPECT_FALSE (channel.handleMessage (other, anything));
    EXPECT_EQ (other, 0x12345678);
}

TEST (DataInterface, RemoteRepliesStoreOnlyRequestedItemsInRange)
{
    juce::CriticalSection lock;
    TestChannel channel (lock);
    FakeLink link;
    channel.setRemoteLink (&link);

    channel.requestItem (0);
    channel.requestItem (2);
    channel.requestItem (3);
    channel.sendPendingRequests();
    ASSERT_EQ (link.sent.size(), 1u);
    EXPECT_EQ (link.sent[0].first, DataInterface::requestCode);
    EXPECT_EQ (link.sent[0].second.size(), 3);
    EXPECT_EQ ((int) link.sent[0].second[1], 2);

    // 1 was not requested, 9 is out of range, "2" is no int, 3 carries void.
    link.incoming.push_back (
        { DataInterface::replyCode, array ({ 0, "zero", 1, "one", 9, "nine", "2", "two", 3, juce::var(), 2 }) });
    channel.pollRemoteData();

    EXPECT_TRUE (channel.hasItemValue (0));
    EXPECT_EQ (channel.getCachedValue (0).toString(), "zero");
    EXPECT_FALSE (channel.hasItemValue (1));
    EXPECT_FALSE (channel.hasItemValue (2));
    EXPECT_EQ (channel.getRequestFlag (2), 1); // the trailing unpaired element is ignored
    EXPECT_FALSE (channel.hasItemValue (3));
    EXPECT_EQ (channel.getRequestFlag (3), 0);
    EXPECT_EQ (channel.answerCount.load(), 0); // nothing answered locally while a link is installed
}
