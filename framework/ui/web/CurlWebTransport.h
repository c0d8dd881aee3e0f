#pragma once

#include "framework/ui/web/WebTransport.h"

namespace kp
{
/** The web transport on libcurl, with the safety the web service's callers rely on: https
    only, certificate and host-name checks on, no redirects, a capped reply and a deadline on
    the whole exchange. An exchange running on a juce::Thread ends early when that thread is
    asked to stop, so shut-down never waits on a slow server.

    Threading: send() from any background thread; instances hold only settings. */
class CurlWebTransport : public WebTransport
{
public:
    static constexpr int maxReplyBytes = 64 * 1024;

    /** certificateAuthorities: a PEM bundle to trust instead of the system's (none = the
        system's store). */
    explicit CurlWebTransport(juce::File certificateAuthorities = {});

    /** The transport the program uses, on the system's certificate store. */
    static CurlWebTransport& getShared();

    bool send(const WebRequest& request, juce::String& responseText) override;

private:
    const juce::File certificateAuthorities;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurlWebTransport)
};
} // namespace kp
