#include "dsp/delay/DelayItem.h"

#include "dsp/core/AlignedMemory.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/interpolators/CatmullRom.h"
#include "dsp/core/SampleBlock.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr size_t ringAlignment = 16;
constexpr int64_t readerFractionMask = (1 << DelayItem::readerFractionBits) - 1;
constexpr int32_t combFractionMask = (1 << DelayItem::combFractionBits) - 1;
constexpr float readerScale = (float)(1 << DelayItem::readerFractionBits);
constexpr float combScale = (float)(1 << DelayItem::combFractionBits);
constexpr int cubicExtraDelay = 3;

// The cubic reader's contiguous path keeps its delays, relative to the block's shortest whole
// part, in 32 bits; the spread of whole parts within a block stays below this.
constexpr int64_t maxContiguousSpread = 1 << 17;

// Converting a float outside the target type's range is undefined, so delays are brought into
// the fixed-point formats first (NaN becomes 0): the readers' whole part is kept within an int,
// the comb's 20.12 format holds 524287 samples.
constexpr float maxReaderDelaySamples = 1073741824.0f;
constexpr float maxCombDelaySamples = 524287.9375f;

/** Four samples from low in the lower half, four from high in the upper half. */
__attribute__((target("avx2"))) inline __m256 loadTapPair(const float* low,
                                                          const float* high) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

/** catmullRom() in eight lanes, with its operations in its order, so that each lane equals
    the float result. Written out rather than instantiated: a function built without AVX may
    not take or return an __m256 (the registers that pass it differ). */
__attribute__((target("avx2"))) inline __m256 catmullRomEightLanes(__m256 p0, __m256 p1, __m256 p2,
                                                                   __m256 p3, __m256 t) noexcept
{
    const auto half = _mm256_set1_ps(0.5f);
    const auto inner = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(p1, p2)),
                                     _mm256_mul_ps(half, _mm256_sub_ps(p3, p0)));
    const auto weighted =
        _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(p0, _mm256_mul_ps(_mm256_set1_ps(2.5f), p1)),
                                    _mm256_mul_ps(_mm256_set1_ps(2.0f), p2)),
                      _mm256_mul_ps(half, p3));
    const auto middle = _mm256_add_ps(weighted, _mm256_mul_ps(t, inner));
    const auto outer =
        _mm256_add_ps(_mm256_mul_ps(half, _mm256_sub_ps(p2, p0)), _mm256_mul_ps(t, middle));
    return _mm256_add_ps(p1, _mm256_mul_ps(t, outer));
}

/** Eight samples h into mix's blocks at sample i, as mixFourLanes() mixes four. */
__attribute__((target("avx2"), always_inline)) inline void
mixEightLanes(const DelayItem::CubicMix& mix, int i, __m256 h) noexcept
{
    if (mix.sum != nullptr)
        _mm256_storeu_ps(mix.sum + i,
                         mix.addToSum ? _mm256_add_ps(_mm256_loadu_ps(mix.sum + i), h) : h);

    if (mix.scaledSum != nullptr)
    {
        const auto scaled = _mm256_mul_ps(h, _mm256_set1_ps(mix.scale));
        _mm256_storeu_ps(mix.scaledSum + i,
                         mix.addToScaledSum
                             ? _mm256_add_ps(_mm256_loadu_ps(mix.scaledSum + i), scaled)
                             : scaled);
    }
}

/** A cubic read of 32 samples whose taps do not cross the ring's end, as
    DelayItem::readCubicContiguous() takes it. */
struct ContiguousCubicRead
{
    const DelayItem::CubicMix* mix;
    int32_t delay, step;
    int tapOrigin;
    float gain;
    bool sameWholePart;
};

/** Where a cubic tap's read of one block lies in the ring. */
struct CubicReadPlan
{
    int64_t nextBlockTaps = 0;  ///< the first taps of the next block at a steady delay, to prefetch
    bool contiguous = false;    ///< whether the taps do not cross the ring's end
    ContiguousCubicRead read{}; ///< the read, when contiguous
    DelayItem::ReaderDelay reached = 0; ///< the delay after the block, when contiguous
};

