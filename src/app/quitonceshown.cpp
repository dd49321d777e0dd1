/*
 * Queues a zero-delay timer that prints the time and quits, when the environment asks.
 */
#include "quitonceshown.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

void quitOnceShown()
{
    // A variable set to nothing still counts.
    if (!qEnvironmentVariableIsSet("SALTMERE_QUIT_WHEN_SHOWN"))
        return;
    // A quit() before exec() has no effect, so it waits for the loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "saltmere-shown-at %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        QCoreApplication::quit();
    });
}
