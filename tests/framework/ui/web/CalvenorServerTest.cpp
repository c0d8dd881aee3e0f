/*
 * Runs the server client against a scripted transport and a clock moved by hand, so replies, slow
 * failures and offline mode are tested without a network or any waiting. A test sets the
 * connectivity state, scripts outcomes in the order the requests will use them up, makes a call,
 * and then examines the result, the recorded requests and the new state. The starting state
 * matters: while it is unknown, the first call sends a probe, which takes the first outcome.
 * Servers made by one test share its transport, clock and connectivity.
 */
#include "framework/ui/web/CalvenorServer.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
/** Answers each request with the next scripted outcome and moves the clock on by its
    duration, recording what was sent. */
class ScriptedTransport : public kp::WebTransport
{
public:
    // Connected says only that the exchange took place. A reply that reports an error still comes
    // with connected set to true.
    struct Outcome
    {
        bool connected;
        juce::String reply;
        juce::int64 durationMs = 10;
    };

    // The clock is held by reference, so it must outlive the transport.
    explicit ScriptedTransport(juce::int64& clockMs) : clock(clockMs) {}

    void script(Outcome outcome) { outcomes.push_back(std::move(outcome)); }

    // A request beyond the end of the script fails to connect after the default 10 ms. It is still
    // recorded, so an unexpected request shows up in the count.
    bool send(const kp::WebRequest& request, juce::String& responseText) override
    {
        requests.push_back(request);
        // The outcome is copied, because pop_front destroys the element it came from.
        const auto outcome = outcomes.empty() ? Outcome { false, {} } : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();

        // The clock moves before send returns, so a caller that reads the time before and after
        // sees the scripted duration.
        clock += outcome.durationMs;
        responseText = outcome.reply;
        return outcome.connected;
    }

    std::vector<kp::WebRequest> requests;

private:
    juce::int64& clock;
    std::deque<Outcome> outcomes;
};

class CalvenorServerTest : public testing::Test
{
protected:
    // The clock function captures the fixture, so a server must not be used after its test has
    // ended.
    kp::CalvenorServer makeServer()
    {
        return kp::CalvenorServer(juce::URL("https://service.test/api/rpc2.php"),
                                  { transport, connectivity, [this] { return clockMs; } });
    }

    juce::Result callWith(ScriptedTransport::Outcome outcome, int timeoutMs = 15000)
    {
        // With the service marked as reachable, no probe is sent and the scripted outcome goes to
        // the call itself.
        connectivity = kp::CalvenorServer::connectivityReachable;
        transport.script(std::move(outcome));
        juce::var returnValue;
        return makeServer().call("chve", {}, returnValue, timeoutMs);
    }

    // Declared before the transport, which refers to it, so that it is destroyed later.
    juce::int64 clockMs = 1000;
    ScriptedTransport transport { clockMs };
    std::atomic<int> connectivity { kp::CalvenorServer::connectivityUnknown };
};

const juce::String reachableReply = R"({"success": true, "returnValue": 1})";

TEST_F(CalvenorServerTest, SendsTheParametersThenTheMethodAsFormDataWithTheUserAgent)
{
    connectivity = kp::CalvenorServer::connectivityReachable;
    transport.script({ true, R"({"success": true, "returnValue": {"answer": 42}})" });

    juce::StringPairArray parameters;
    parameters.set("i", "3008");
    // The caller uses the name reserved for the method. The method's value replaces this one but
    // keeps its place in the order, so the names stay i, kp_m, v.
    parameters.set("kp_m", "overwritten");
    parameters.set("v", "1.0.8");
    juce::var returnValue;
    auto server = makeServer();

    EXPECT_TRUE(server.call("chve", parameters, returnValue, 15000).wasOk());
    // The call hands back the content of the reply's returnValue field, not the whole reply.
    EXPECT_EQ((int) returnValue.getProperty("answer", 0), 42);

    ASSERT_EQ(transport.requests.size(), 1u);
    const auto& request = transport.requests.front();
    EXPECT_TRUE(request.parametersInBody);
    EXPECT_EQ(request.timeoutMs, 15000);
    // Passing false leaves the parameters out of the text, so only the address is compared here.
    EXPECT_EQ(request.url.toString(false), "https://service.test/api/rpc2.php");
    EXPECT_EQ(request.url.getParameterNames(), juce::StringArray({ "i", "kp_m", "v" }));
    EXPECT_EQ(request.url.getParameterValues(), juce::StringArray({ "3008", "chve", "1.0.8" }));
    EXPECT_TRUE(request.extraHeaders.startsWith("User-Agent: "));
    // Ties the test to a standalone build on Linux with this version number.
    EXPECT_TRUE(request.extraHeaders.endsWith("/1.0.8, Standalone, Linux")) << request.extraHeaders;
}