/** Where a cubic tap's read of one block lies in a ring of the given length and write
    position, its delay gliding by step per sample. */
CubicReadPlan planCubicRead(const DelayItem::CubicTap& tap, int64_t step, int writeIndex,
                            int length) noexcept
{
    constexpr int fractionBits = DelayItem::readerFractionBits;
    const int mask = length - 1;
    const auto first = (int64_t)*tap.delay;
    const int64_t last = first + step * (blockSize - 1);
    const int64_t longest = std::max(first, last) >> fractionBits;
    const int64_t shortest = std::min(first, last) >> fractionBits;

    // Sample i's oldest tap is at writeIndex - 37 + i - whole, so the block's taps lie from
    // writeIndex - 37 - longest on, over longest - shortest + 35 samples. Where they do not
    // cross the ring's end, the delays are read relative to the shortest whole part, in 32
    // bits.
    const int64_t start = (writeIndex - blockSize - cubicExtraDelay - 2 - longest) & mask;
    const int64_t spread = longest - shortest;

    CubicReadPlan plan;
    // At a steady delay the next block's taps lie 32 samples on; the first three of them are
    // read now.
    plan.nextBlockTaps = start + blockSize + cubicExtraDelay;
    plan.contiguous = shortest >= 0 && longest <= length && spread < maxContiguousSpread &&
                      start + spread + 34 <= mask;

    if (plan.contiguous)
    {
        const auto delay = (int32_t)(first - (shortest << fractionBits));
        const auto origin = (int)(start + spread);
        plan.read = {&tap.mix, delay, (int32_t)step, origin, tap.gain, spread == 0};
        plan.reached = (DelayItem::ReaderDelay)(first + step * blockSize);
    }

    return plan;
}

/** The four taps of eight samples, each tap of the eight in one vector. */
struct EightTaps
{
    __m256 oldest, older, newer, newest;
};

/** The taps of the eight samples from sample i of a contiguous read: tapStart is the oldest
    tap of sample i when sameWholePart, else oldestTap holds each sample's oldest tap. */
template <bool sameWholePart>
__attribute__((target("avx2"), always_inline)) inline EightTaps
loadEightTaps(const float* buffer, int tapStart, const int* oldestTap) noexcept
{
    if constexpr (sameWholePart)
    {
        const float* const taps = buffer + tapStart;
        return {_mm256_loadu_ps(taps), _mm256_loadu_ps(taps + 1), _mm256_loadu_ps(taps + 2),
                _mm256_loadu_ps(taps + 3)};
    }
    else
    {
        // Samples k and k + 4 share a vector, one in each half; each half is transposed as the
        // four-lane reader transposes its four samples.
        const auto s0 = loadTapPair(buffer + oldestTap[0], buffer + oldestTap[4]);
        const auto s1 = loadTapPair(buffer + oldestTap[1], buffer + oldestTap[5]);
        const auto s2 = loadTapPair(buffer + oldestTap[2], buffer + oldestTap[6]);
        const auto s3 = loadTapPair(buffer + oldestTap[3], buffer + oldestTap[7]);
        const auto low01 = _mm256_unpacklo_ps(s0, s1), low23 = _mm256_unpacklo_ps(s2, s3);
        const auto high01 = _mm256_unpackhi_ps(s0, s1), high23 = _mm256_unpackhi_ps(s2, s3);
        return {_mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0)),
                _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2)),
                _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0)),
                _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(3, 2, 3, 2))};
    }
}

/** Eight interpolated samples times gain into mix's blocks at sample i. */
__attribute__((target("avx2"), always_inline)) inline void
mixEightTaps(const DelayItem::CubicMix& mix, int i, const EightTaps& taps, __m256 t,
             __m256 gain) noexcept
{
    mixEightLanes(mix, i,
                  _mm256_mul_ps(gain, catmullRomEightLanes(taps.newest, taps.newer, taps.older,
                                                           taps.oldest, t)));
}

/** A second line read at the positions of a contiguous read (a line written in step with the
    first): its ring and where its samples go. */
