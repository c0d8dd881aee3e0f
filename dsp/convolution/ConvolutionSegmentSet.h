#pragma once

#include "dsp/convolution/ConvolutionSegment.h"

#include <memory>
#include <vector>

/** The segments of one channel's convolution: segment 0 of the base block size covers the start
    of the response, and each further segment, its partitions a growth factor larger than the
    previous one's, starts where that one ends (at twice its own partition size), so that the
    sum of the segments is the convolution with the whole response and no added latency.

    Threading: configure() and loadResponse() allocate (message thread, before use);
    process() and clearState() are real-time safe.
*/
class ConvolutionSegmentSet
{
public:
    /** The most segments a plan has. */
    static constexpr int maxSegments = 4;

    /** The largest base block. */
    static constexpr int maxBaseBlock = 32;

    ConvolutionSegmentSet() = default;

    /** Plans at most numSegments segments for a response of responseLength samples, with the
        numSegments - 1 growth factors between consecutive partition sizes, in base blocks of
        baseBlock samples. A response that ends early needs fewer segments; one no longer than
        segment 0's range gets that segment alone. The last segment covers the rest, rounded up
        to whole partitions. Returns false when the plan is invalid. Throws std::bad_alloc when
        memory runs out. */
    bool configure(int numSegments, const int* growth, int responseLength, int baseBlock);

    /** Frees every segment; the set is silent until configured again. */
    void release() noexcept;

    /** Loads responseLength samples into the planned segments. */
    void loadResponse(const float* response) noexcept;

    /** One base block in and out; silence before a plan is loaded (out has room for
        maxBaseBlock samples). */
    void process(float* out, const float* in) noexcept;

    /** Zeroes every segment's audio state. */
    void clearState() noexcept;

    int getNumSegments() const noexcept { return (int)segments.size(); }
    const ConvolutionSegment& getSegment(int index) const noexcept
    {
        return *segments[(size_t)index];
    }

    /** The response offset where segment index begins. */
    int getStart(int index) const noexcept { return starts[(size_t)index]; }

private:
    std::vector<std::unique_ptr<ConvolutionSegment>> segments;
    std::vector<int> starts;
    int responseLength = 0;

    ConvolutionSegmentSet(const ConvolutionSegmentSet&) = delete;
    ConvolutionSegmentSet& operator=(const ConvolutionSegmentSet&) = delete;
};
