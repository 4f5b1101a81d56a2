#pragma once

#include <array>
#include <atomic>
#include <memory>

/** One copy of an analyser's bins as the display consumes it.

    Seven doubles per record: when the analyser keeps a DC estimate, a DC record first
    {mean 0, mean 1, 0, 0, 0, 0, 0}, then one record per bin
    {s1 ch 0, s1 ch 1, s2 ch 0, s2 ch 1, cos w, sin w, frequency Hz}. The bin's complex value for
    one channel is (cos w * s1 - s2, sin w * s1). Fixed capacity, so filling one never allocates.
*/
struct AnalyzerSnapshot
{
    static constexpr int valuesPerRecord = 7;
    static constexpr int maxRecords = 252; ///< DC record plus bins 1 ... 251 Hz

    std::array<double, valuesPerRecord * maxRecords> values {};
    int size = 0; ///< valid values, a multiple of valuesPerRecord
};

/** Hands analyser snapshots from the thread that answers the display request (the audio thread
    or the message thread, serialised by the processor's callback lock) to the message thread,
    which reads them later.

    A triple buffer: the producer fills its own buffer and swaps it with the shared middle one;
    the consumer swaps the middle one in when it is newer. Neither side allocates, waits or ever
    sees a buffer the other side is writing. All three buffers are allocated at construction.
*/
class AnalyzerSnapshotExchange
{
public:
    AnalyzerSnapshotExchange() : buffers (std::make_unique<std::array<AnalyzerSnapshot, 3>>()) {}

    /** Producer: the buffer to fill next. Valid until publish(). */
    AnalyzerSnapshot& getWriteBuffer() noexcept { return (*buffers)[(size_t) back]; }

    /** Producer: makes the filled write buffer the newest snapshot. Real-time safe. */
    void publish() noexcept { back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask; }

    /** Consumer (message thread): the newest published snapshot, or an empty one before the first
        publish. Stays valid and unchanged until the next call of acquire().
    */
    const AnalyzerSnapshot& acquire() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshBit) != 0)
            front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
        return (*buffers)[(size_t) front];
    }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::unique_ptr<std::array<AnalyzerSnapshot, 3>> buffers;
    int back = 0;                  // producer's own buffer
    std::atomic<int> middle { 1 }; // shared buffer, with the fresh bit when unread
    int front = 2;                 // consumer's own buffer
};