struct SecondLine
{
    const float* buffer;
    const DelayItem::CubicMix* mix;
};

/** The contiguous cubic read of DelayItem::readCubicContiguous() eight samples at a time, with
    the same operations in each lane, so that the results are the same; of the second line
    too, at the same positions, when it is not null. */
template <bool sameWholePart>
__attribute__((target("avx2"), always_inline)) inline void
readCubicContiguousEightLanes(const float* buffer, const ContiguousCubicRead& read,
                              const SecondLine* second) noexcept
{
    const int32_t delay = read.delay, step = read.step;
    const int tapOrigin = read.tapOrigin;
    const auto fractionMask = _mm256_set1_epi32((int)readerFractionMask);
    const auto toFraction = _mm256_set1_ps(1.0f / readerScale);
    const auto g = _mm256_set1_ps(read.gain);
    const auto lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto eightSteps = _mm256_set1_epi32(8 * step);
    const auto eight = _mm256_set1_epi32(8);
    auto delays = _mm256_add_epi32(_mm256_set1_epi32(delay),
                                   _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step)));
    auto origins = _mm256_add_epi32(_mm256_set1_epi32(tapOrigin), lanes);

    for (int i = 0; i < blockSize; i += 8)
    {
        const auto t =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(delays, fractionMask)), toFraction);
        alignas(32) int oldestTap[8];

        if constexpr (!sameWholePart)
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(oldestTap),
                _mm256_sub_epi32(origins,
                                 _mm256_srai_epi32(delays, DelayItem::readerFractionBits)));

        mixEightTaps(*read.mix, i, loadEightTaps<sameWholePart>(buffer, tapOrigin + i, oldestTap),
                     t, g);

        if (second != nullptr)
            mixEightTaps(*second->mix, i,
                         loadEightTaps<sameWholePart>(second->buffer, tapOrigin + i, oldestTap), t,
                         g);

        delays = _mm256_add_epi32(delays, eightSteps);
        origins = _mm256_add_epi32(origins, eight);
    }
}

/** The reads in order, in one pass of eight-lane code. */
__attribute__((target("avx2"))) void readCubicContiguousAvx2(const float* buffer,
                                                             const ContiguousCubicRead* reads,
                                                             int numReads) noexcept
{
    for (int r = 0; r < numReads; ++r)
    {
        if (reads[r].sameWholePart)
            readCubicContiguousEightLanes<true>(buffer, reads[r], nullptr);
        else
            readCubicContiguousEightLanes<false>(buffer, reads[r], nullptr);
    }
}

/** One read of two lines at the same positions. */
__attribute__((target("avx2"))) void
readCubicContiguousTwoLinesAvx2(const float* buffer, const ContiguousCubicRead& read,
                                const SecondLine& second) noexcept
{
    if (read.sameWholePart)
        readCubicContiguousEightLanes<true>(buffer, read, &second);
    else
        readCubicContiguousEightLanes<false>(buffer, read, &second);
}

/** Four samples h into mix's blocks at sample i. */
inline void mixFourLanes(const DelayItem::CubicMix& mix, int i, __m128 h) noexcept
{
    if (mix.sum != nullptr)
        _mm_storeu_ps(mix.sum + i, mix.addToSum ? _mm_add_ps(_mm_loadu_ps(mix.sum + i), h) : h);

    if (mix.scaledSum != nullptr)
    {
        const auto scaled = _mm_mul_ps(h, _mm_set1_ps(mix.scale));
        _mm_storeu_ps(mix.scaledSum + i, mix.addToScaledSum
                                             ? _mm_add_ps(_mm_loadu_ps(mix.scaledSum + i), scaled)
                                             : scaled);
    }
}

/** One sample h into mix's blocks at sample i, as mixFourLanes() mixes four. */
inline void mixSample(const DelayItem::CubicMix& mix, int i, float h) noexcept
{
    if (mix.sum != nullptr)
        mix.sum[i] = mix.addToSum ? mix.sum[i] + h : h;

    if (mix.scaledSum != nullptr)
    {
        const float scaled = h * mix.scale;
        mix.scaledSum[i] = mix.addToScaledSum ? mix.scaledSum[i] + scaled : scaled;
    }
}

