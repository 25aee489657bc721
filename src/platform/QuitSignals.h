#pragma once
// SIGTERM, SIGINT and SIGHUP end the game the way its own Quit does: the handler only
// notes the signal, the main loop sees it (Engine::quitRequested), the game saves on the
// way out, and the process then ends by the same signal.

namespace luma {

// Installs the handlers. A blocking read of the runner's script is interrupted (no
// SA_RESTART), so a game waiting for its next command still gets to save.
void installQuitSignals();
// The signal that asked the game to end, or 0.
int quitSignal();
// Ends the process by the noted signal, with its default action, as if it had not been
// caught; returns when no signal was noted.
void endByQuitSignal();

}  // namespace luma
