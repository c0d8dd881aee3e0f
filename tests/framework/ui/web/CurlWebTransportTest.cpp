/*
 * Sends real requests over HTTPS to a Python script that runs as a child process on this machine.
 * The server object keeps the process, the port it printed and the temporary folder holding the
 * authority files; a test builds its own transport with one of those files and sends to an address
 * made from the port. Accepted exchanges are judged by the reply text, refused ones by a false
 * result. The last test sends from a thread and stops that thread while the answer is still
 * outstanding.
 */
#include "framework/ui/web/CurlWebTransport.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** The tests' HTTPS server on 127.0.0.1 with a certificate authority of its own, started
    once for the suite; ready when it prints its port. */
class HttpsTestServer
{
public:
    HttpsTestServer()
    {
        const auto script = juce::File(ZEL_TESTS_SOURCE_DIR).getChildFile("framework/ui/web/https_test_server.py");
        if (!process.start(juce::StringArray { "python3", script.getFullPathName(), folder.getFolder().getFullPathName() },
                           juce::ChildProcess::wantStdOut))
            return;

        // One byte at a time: the read blocks until it has all it asked for or the process ends.
        juce::String output;
        char byte = 0;
        // A script that ends early makes the read return something other than 1, so the loop stops
        // without a newline instead of waiting for ever.
        while (!output.endsWithChar('\n') && process.readProcessOutput(&byte, 1) == 1)
            output += juce::String::charToString(byte);

        // "port 43211" and its newline become 43211 after trimming. Any other output leaves port
        // at 0, which isReady() reports as not started.
        if (output.startsWith("port "))
            port = output.fromFirstOccurrenceOf("port ", false, false).trim().getIntValue();
    }

    // Destroying a juce::ChildProcess does not end the process, so it has to be killed here.
    ~HttpsTestServer() { process.kill(); }

    bool isReady() const { return port > 0; }
    juce::URL address(const juce::String& path, const juce::String& host = "127.0.0.1") const
    {
        return juce::URL("https://" + host + ":" + juce::String(port) + path);
    }
    juce::File trustedAuthority() const { return folder.getChildFile("ca.pem"); }
    juce::File unrelatedAuthority() const { return folder.getChildFile("other-ca.pem"); }

private:
    // Declared before the process, so the folder is removed last, after the server has been
    // killed.
    zeltest::TemporaryFolder folder;
    juce::ChildProcess process;
    int port = 0;
};

class CurlWebTransportTest : public testing::Test
{
protected:
    // GoogleTest calls this once for each suite built on the fixture, so the refusal suite below
    // starts a server of its own after or before this one has gone.
    static void SetUpTestSuite() { server = new HttpsTestServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends to port 0.
    void SetUp() override { ASSERT_TRUE(server->isReady()) << "the test server did not start"; }

    static kp::WebRequest postTo(const juce::URL& url)
    {
        kp::WebRequest request;
        // These parameters become the form body in this order; the first test expects exactly
        // "i=3008&kp_m=chco" to come back.
        request.url = url.withParameter("i", "3008").withParameter("kp_m", "chco");
        request.extraHeaders = "User-Agent: Zel test/1.0.8";
        request.timeoutMs = 20000;
        return request;
    }

    static HttpsTestServer* server;
};

HttpsTestServer* CurlWebTransportTest::server = nullptr;

TEST_F(CurlWebTransportTest, PostsTheFormToATrustedServer)
{
    kp::CurlWebTransport transport(server->trustedAuthority());
    juce::String reply;

    ASSERT_TRUE(transport.send(postTo(server->address("/api/rpc2.php")), reply));

    juce::var parsed;
    ASSERT_TRUE(juce::JSON::parse(reply, parsed).wasOk()) << reply;
    EXPECT_EQ(parsed["returnValue"]["body"].toString(), "i=3008&kp_m=chco");
    EXPECT_EQ(parsed["returnValue"]["agent"].toString(), "Zel test/1.0.8");
}

TEST_F(CurlWebTransportTest, GetsAPlainText)
{
    kp::CurlWebTransport transport(server->trustedAuthority());
    kp::WebRequest request;
    request.url = server->address("/changelog");
    request.parametersInBody = false;
    juce::String reply;

    ASSERT_TRUE(transport.send(request, reply));
    EXPECT_EQ(reply, "Fixed things.");
}

struct RefusedCase
{
    const char* what;
    juce::String path;
    juce::String host;
    // Picks the authority file given to the transport: ca.pem when true, other-ca.pem when false.
    bool trustTheServer;
};

class CurlWebTransportRefusalTest : public CurlWebTransportTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(CurlWebTransportRefusalTest, RefusesWithNothingReplied)
{
    const auto& c = GetParam();
    kp::CurlWebTransport transport(c.trustTheServer ? server->trustedAuthority() : server->unrelatedAuthority());
    // Starts non-empty so that the test shows a refused send clears the reply rather than leaving
    // it alone.
    juce::String reply = "stale";

    EXPECT_FALSE(transport.send(postTo(server->address(c.path, c.host)), reply)) << c.what;
    EXPECT_TRUE(reply.isEmpty()) << c.what;
}

// Each row changes one thing about a request that would otherwise be accepted: the authority, the
// host name or the path.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CurlWebTransportRefusalTest,
    testing::Values(RefusedCase { "certificate of an authority not trusted", "/api/rpc2.php", "127.0.0.1", false },
                    RefusedCase { "certificate for another host name", "/api/rpc2.php", "localhost", true },
                    RefusedCase { "redirect to plain http", "/redirect", "127.0.0.1", true },
                    RefusedCase { "reply over the size cap", "/huge", "127.0.0.1", true }));

TEST_F(CurlWebTransportTest, RefusesAnythingButHttps)
{
    kp::CurlWebTransport transport(server->trustedAuthority());
    juce::String reply;

    for (auto address : { "http://127.0.0.1:9/api/rpc2.php", "file:///etc/passwd", "ftp://127.0.0.1/x" })
    {
        kp::WebRequest request;
        request.url = juce::URL(address);
        EXPECT_FALSE(transport.send(request, reply)) << address;
    }
}

TEST_F(CurlWebTransportTest, ASlowServerDoesNotHoldUpAThreadThatIsStopping)
{
    kp::CurlWebTransport transport(server->trustedAuthority());
    // sent starts as true, so it can only be false at the end if send() returned false.
    std::atomic<bool> sent { true }, started { false };

    struct SendingThread : juce::Thread
    {
        SendingThread(std::function<void()> job) : juce::Thread("slow web request"), work(std::move(job)) {}
        void run() override { work(); }
        std::function<void()> work;
    } thread([&] {
        auto request = postTo(server->address("/slow"));
        // Ten minutes, far beyond the server's delay, so the request's own deadline cannot be what
        // ends the exchange.
        request.timeoutMs = 600000;
        started = true;
        juce::String reply;
        sent = transport.send(request, reply);
    });

    thread.startThread();
    // Without this wait the thread might be stopped before its job began, and sent would keep its
    // initial value.
    while (!started)
        juce::Thread::yield();

    // Stopping must end the exchange long before the server answers (60 s) or the deadline.
    EXPECT_TRUE(thread.stopThread(30000));
    // stopThread() gives up after 30 s, half the server's delay. When it succeeds the thread has
    // ended, so this value is final.
    EXPECT_FALSE(sent.load());
}
} // namespace
