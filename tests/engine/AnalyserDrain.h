#pragma once

#include "engine/SDFTAnalyzer.h"

#include <chrono>
#include <thread>

/** One wake drains at most 128 slots and the rest waits for the next push, so this keeps
    waking the thread with empty blocks (which change nothing) until the queue is empty. */
template <typename T>
void waitForDrain (SDFTAnalyzer<T>& analyser)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (analyser.getQueuedBlockCount() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        analyser.pushBlock (FrameBlock<T> {});
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
