/*
 * Sends named methods with parameters to a web service and reads JSON replies. A request goes from
 * call through post to the transport; the reply is bounded, parsed and split into success flag,
 * return value and error text. On the way call records the outcome in a connectivity state that
 * servers can share, and while that state is not reachable, further methods fail without using the
 * network. checkForNewVersion builds on call and vets what the reply offers before handing it on.
 */
#include "framework/ui/web/CalvenorServer.h"

#include "framework/core/util/NumberText.h"
#include "framework/ui/platform/DesktopLauncher.h"
#include "framework/ui/web/CurlWebTransport.h"
#include "generated/WebServiceSettings.h"

#include <mutex>

namespace kp
{
namespace
{
const juce::String offlineMessage =
    "A network problem has been detected before, working in offline mode to avoid performance "
    "degradation";
const juce::String serverErrorMessage =
    "Server error. This condition is being reported to Calvenor. It will be fixed as soon as "
    "possible!";
const juce::String timeoutMessage = "Connection timeout";
constexpr int probeTimeoutMs = 5000;
constexpr int versionQueryTimeoutMs = 15000;
constexpr int maxVersionTextLength = 64;
constexpr int maxJsonDepth = 32;
constexpr int maxJsonDigitRun = 15;

juce::String noConnectionMessage()
{
    return juce::String("No connection\nCheck that your internet connection is working\nand that the ")
           + generated::webservice::siteDomain + " website is reachable.";
}

// One lock for the whole process, not one per instance, so posts from different servers wait for
// each other.
std::mutex& requestLock()
{
    static std::mutex lock;
    return lock;
}

/** JUCE's JSON parser recurses per nesting level and overflows on long digit runs: replies
    deeper or with longer numbers than any real reply are refused before it sees them. */
bool isWithinJsonParserLimits(const juce::String& text)
{
    int depth = 0, digitRun = 0;
    bool inString = false, escaped = false;

    for (auto c : text)
    {
        // Brackets and digits inside strings add neither nesting nor number length, so they are
        // skipped. A backslash shields the next character: an escaped quote does not end the
        // string, but a quote after an escaped backslash does.
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        // Any non-digit starts a new run, so 123.456 counts as two runs of three. Fifteen digits
        // in a row pass; the sixteenth refuses the reply.
        digitRun = juce::CharacterFunctions::isDigit(c) ? digitRun + 1 : 0;
        if (digitRun > maxJsonDigitRun)
            return false;

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // 32 open levels pass, the 33rd is refused.
            if (++depth > maxJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

void reportUnexpectedReplyOnce(const juce::String& why)
{
    static std::atomic<bool> reported { false };
    // exchange lets a single caller log even when threads race. Later reports are dropped whatever
    // their reason, which keeps repeated bad replies from filling the log.
    if (!reported.exchange(true))
        juce::Logger::writeToLog("Web service: unexpected reply ignored (" + why + ")");
}

bool isHttpsAddress(const juce::String& text)
{
    // The length is tested first, so longer text never reaches DesktopLauncher.
    return text.length() <= 2048 && DesktopLauncher::isOpenableWebAddress(text);
}

bool isPlainVersionText(const juce::String& text)
{
    // Line breaks and markup characters are refused. An empty text passes, as it holds no
    // character outside the set.
    return text.length() <= maxVersionTextLength
           && text.containsOnly("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-_+ ");
}

juce::String makeRequestHeader()
{
    const auto application = juce::File::getSpecialLocation(juce::File::currentApplicationFile);
    return "User-Agent: " + application.getFileName() + "/" ZEL_PRODUCT_VERSION ", Standalone, "
           + juce::SystemStats::getOperatingSystemName();
}
} // namespace

CalvenorServer::CalvenorServer(const juce::URL& endpointToUse)
    : CalvenorServer(endpointToUse, getDefaultServices())
{
}

CalvenorServer::CalvenorServer(const juce::URL& endpointToUse, Services servicesToUse)
    : endpoint(endpointToUse), requestHeader(makeRequestHeader()), services(std::move(servicesToUse))
{
}

juce::URL CalvenorServer::getDefaultEndpoint()
{
    return juce::URL(juce::String("https://") + generated::webservice::host + "/api/rpc2.php");
}

CalvenorServer::Services CalvenorServer::getDefaultServices()
{
    // Static, so servers built with the default services share one state: a failure seen by one
    // puts the others offline too. The clock below is a running counter, so setting the system
    // time does not distort elapsed times.
    static std::atomic<int> connectivity { connectivityUnknown };
    return { CurlWebTransport::getShared(), connectivity,
             [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); } };
}

// Fails on transport, parse and server errors alike. returnValue is written only once a reply has
// parsed; until then the caller's value stays untouched.
juce::Result CalvenorServer::call(const juce::String& method, const juce::StringPairArray& parameters,
                                  juce::var& returnValue, int timeoutMs)
{
    // "chco" must bypass this test because checkConnectivity sends it through this same method;
    // otherwise an unknown state would recurse without end.
    if (method != "chco" && !checkConnectivity(false))
        return juce::Result::fail(offlineMessage);

    auto allParameters = parameters;
    // Set after copying, so it replaces a caller's parameter of the same name.
    allParameters.set("kp_m", method);

    auto url = endpoint;
    for (int i = 0; i < allParameters.size(); ++i)
        url = url.withParameter(allParameters.getAllKeys()[i], allParameters.getAllValues()[i]);

    const auto start = services.nowMs();
    juce::String reply;
    const auto posted = post(url, reply, true, timeoutMs);

    if (posted.failed())
    {
        const auto elapsed = services.nowMs() - start;
        // The transport reports just success or failure, so a timeout is inferred from the time
        // spent. The margin allows for giving up slightly early: 15000 ms counts as timed out from
        // 14000, 4000 ms from 3200.
        const auto limit = timeoutMs < 5000 ? timeoutMs * 4 / 5 : timeoutMs - 1000;

        if (elapsed < limit)
        {
            services.connectivity.exchange(connectivityFailed);
            return posted;
        }

        services.connectivity.exchange(connectivityTimedOut);
        return juce::Result::fail(timeoutMessage);
    }

    reply = reply.trim();
    if (reply.isEmpty())
    {
        services.connectivity.exchange(connectivityFailed);
        return juce::Result::fail(serverErrorMessage);
    }

    juce::var parsed;
    const auto parseResult = isWithinJsonParserLimits(reply) && NumberText::areJsonNumbersInRange(reply)
                                 ? juce::JSON::parse(reply, parsed)
                                 : juce::Result::fail("The reply nests too deep or holds too long a number");
    // Text that is not usable JSON, such as an HTML page, marks the service as failed although
    // something answered.
    if (parseResult.failed())
    {
        services.connectivity.exchange(connectivityFailed);
        reportUnexpectedReplyOnce(parseResult.getErrorMessage());
        return parseResult;
    }

    // Set before the success flag is read: a server that rejects the method is still reachable,
    // and later calls may go ahead.
    services.connectivity.exchange(connectivityReachable);
    returnValue = parsed.getProperty("returnValue", juce::var());

    if ((bool) parsed.getProperty("success", false))
        return juce::Result::ok();

    return juce::Result::fail(parsed.getProperty("errorMessage", juce::var()).toString());
}

// Returns the remembered state, probing first when it is unknown or force is set. The probe's
// result can be ignored because call records a state on each path a probe can take. After a
// failure, force is the way to try again, since ordinary calls are turned away.
bool CalvenorServer::checkConnectivity(bool force)
{
    if (force || services.connectivity.load() == connectivityUnknown)
    {
        juce::var ignored;
        call("chco", {}, ignored, probeTimeoutMs);
    }

    return services.connectivity.load() == connectivityReachable;
}

juce::Result CalvenorServer::post(const juce::URL& urlWithParameters, juce::String& responseText,
                                  bool parametersInBody, int timeoutMs)
{
    const std::lock_guard<std::mutex> lock(requestLock());

    WebRequest request;
    request.url = urlWithParameters;
    request.parametersInBody = parametersInBody;
    request.extraHeaders = requestHeader;
    request.timeoutMs = timeoutMs;

    if (services.transport.send(request, responseText))
        return juce::Result::ok();

    // Drops whatever part of a reply arrived before the failure.
    responseText.clear();
    return juce::Result::fail(noConnectionMessage());
}

juce::Result CalvenorServer::checkForNewVersion(int code, const juce::String& version, bool w, bool b,
                                                bool a, const juce::String& extraText,
                                                VersionCheckResult& result)
{
    juce::StringPairArray parameters;
    parameters.set("i", juce::String(code));
    parameters.set("v", version);
    parameters.set("w", w ? "1" : "0");
    parameters.set("b", b ? "1" : "0");
    parameters.set("o", juce::SystemStats::getOperatingSystemName());
    const auto application = juce::File::getSpecialLocation(juce::File::currentApplicationFile);
    parameters.set("pp", application.getFullPathName());
    parameters.set("hp", application.getFullPathName());
    parameters.set("a", a ? "1" : "0");
    if (extraText.isNotEmpty())
        parameters.set("l", extraText);

    juce::var returnValue;
    const auto called = call("chve", parameters, returnValue, versionQueryTimeoutMs);
    // Cleared after the call, so that data from an earlier check cannot survive the early returns
    // below.
    result = {};

    if (called.failed() || !(bool) returnValue.getProperty("new", false))
        return called;

    const auto downloadAddress = returnValue.getProperty("url", juce::var()).toString();
    const auto offeredVersion = returnValue.getProperty("version", juce::var()).toString();

    // Both values come from the server, so either one failing the check withholds the whole offer.
    // The call itself still counts as successful; callers must look at newVersionAvailable, not
    // just the returned Result.
    if (!isHttpsAddress(downloadAddress) || !isPlainVersionText(offeredVersion))
    {
        reportUnexpectedReplyOnce("refused download address or version text");
        return called;
    }

    result.newVersionAvailable = true;
    result.downloadUrl = juce::URL(downloadAddress);
    result.version = offeredVersion;
    result.changelogText = fetchChangelog(returnValue.getProperty("changelogUrl", juce::var()).toString());
    return called;
}

// Returns an empty text on refusal or failure, which leaves the version offer standing. It uses
// the transport directly, so a failed download does not change the connectivity state.
juce::String CalvenorServer::fetchChangelog(const juce::String& address)
{
    // The changelog must come from the endpoint's own domain, a limit the download address does
    // not have.
    if (address.isEmpty() || !isHttpsAddress(address) || juce::URL(address).getDomain() != endpoint.getDomain())
        return {};

    WebRequest request;
    request.url = juce::URL(address);
    request.parametersInBody = false;
    request.timeoutMs = versionQueryTimeoutMs;

    juce::String text;
    return services.transport.send(request, text) ? text : juce::String();
}
} // namespace kp
