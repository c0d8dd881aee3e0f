#pragma once

/** Reads an input at an arbitrary step (input samples per output sample), choosing its
    4-point interpolation kernel by the step: Catmull-Rom for slow reads, linear around 1, and
    two smoothing kernels for faster reads.

    A plain record; the owner sets step (and, for processWithHistory(), advance). Real-time
    safe.
*/
struct FractionalResampler
{
    /** count outputs from in, where in[0..3] is overwritten with the history of the previous
        call and the new input starts at in[4]. The owner sets advance to the number of new
        input samples the call consumes (trunc(count x step + phase)); afterwards history holds
        in[advance .. advance + 3]. Kernels: cubic below step 1, linear up to 1.25, smoothing
        above. Returns the new phase. */
    float processWithHistory(float* out, float* in, int count) noexcept;

    /** True while the history holds only zeros. */
    bool isHistorySilent() const noexcept;

    /** What processWithHistory() does for count outputs when both the history and the new
        input are silent: the outputs would all be 0, so only the phase moves, exactly as that
        call would move it. The owner sets advance as for processWithHistory(); the history
        stays silent. Returns the new phase. */
    float skipSilenceWithHistory(int count) noexcept;

    /** count outputs read from in directly (no history); sets advance to the input samples
        consumed. Kernels: cubic up to step 1.25, linear up to 1.5, smoothing above. */
    void process(float* out, const float* in, int count) noexcept;

    float phase = 0.0f;    ///< fractional read position, 0 <= phase < 1
    float step = 1.0f;     ///< input samples per output sample
    float history[4] = {}; ///< the last four input samples of the previous call
    int advance = 0;       ///< input samples consumed per call

private:
    enum class Kernel
    {
        cubic,
        linear,
        smooth,
        smoothWide
    };

    static Kernel kernelWithHistory(float step) noexcept;

    template <bool silent = false>
    void run(Kernel kernel, float* out, const float* in, int count) noexcept;

    /** silent: moves the phase without reading in or writing out. */
    template <Kernel kernel, bool silent>
    void run(float* out, const float* in, int count) noexcept;
};
