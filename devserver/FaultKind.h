#pragma once

namespace devserver {

enum class FaultKind {
    // Answer HTTP 500 with an HTML page instead of the envelope.
    ServerError,
    // Hold the answer back for the rule's delay.
    Delay,
    // Close the connection without answering.
    DropConnection,
};

} // namespace devserver
