#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** One HTTP exchange as the web-service client asks for it. */
struct WebRequest
{
    /** The address with its parameters; they go in the body of a POST when parametersInBody
        is set, else into the address of a GET. */
    juce::URL url;
    bool parametersInBody = true;
    /** Extra header lines, each ending in CR-LF or separated by them. */
    juce::String extraHeaders;
    /** Deadline of the whole exchange, connection included. */
    int timeoutMs = 5000;
};

/** Carries web requests; the client's seam between its protocol and the network.

    Threading: send() blocks and is called from background threads only. */
class WebTransport
{
public:
    virtual ~WebTransport() = default;

    /** True when a reply arrived, with its body in responseText; false when there was no
        connection, the reply was refused or the exchange was cancelled. */
    virtual bool send(const WebRequest& request, juce::String& responseText) = 0;
};
} // namespace kp
