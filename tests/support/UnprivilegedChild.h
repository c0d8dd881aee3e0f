#pragma once

#include <functional>
#include <optional>

namespace zeltest
{
/** Runs job in a forked child process that, when the test runs as root, first drops to the
    unprivileged account "nobody" (root ignores permission bits, so permission tests need
    this). Returns the job's result (0..255), or nothing when the child could not drop its
    privileges or did not exit normally. The job must not use GoogleTest assertions. */
std::optional<int> runUnprivileged(const std::function<int()>& job);
} // namespace zeltest
