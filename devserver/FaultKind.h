#pragma once

namespace devserver {

enum class FaultKind {
    // Answer HTTP 500 with an HTML page instead of the envelope.
    ServerError,
    // Hold the answer back for the rule's delay.
    Delay,
    // Close the connection without answering.
    DropConnection,
    // The hostile answers, which a client must survive with a clear failure.
    // Run the action (a save is stored), then close the connection without answering: the answer is lost.
    DropAfterStoring,
    // A chunked answer that never ends.
    EndlessAnswer,
    // A small gzip answer that inflates to `gzipBombBytes` of zeros.
    GzipBomb,
    // A chunked answer of one byte every `delay`, for as long as the client listens.
    SlowDrip,
    // Every action answers "请登录", although log-ons succeed: a session that cannot be renewed.
    SessionRefused,
};

} // namespace devserver
