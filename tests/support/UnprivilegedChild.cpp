/*
 * Forks, runs the job in the child and passes its result back as the exit status.
 */
#include "UnprivilegedChild.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeltest
{
namespace
{
constexpr int cannotDropPrivilegesExitCode = 254;
}

std::optional<int> runUnprivileged(const std::function<int()>& job)
{
    const auto pid = fork();

    if (pid < 0)
        return std::nullopt;

    if (pid == 0)
    {
        if (geteuid() == 0)
        {
            const auto* account = getpwnam("nobody");

            // The groups must go before setuid, which takes away the right to change them.
            if (account == nullptr || setgroups(0, nullptr) != 0 || setgid(account->pw_gid) != 0 ||
                setuid(account->pw_uid) != 0 || geteuid() == 0)
                _exit(cannotDropPrivilegesExitCode);
        }

        // _exit skips the exit handlers inherited from the parent. Only the low byte survives: 256
        // gives 0.
        _exit(job() & 0xff);
    }

    int status = 0;

    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == cannotDropPrivilegesExitCode)
        return std::nullopt;

    return WEXITSTATUS(status);
}
} // namespace zeltest
