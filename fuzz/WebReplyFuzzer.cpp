// A reply of the maker's web service, as the transport hands it over: read by the client's
// call and by the new-version query, change log included.
#include "FuzzSupport.h"

#include "framework/core/util/Utf8Text.h"
#include "framework/ui/web/CalvenorServer.h"

namespace
{
/** Answers every request with the input; the curl transport hands over only UTF-8 text. */
class ReplayTransport : public kp::WebTransport
{
public:
    bool send(const kp::WebRequest&, juce::String& responseText) override
    {
        responseText = reply;
        return true;
    }

    juce::String reply;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);

    if (!kp::isValidUtf8Text(text, size))
        return 0;

    static ReplayTransport transport;
    static std::atomic<int> connectivity{0};
    transport.reply = juce::String::fromUTF8(text, (int)size);

    kp::CalvenorServer server(juce::URL("https://service.calvenor.example/api/rpc2.php"),
                              {transport, connectivity, [] { return (juce::int64)0; }});
    juce::var returnValue;
    server.call("chco", {}, returnValue, 1000);

    kp::CalvenorServer::VersionCheckResult result;
    server.checkForNewVersion(3008, "1.0.8", true, false, false, {}, result);
    return 0;
}
