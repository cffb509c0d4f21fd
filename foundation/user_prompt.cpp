/*
 * Keeps one process-wide function pointer that askUser reads at each call, so a newly installed
 * prompt takes effect with the next question.
 */
#include "foundation/user_prompt.h"

#include <cstdio>

namespace {
UserPrompt installed = nullptr;
}

UserPrompt setUserPrompt(UserPrompt prompt)
{
    UserPrompt previous = installed;
    installed = prompt;
    return previous;
}

UserPrompt currentUserPrompt() { return installed; }

uint8_t askUser(const char* message, const char* detail, int kind)
{
    if (installed)
        return installed(message, detail, kind);
    // Null texts print as empty.
    std::fprintf(stderr, "vn: %s%s%s\n", message ? message : "", detail && *detail ? ": " : "",
                 detail ? detail : "");
    return 27;
}
