/*
 * Alternates between testing the condition and short rounds of event handling; the test comes
 * before the clock, so even a zero timeout allows one try.
 */
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quorlin::testing {

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace quorlin::testing
