#pragma once

namespace planivo {

// What planivo-exportar tells the scheduler that started it; --ajuda and the README list
// them.
enum class ExitStatus {
    Success = 0,
    BadOptions = 2,     // the command line, or what it names, does not make a run
    NoConnection = 3,
    QueryFailed = 4,
    NoRows = 5,
    WriteFailed = 6,
    Interrupted = 7,    // Ctrl+C or a termination signal
};

} // namespace planivo