float toFixedRange(float samples, float largest) noexcept
{
    return samples > 0.0f ? std::min(samples, largest) : 0.0f;
}

int roundUpToPowerOfTwo(int requestedLength) noexcept
{
    int rounded = 1;
    while (rounded < requestedLength)
        rounded *= 2;
    return rounded;
}

float* allocateRing(int length) noexcept
{
    return static_cast<float*>(alignedMalloc((size_t)length * sizeof(float), ringAlignment));
}

void clearRing(float* ring, int length) noexcept
{
    if (ring != nullptr)
        std::memset(ring, 0, (size_t)length * sizeof(float));
}
} // namespace

DelayItem::DelayItem(int requestedLength, bool withSecondBuffer)
{
    allocate(requestedLength, withSecondBuffer);
}

DelayItem::~DelayItem()
{
    release();
}

void DelayItem::allocate(int requestedLength, bool withSecondBuffer)
{
    length = roundUpToPowerOfTwo(requestedLength);
    mask = length - 1;
    initialWriteIndex = writeIndex = length / 2;
    blockPosition = 0;
    ready = 0;

    cubicReaderUsesAvx2 = cpufeatures::hasAvx2();
    buffer = allocateRing(length);
    buffer2 = withSecondBuffer ? allocateRing(length) : nullptr;
}

void DelayItem::release() noexcept
{
    alignedFree(buffer);
    alignedFree(buffer2);
    buffer = buffer2 = nullptr;
}

void DelayItem::setLength(int requestedLength)
{
    if (roundUpToPowerOfTwo(requestedLength) == length && buffer != nullptr)
        return;

    const bool withSecondBuffer = buffer2 != nullptr;
    release();
    allocate(requestedLength, withSecondBuffer);
}

void DelayItem::clear() noexcept
{
    clearRing(buffer, length);
    clearRing(buffer2, length);
    ownerValue = 0.0f;
    writeIndex = initialWriteIndex;
    blockPosition = 0;
    ready = 1;
}

void DelayItem::writeBlock(const float* src) noexcept
{
    blockPosition = (blockPosition + blockSize) & mask;

    for (int done = 0; done < blockSize;)
    {
        const int run = std::min(blockSize - done, length - writeIndex);
        std::memcpy(buffer + writeIndex, src + done, (size_t)run * sizeof(float));
        done += run;
        writeIndex = (writeIndex + run) & mask;
    }

    // The next block's place was last written a whole ring ago.
    prefetchBlock(writeIndex);
}

void DelayItem::readBlock(float* out, int delay) const noexcept
{
    int position = (writeIndex + length - delay - blockSize) & mask;

    for (int done = 0; done < blockSize;)
    {
        const int run = std::min(blockSize - done, length - position);
        std::memcpy(out + done, buffer + position, (size_t)run * sizeof(float));
        done += run;
        position = (position + run) & mask;
    }
}

void DelayItem::readBlockAddScaled(float* out, int delay, float gain) const noexcept
{
    const int start = writeIndex + length - delay - blockSize;

    for (int i = 0; i < blockSize; ++i)
        out[i] += buffer[(start + i) & mask] * gain;
}

int64_t DelayItem::glideStep(ReaderDelay oldDelay, float newDelaySamples) noexcept
{
    // Signed: a falling delay gives a negative step.
    const auto newDelay =
        (int64_t)(toFixedRange(newDelaySamples, maxReaderDelaySamples) * readerScale);
    return (newDelay - (int64_t)oldDelay) / blockSize;
}

template <typename Reader>
DelayItem::ReaderDelay DelayItem::glide(ReaderDelay oldDelay, float newDelaySamples,
                                        Reader&& reader) noexcept
{
    const int64_t step = glideStep(oldDelay, newDelaySamples);
    auto delay = (int64_t)oldDelay;

    for (int i = 0; i < blockSize; ++i)
    {
        reader(i, (int)(delay >> readerFractionBits),
               (float)(delay & readerFractionMask) * (1.0f / readerScale));
        delay += step;
    }

    return (ReaderDelay)delay;
}

