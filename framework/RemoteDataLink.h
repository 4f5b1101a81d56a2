#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The empty interface of a DSP that an editor can talk to from elsewhere. */
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;
};

/**
    A message link to a DSP that runs elsewhere (another process or machine). The transport and
    its threading belong to the implementation; the data channel only sends and receives coded
    messages through it (codes in DataInterface).
*/
class RemoteDataLink
{
public:
    virtual ~RemoteDataLink() = default;

    /** Sends one message; true when the link took it. */
    virtual bool sendMessage (int32_t code, const juce::var& payload) = 0;

    /** Fetches one waiting message; true when one was delivered into code and payload. */
    virtual bool receiveMessage (int32_t& code, juce::var& payload) = 0;
};