// One reply text with the result and the connectivity state expected after the call. The label is
// printed when a check fails.
struct ReplyCase
{
    const char* what;
    juce::String reply;
    bool ok;
    juce::String message; // empty: any
    int connectivity;
};

class CalvenorServerReplyTest : public CalvenorServerTest, public testing::WithParamInterface<ReplyCase>
{
};

TEST_P(CalvenorServerReplyTest, RecordsTheOutcomeOfTheReply)
{
    const auto& c = GetParam();
    const auto result = callWith({ true, c.reply });

    EXPECT_EQ(result.wasOk(), c.ok) << c.what;
    if (c.message.isNotEmpty())
        EXPECT_EQ(result.getErrorMessage(), c.message) << c.what;
    EXPECT_EQ(connectivity.load(), c.connectivity) << c.what;
}

// An error reported in readable JSON leaves the service reachable, while text that cannot be read
// as a reply marks the connection as failed. A long run of digits is refused as a bare number or
// behind a minus sign, but accepted inside an ordinary quoted text.
INSTANTIATE_TEST_SUITE_P(
    Replies, CalvenorServerReplyTest,
    testing::Values(
        ReplyCase { "success", reachableReply, true, {}, kp::CalvenorServer::connectivityReachable },
        ReplyCase { "empty object", "{}", false, "Unknown Error", kp::CalvenorServer::connectivityReachable },
        ReplyCase { "success false", R"({"success": false, "errorMessage": "Bad product"})", false,
                    "Bad product", kp::CalvenorServer::connectivityReachable },
        ReplyCase { "white space", " \r\n\t ", false,
                    "Server error. This condition is being reported to Calvenor. It will be fixed as soon as possible!",
                    kp::CalvenorServer::connectivityFailed },
        ReplyCase { "not JSON", "<html>", false, {}, kp::CalvenorServer::connectivityFailed },
        ReplyCase { "nested deeper than any reply", juce::String::repeatedString("[", 5000), false, {},
                    kp::CalvenorServer::connectivityFailed },
        ReplyCase { "number too long for the parser", R"({"success": true, "n": 99999999999999999999999})",
                    false, {}, kp::CalvenorServer::connectivityFailed },
        ReplyCase { "exponent too long for the parser", R"({"success": 7746572206e7746572206})",
                    false, {}, kp::CalvenorServer::connectivityFailed },
        ReplyCase { "minus sign before a text of digits", R"({"s": -"00000000000000000000000"})",
                    false, {}, kp::CalvenorServer::connectivityFailed },
        ReplyCase { "long digit run inside a text", R"({"success": true, "t": "99999999999999999999999"})",
                    true, {}, kp::CalvenorServer::connectivityReachable }));

// The time limit given to the call, the time that passes before the transport gives up, and
// whether that is to count as a time-out.
struct FailureTimingCase
{
    int timeoutMs;
    juce::int64 failedAfterMs;
    bool timedOut;
};

class CalvenorServerFailureTimingTest : public CalvenorServerTest,
                                         public testing::WithParamInterface<FailureTimingCase>
{
};

TEST_P(CalvenorServerFailureTimingTest, ASlowFailureCountsAsATimeOut)
{
    const auto& c = GetParam();
    // The transport reports the same plain failure in both branches, so the elapsed time alone
    // decides between a time-out and a lost connection.
    const auto result = callWith({ false, {}, c.failedAfterMs }, c.timeoutMs);

    ASSERT_TRUE(result.failed());
    if (c.timedOut)
    {
        EXPECT_EQ(result.getErrorMessage(), "Connection timeout");
        EXPECT_EQ(connectivity.load(), kp::CalvenorServer::connectivityTimedOut);
    }
    else
    {
        EXPECT_TRUE(result.getErrorMessage().startsWith("No connection\nCheck that your internet connection is working\nand that the "));
        EXPECT_TRUE(result.getErrorMessage().endsWith(" website is reachable."));
        EXPECT_EQ(connectivity.load(), kp::CalvenorServer::connectivityFailed);
    }
}

// The cases fit a threshold at the later of two points: one second before the limit, or four
// fifths of it. For 15000 that is 14000 rather than 12000, so 13000 is no time-out. For 4000 it is
// 3200 rather than 3000. At 5000 both points meet at 4000, and 3999 falls just short.
INSTANTIATE_TEST_SUITE_P(Boundaries, CalvenorServerFailureTimingTest,
                         testing::Values(FailureTimingCase { 15000, 14500, true },
                                         FailureTimingCase { 15000, 13000, false },
                                         FailureTimingCase { 15000, 14000, true },
                                         FailureTimingCase { 5000, 4000, true },
                                         FailureTimingCase { 5000, 3999, false },
                                         FailureTimingCase { 4000, 3200, true },
                                         FailureTimingCase { 4000, 3199, false },
                                         FailureTimingCase { 5000, 100, false }));