float DelayItem::linearTap(int i, int whole, float t) const noexcept
{
    const int p = (writeIndex - blockSize + i - whole) & mask;
    return t * buffer[(p - 1) & mask] + (1.0f - t) * buffer[p];
}

DelayItem::ReaderDelay DelayItem::readBlockLinear(float* out, ReaderDelay oldDelay,
                                                  float newDelaySamples, float gain) const noexcept
{
    return glide(oldDelay, newDelaySamples,
                 [&](int i, int whole, float t) { out[i] = linearTap(i, whole, t) * gain; });
}

DelayItem::ReaderDelay DelayItem::readBlockLinearAdd(float* out, ReaderDelay oldDelay,
                                                     float newDelaySamples,
                                                     float gain) const noexcept
{
    return glide(oldDelay, newDelaySamples,
                 [&](int i, int whole, float t) { out[i] += linearTap(i, whole, t) * gain; });
}

DelayItem::ReaderDelay DelayItem::readBlockCubic(float* out, ReaderDelay oldDelay,
                                                 float newDelaySamples, float gain) const noexcept
{
    ReaderDelay delay = oldDelay;
    const CubicTap tap{&delay, newDelaySamples, gain, {out}};
    readBlockCubicTaps(&tap, 1);
    return delay;
}

DelayItem::ReaderDelay DelayItem::readTwoBlocksCubic(const DelayItem& first, float* firstOut,
                                                     const DelayItem& second, float* secondOut,
                                                     ReaderDelay oldDelay, float newDelaySamples,
                                                     float gain) noexcept
{
    jassert(second.length == first.length && second.writeIndex == first.writeIndex);

    ReaderDelay delay = oldDelay;
    const CubicTap tap{&delay, newDelaySamples, gain, {firstOut}};
    const auto plan =
        planCubicRead(tap, glideStep(oldDelay, newDelaySamples), first.writeIndex, first.length);

    if (!first.cubicReaderUsesAvx2 || !plan.contiguous)
    {
        second.readBlockCubic(secondOut, oldDelay, newDelaySamples, gain);
        return first.readBlockCubic(firstOut, oldDelay, newDelaySamples, gain);
    }

    first.prefetchBlock(plan.nextBlockTaps);
    second.prefetchBlock(plan.nextBlockTaps);
    const CubicMix secondMix{secondOut};
    readCubicContiguousTwoLinesAvx2(first.buffer, plan.read, {second.buffer, &secondMix});
    return plan.reached;
}

void DelayItem::readBlockCubicTaps(const CubicTap* taps, int numTaps) const noexcept
{
    // Contiguous reads wait here until a read that crosses the ring's end comes, so that every
    // tap is mixed in its order.
    constexpr int maxWaitingReads = 8;
    ContiguousCubicRead waiting[maxWaitingReads];
    int numWaiting = 0;

    const auto readWaiting = [&]
    {
        if (cubicReaderUsesAvx2)
        {
            readCubicContiguousAvx2(buffer, waiting, numWaiting);
        }
        else
        {
            for (int r = 0; r < numWaiting; ++r)
            {
                const auto& read = waiting[r];

                if (read.sameWholePart)
                    readCubicContiguous<true>(*read.mix, read.delay, read.step, read.tapOrigin,
                                              read.gain);
                else
                    readCubicContiguous<false>(*read.mix, read.delay, read.step, read.tapOrigin,
                                               read.gain);
            }
        }

        numWaiting = 0;
    };

    for (int k = 0; k < numTaps; ++k)
    {
        const CubicTap& tap = taps[k];
        const auto plan =
            planCubicRead(tap, glideStep(*tap.delay, tap.newDelaySamples), writeIndex, length);
        prefetchBlock(plan.nextBlockTaps);

        if (plan.contiguous)
        {
            waiting[numWaiting++] = plan.read;
            *tap.delay = plan.reached;

            if (numWaiting == maxWaitingReads)
                readWaiting();

            continue;
        }

        readWaiting();
        *tap.delay = glide(*tap.delay, tap.newDelaySamples,
                           [&](int i, int whole, float t)
                           {
                               const int p = writeIndex - blockSize - cubicExtraDelay + i - whole;
                               const float y0 = buffer[(p + 1) & mask]; // newer
                               const float y1 = buffer[p & mask];
                               const float y2 = buffer[(p - 1) & mask];
                               const float y3 = buffer[(p - 2) & mask]; // older
                               mixSample(tap.mix, i, tap.gain * catmullRom(y0, y1, y2, y3, t));
                           });
    }

    readWaiting();
}

