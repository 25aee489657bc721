/*
 * Holds the last-resort state of a shutdown in one flag: the handler writes it, ordinary code
 * polls it, and the ending step puts back the default action before raising the signal again.
 */
#include "platform/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace luma {

namespace {

volatile sig_atomic_t noted = 0;

void onSignal(int sig) {
    // The first signal wins; later ones leave it unchanged.
    if (noted == 0) noted = sig;
}

}  // namespace

void installQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int quitSignal() {
    return noted;
}

void endByQuitSignal() {
    int sig = noted;
    if (sig == 0) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    raise(sig);
}

}  // namespace luma
