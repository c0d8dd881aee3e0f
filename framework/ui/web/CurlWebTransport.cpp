/*
 * Performs one HTTPS exchange per send() call with a fresh curl handle and turns the outcome into
 * a plain true or false. The request becomes an address, a header list and, for a POST, a form
 * body; the reply collects in a local ReplyBuffer through a callback and reaches the caller only
 * after the transfer, status and UTF-8 checks have passed. Nothing carries over between calls
 * except curl's one-time global set-up and the certificate setting.
 */
#include "framework/ui/web/CurlWebTransport.h"

#include "framework/core/util/Utf8Text.h"

#include <curl/curl.h>

#include <memory>

namespace kp
{
namespace
{
struct ReplyBuffer
{
    juce::MemoryBlock bytes;
    bool overflowed = false;
};

// Curl calls this for each piece of the body as it arrives, so the cap applies to the running
// total: 65536 bytes in all are accepted, one more ends the transfer.
size_t appendToReply(char* data, size_t size, size_t count, void* userData)
{
    auto& reply = *static_cast<ReplyBuffer*>(userData);
    const auto numBytes = size * count;

    if (reply.bytes.getSize() + numBytes > (size_t) CurlWebTransport::maxReplyBytes)
    {
        reply.overflowed = true;
        return 0; // makes curl abort the transfer
    }

    reply.bytes.append(data, numBytes);
    return numBytes;
}

// Curl polls this during the transfer, and a non-zero result cancels it. On a thread that is not a
// juce::Thread the answer stays 0, so only the time-out ends the exchange there.
int abortWhenThreadStops(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return juce::Thread::currentThreadShouldExit() ? 1 : 0;
}

void initialiseCurlOnce()
{
    // The static local makes concurrent first calls wait until the single global initialisation is
    // done.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused(initialised);
}

struct CurlHandleDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

juce::String formBodyOf(const juce::URL& url)
{
    juce::StringArray pairs;
    const auto& names = url.getParameterNames();
    const auto& values = url.getParameterValues();

    // Names and values are parallel arrays. Each part is escaped before joining, so an "&" or "="
    // inside a value cannot split a pair.
    for (int i = 0; i < names.size(); ++i)
        pairs.add(juce::URL::addEscapeChars(names[i], true) + "="
                  + juce::URL::addEscapeChars(values[i], true));

    return pairs.joinIntoString("&");
}
} // namespace

CurlWebTransport::CurlWebTransport(juce::File certificateAuthoritiesToTrust)
    : certificateAuthorities(std::move(certificateAuthoritiesToTrust))
{
}

CurlWebTransport& CurlWebTransport::getShared()
{
    static CurlWebTransport transport;
    return transport;
}

bool CurlWebTransport::send(const WebRequest& request, juce::String& responseText)
{
    // Cleared first, so each failure path leaves the caller an empty text.
    responseText.clear();

    const auto address = request.url.toString(!request.parametersInBody);
    if (!address.startsWithIgnoreCase("https://"))
        return false;

    initialiseCurlOnce();
    const std::unique_ptr<CURL, CurlHandleDeleter> curl(curl_easy_init());
    if (curl == nullptr)
        return false;

    auto* handle = curl.get();
    // At least 1, because curl reads 0 as its default or as no limit.
    const auto timeoutMs = (long) juce::jmax(1, request.timeoutMs);
    const auto body = request.parametersInBody ? formBodyOf(request.url) : juce::String();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& line : juce::StringArray::fromLines(request.extraHeaders))
        if (line.isNotEmpty())
            headers.reset(curl_slist_append(headers.release(), line.toRawUTF8()));

    ReplyBuffer reply;
    curl_easy_setopt(handle, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Refuses a reply whose announced length is too large; appendToReply also catches one that
    // announces no length.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE, (long) maxReplyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortWhenThreadStops);

    if (headers != nullptr)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (request.parametersInBody)
    {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which uses it to decide how many bytes to
        // copy.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, (long) body.getNumBytesAsUTF8());
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.toRawUTF8());
    }

    if (certificateAuthorities != juce::File())
        curl_easy_setopt(handle, CURLOPT_CAINFO, certificateAuthorities.getFullPathName().toRawUTF8());

    if (curl_easy_perform(handle) != CURLE_OK || reply.overflowed)
        return false;

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Only 3xx is refused here: a 404 or 500 with a valid text body still returns true.
    if (status >= 300 && status < 400)
        return false; // a redirect is refused, never followed

    const auto* data = static_cast<const char*>(reply.bytes.getData());
    const auto size = reply.bytes.getSize();
    if (!isValidUtf8Text(data, size))
        return false;

    responseText = juce::String::fromUTF8(data, (int) size);
    return true;
}
} // namespace kp