void DelayItem::prefetchBlock(int64_t firstSample) const noexcept
{
    // 32 samples span at most three cache lines, each holding one of these samples.
    constexpr int samplesPerCacheLine = 16;

    for (const int64_t sample :
         {firstSample, firstSample + samplesPerCacheLine, firstSample + blockSize - 1})
        _mm_prefetch(reinterpret_cast<const char*>(buffer + (sample & mask)), _MM_HINT_T0);
}

template <bool sameWholePart>
void DelayItem::readCubicContiguous(const CubicMix& mix, int32_t delay, int32_t step, int tapOrigin,
                                    float gain) const noexcept
{
    const auto fractionMask = _mm_set1_epi32(readerFractionMask);
    const auto toFraction = _mm_set1_ps(1.0f / readerScale);
    const auto g = _mm_set1_ps(gain);
    const auto fourSteps = _mm_set1_epi32(4 * step);
    const auto four = _mm_set1_epi32(4);
    auto delays = _mm_setr_epi32(delay, delay + step, delay + 2 * step, delay + 3 * step);
    auto origins = _mm_setr_epi32(tapOrigin, tapOrigin + 1, tapOrigin + 2, tapOrigin + 3);

    for (int i = 0; i < blockSize; i += 4)
    {
        const auto t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(delays, fractionMask)), toFraction);
        __m128 oldest, older, newer, newest;

        if constexpr (sameWholePart)
        {
            // Sample i's taps start at tapOrigin + i: each tap of four samples is one load.
            const float* const taps = buffer + tapOrigin + i;
            oldest = _mm_loadu_ps(taps);
            older = _mm_loadu_ps(taps + 1);
            newer = _mm_loadu_ps(taps + 2);
            newest = _mm_loadu_ps(taps + 3);
        }
        else
        {
            alignas(16) int oldestTap[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(oldestTap),
                            _mm_sub_epi32(origins, _mm_srai_epi32(delays, readerFractionBits)));

            // One load per sample holds its four taps, oldest first; transposed, each vector
            // holds one tap of the four samples.
            oldest = _mm_loadu_ps(buffer + oldestTap[0]);
            older = _mm_loadu_ps(buffer + oldestTap[1]);
            newer = _mm_loadu_ps(buffer + oldestTap[2]);
            newest = _mm_loadu_ps(buffer + oldestTap[3]);
            _MM_TRANSPOSE4_PS(oldest, older, newer, newest);
        }

        mixFourLanes(mix, i, _mm_mul_ps(g, catmullRom(newest, newer, older, oldest, t)));

        delays = _mm_add_epi32(delays, fourSteps);
        origins = _mm_add_epi32(origins, four);
    }
}

void DelayItem::processCombBlock(float* out, const float* in, float delaySamples) noexcept
{
    const auto target = (int32_t)(toFixedRange(delaySamples, maxCombDelaySamples) * combScale);
    const int32_t step = (target - combDelay) / blockSize;
    int32_t c = combDelay;

    for (int i = 0; i < blockSize; ++i)
    {
        const float x = in[i];
        const int index = (writeIndex - (c >> combFractionBits)) & mask;
        const float t = (float)(c & combFractionMask) * (1.0f / combScale);
        const float delayed = buffer[index] + (buffer[(index - 1) & mask] - buffer[index]) * t;

        out[i] = delayed;
        buffer[writeIndex] = delayed * feedback + x;
        writeIndex = (writeIndex + 1) & mask;
        c += step;
    }

    combDelay = c;
}