TEST_F(CalvenorServerTest, AFailedProbeSendsOneRequestThenWorksOffline)
{
    // Connectivity starts as unknown, so this outcome answers the probe. As the probe fails,
    // neither call is sent.
    transport.script({ false, {}, 100 });
    auto server = makeServer();
    juce::var returnValue;

    const auto first = server.call("chve", {}, returnValue, 15000);
    const auto second = server.call("chve", {}, returnValue, 15000);

    const juce::String offline =
        "A network problem has been detected before, working in offline mode to avoid performance degradation";
    EXPECT_EQ(first.getErrorMessage(), offline);
    EXPECT_EQ(second.getErrorMessage(), offline);
    ASSERT_EQ(transport.requests.size(), 1u);
    // The one request is the probe: it carries its own method name and a limit of 5000 rather than
    // the caller's 15000.
    EXPECT_EQ(transport.requests.front().url.getParameterValues(), juce::StringArray({ "chco" }));
    EXPECT_EQ(transport.requests.front().timeoutMs, 5000);
    // An unforced check answers from the recorded state, so the number of requests stays at one.
    EXPECT_FALSE(server.checkConnectivity(false));
    EXPECT_EQ(transport.requests.size(), 1u);
}

TEST_F(CalvenorServerTest, AReachableProbeLetsTheCallThrough)
{
    // The first outcome answers the probe, the second the call. An empty object is enough for a
    // probe, although as the reply to a call it would be an error.
    transport.script({ true, "{}" });
    transport.script({ true, reachableReply });
    juce::var returnValue;

    EXPECT_TRUE(makeServer().call("chve", {}, returnValue, 15000).wasOk());
    EXPECT_EQ(transport.requests.size(), 2u);
}

TEST_F(CalvenorServerTest, OnlyAForcedCheckProbesAgain)
{
    // A recorded failure answers the unforced check without a request. The forced check then uses
    // up the only scripted outcome.
    connectivity = kp::CalvenorServer::connectivityFailed;
    transport.script({ true, "{}" });
    auto server = makeServer();

    EXPECT_FALSE(server.checkConnectivity(false));
    EXPECT_TRUE(server.checkConnectivity(true));
    EXPECT_EQ(transport.requests.size(), 1u);
}

// Building the reply from objects lets the JSON writer escape quotes and other special characters,
// so odd addresses reach the server's parser as given. The var objects take ownership of the raw
// pointers.
juce::String newVersionReply(const juce::String& url, const juce::String& version,
                             const juce::String& changelogUrl = {})
{
    auto* returnValue = new juce::DynamicObject();
    returnValue->setProperty("new", true);
    returnValue->setProperty("url", url);
    returnValue->setProperty("version", version);
    returnValue->setProperty("changelogUrl", changelogUrl);
    auto* reply = new juce::DynamicObject();
    reply->setProperty("success", true);
    reply->setProperty("returnValue", juce::var(returnValue));
    return juce::JSON::toString(juce::var(reply), true);
}

TEST_F(CalvenorServerTest, TheVersionQuerySendsItsParametersInOrder)
{
    connectivity = kp::CalvenorServer::connectivityReachable;
    transport.script({ true, R"({"success": true, "returnValue": {"new": false}})" });
    kp::CalvenorServer::VersionCheckResult result;
    // Left over from an imagined earlier check. It must be cleared even though the reply offers no
    // new version.
    result.version = "stale";

    EXPECT_TRUE(makeServer().checkForNewVersion(3008, "1.0.8", false, true, true, {}, result).wasOk());
    EXPECT_FALSE(result.newVersionAvailable);
    EXPECT_TRUE(result.version.isEmpty());

    const auto& request = transport.requests.front();
    EXPECT_EQ(request.timeoutMs, 15000);
    // Here the caller's parameters contain no method name, so it is added at the end. The empty
    // text argument sends no parameter of its own, whereas the non-empty one in the next test adds
    // "l".
    EXPECT_EQ(request.url.getParameterNames(), juce::StringArray({ "i", "v", "w", "b", "o", "pp", "hp", "a", "kp_m" }));
    const auto values = request.url.getParameterValues();
    EXPECT_EQ(values[0], "3008");
    EXPECT_EQ(values[1], "1.0.8");
    EXPECT_EQ(values[2], "0");
    EXPECT_EQ(values[3], "1");
    EXPECT_EQ(values[4], "Linux");
    EXPECT_TRUE(juce::File::isAbsolutePath(values[5]));
    // Both path parameters carry the same absolute path in this setup.
    EXPECT_EQ(values[6], values[5]);
    EXPECT_EQ(values[7], "1");
    EXPECT_EQ(values[8], "chve");
}

