#pragma once

#include "framework/ui/web/WebTransport.h"

#include <atomic>
#include <functional>

namespace kp
{
/** Client of the maker's web service: JSON-RPC calls, each an HTTPS POST of form parameters
    to one endpoint answered by a JSON object {success, errorMessage, returnValue}.

    After the first failed or timed-out exchange the process counts as offline and every call
    but the connectivity probe fails at once, so later queries cost nothing.

    Threading: calls block; call them from background threads only. One process-wide lock
    serialises the HTTP exchanges of all clients; the connectivity state is one atomic
    shared by all clients of a Services set. */
class CalvenorServer
{
public:
    enum Connectivity : int
    {
        connectivityUnknown = 0,
        connectivityReachable = 1,
        connectivityFailed = 2,
        connectivityTimedOut = 3
    };

    /** What a client exchanges through: the program uses getDefaultServices(). */
    struct Services
    {
        WebTransport& transport;
        std::atomic<int>& connectivity;
        /** Milliseconds of a monotonic clock, for telling a time-out from a failure. */
        std::function<juce::int64()> nowMs;
    };

    /** Result of the "chve" new-version query. */
    struct VersionCheckResult
    {
        bool newVersionAvailable = false;
        juce::String version;
        juce::URL downloadUrl;
        juce::String changelogText;
    };

    explicit CalvenorServer(const juce::URL& endpoint);
    CalvenorServer(const juce::URL& endpoint, Services services);

    /** https://<the build's web-service host>/api/rpc2.php */
    static juce::URL getDefaultEndpoint();

    /** The curl transport, the process-wide connectivity state and the high-resolution clock. */
    static Services getDefaultServices();

    /** One remote call; returnValue gets the reply's "returnValue" whatever "success" says. */
    juce::Result call(const juce::String& method, const juce::StringPairArray& parameters,
                      juce::var& returnValue, int timeoutMs);

    /** Probes with "chco" when the state is not known yet, or when forced. */
    bool checkConnectivity(bool force);

    /** One raw exchange under the process-wide request lock. */
    juce::Result post(const juce::URL& urlWithParameters, juce::String& responseText,
                      bool parametersInBody, int timeoutMs);

    /** The "chve" query. The change log is fetched only from an https address on the
        endpoint's host; a download address is kept only when it is https. */
    juce::Result checkForNewVersion(int code, const juce::String& version, bool w, bool b, bool a,
                                    const juce::String& extraText, VersionCheckResult& result);

    const juce::String& getRequestHeader() const noexcept { return requestHeader; }

private:
    juce::String fetchChangelog(const juce::String& address);

    const juce::URL endpoint;
    const juce::String requestHeader;
    Services services;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CalvenorServer)
};
} // namespace kp
