#pragma once
// Gets a keyboard ready as the Type button does, waiting for its answer with
// the event loop running.
#include <QtTest>

#include <optional>

#include "Keyboard.h"

namespace kelpo {

// False when it cannot type (Problem() says why), and when no answer came
// within `timeoutMs`: the keyboard then gives up getting ready.
inline bool WaitReady(Keyboard &keys, int timeoutMs = 20000)
{
    std::optional<bool> ready;
    keys.GetReady([&ready](bool answer) { ready = answer; });
    if (!QTest::qWaitFor([&ready] { return ready.has_value(); }, timeoutMs))
        keys.CancelGetReady();
    return ready.value_or(false);
}

}  // namespace kelpo