TEST_F(CalvenorServerTest, ANewVersionBringsItsAddressAndTheChangelogFromTheServiceHost)
{
    connectivity = kp::CalvenorServer::connectivityReachable;
    // The first outcome answers the version query and the second the fetch of the changelog, which
    // takes place because its address is https on the service's own host.
    transport.script({ true, newVersionReply("https://service.test/download", "1.0.9", "https://service.test/changes.txt") });
    transport.script({ true, "Fixed things." });
    kp::CalvenorServer::VersionCheckResult result;

    EXPECT_TRUE(makeServer().checkForNewVersion(3008, "1.0.8", false, true, true, "extra", result).wasOk());
    EXPECT_TRUE(result.newVersionAvailable);
    EXPECT_EQ(result.version, "1.0.9");
    EXPECT_EQ(result.downloadUrl.toString(false), "https://service.test/download");
    EXPECT_EQ(result.changelogText, "Fixed things.");

    ASSERT_EQ(transport.requests.size(), 2u);
    EXPECT_TRUE(transport.requests[0].url.getParameterNames().contains("l"));
    // The changelog is fetched with a plain request: nothing goes in the body, and the full
    // address shows no added parameters.
    EXPECT_FALSE(transport.requests[1].parametersInBody);
    EXPECT_EQ(transport.requests[1].url.toString(true), "https://service.test/changes.txt");
}

// Offered says whether the new version is still reported, and changelogFetched whether a second
// request is expected.
struct HostileReplyCase
{
    const char* what;
    juce::String url;
    juce::String version;
    juce::String changelogUrl;
    bool offered;
    bool changelogFetched;
};

class CalvenorServerHostileReplyTest : public CalvenorServerTest,
                                        public testing::WithParamInterface<HostileReplyCase>
{
};

TEST_P(CalvenorServerHostileReplyTest, RefusesWhatCouldOpenOrReadAnythingButAnHttpsPage)
{
    const auto& c = GetParam();
    connectivity = kp::CalvenorServer::connectivityReachable;
    transport.script({ true, newVersionReply(c.url, c.version, c.changelogUrl) });
    // Scripted even where no fetch is expected, so a changelog request that should not happen
    // would succeed and be caught by the count.
    transport.script({ true, "log" });
    kp::CalvenorServer::VersionCheckResult result;

    // The returned result is ignored, as the cases are judged by what is offered and by the
    // requests sent.
    makeServer().checkForNewVersion(3008, "1.0.8", false, true, true, {}, result);

    EXPECT_EQ(result.newVersionAvailable, c.offered) << c.what;
    EXPECT_EQ(transport.requests.size(), c.changelogFetched ? 2u : 1u) << c.what;
    if (!c.offered)
        EXPECT_TRUE(result.downloadUrl.isEmpty()) << c.what;
}

// The first seven cases spoil the download address or the version, and the whole offer is dropped.
// The last three spoil only the changelog address: the offer stands, but no second request goes
// out. A version of 65 digits is among the refused ones.
INSTANTIATE_TEST_SUITE_P(
    Replies, CalvenorServerHostileReplyTest,
    testing::Values(
        HostileReplyCase { "plain http", "http://service.test/dl", "1.0.9", {}, false, false },
        HostileReplyCase { "local file", "file:///usr/bin/xterm", "1.0.9", {}, false, false },
        HostileReplyCase { "shell characters", "https://service.test/$(touch /tmp/x)", "1.0.9", {}, false, false },
        HostileReplyCase { "quote", "https://service.test/\"x", "1.0.9", {}, false, false },
        HostileReplyCase { "executable path", "/usr/bin/xterm", "1.0.9", {}, false, false },
        HostileReplyCase { "version with markup", "https://service.test/dl", "<b>1.0.9", {}, false, false },
        HostileReplyCase { "version too long", "https://service.test/dl", juce::String::repeatedString("9", 65), {}, false, false },
        HostileReplyCase { "changelog from another host", "https://service.test/dl", "1.0.9", "https://other.test/log", true, false },
        HostileReplyCase { "changelog as a local file", "https://service.test/dl", "1.0.9", "file:///etc/passwd", true, false },
        HostileReplyCase { "changelog over http", "https://service.test/dl", "1.0.9", "http://service.test/log", true, false }));
} // namespace
