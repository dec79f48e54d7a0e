// SPDX-License-Identifier: MIT
// halvex-devserver: the account server emulator of the Halvex client.

#include "DevServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// Starts the emulator from its command line and keeps it running until a termination signal
// arrives or serving ends. Options are checked first, then signals are blocked, and only then is
// the server created and started. One thread waits for the signal and stops the server while the
// main thread serves; the main thread joins it before the server is destroyed. The exit code is 2
// for bad options, 1 when starting or serving fails, and 0 otherwise.
bool parseOptions(const QStringList &arguments, ServerOptions &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Account server emulator of the Halvex client."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (default 8787; 0 picks a free one)."),
                                  QStringLiteral("N"), QString::number(ServerOptions::DefaultPort));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Keep the state in this JSON file (mode 0600)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption control(QStringLiteral("test-control"),
                                     QStringLiteral("Serve the test control API under /__control."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
    const QCommandLineOption iterations(QStringLiteral("pbkdf2-iterations"),
                                        QStringLiteral("PBKDF2 rounds for new password hashes (default 600000)."),
                                        QStringLiteral("N"), QString::number(PasswordHasher::DefaultIterations));
    parser.addOptions({port, data, control, quiet, iterations});
    // Unlike process(), parse() neither exits nor handles --help, so errors and help are dealt
    // with here.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "unexpected argument: %s\n", qPrintable(parser.positionalArguments().constFirst()));
        return false;
    }
    bool ok = false;
    options.port = parser.value(port).toInt(&ok);
    // Checking ok is essential: toInt() returns 0 for text that is no number, and 0 is a valid
    // port that asks for a free one.
    if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        return false;
    }
    options.pbkdf2Iterations = parser.value(iterations).toInt(&ok);
    // The lower bound comes from the hasher, and the message prints the same constant so the two
    // cannot drift apart.
    if (!ok || options.pbkdf2Iterations < PasswordHasher::MinimumIterations) {
        std::fprintf(stderr, "--pbkdf2-iterations needs a number of at least %d\n", PasswordHasher::MinimumIterations);
        return false;
    }
    options.dataPath = parser.value(data);
    options.testControl = parser.isSet(control);
    options.quiet = parser.isSet(quiet);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before QCoreApplication::arguments() is called below.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvex-devserver"));

    ServerOptions options;
    if (!parseOptions(QCoreApplication::arguments(), options))
        return 2;

    // Termination signals are taken by one waiting thread, so stopping runs
    // as ordinary code rather than inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // server and the waiter start. A thread with these signals unblocked could take one and end
    // the process by the default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    DevServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "halvex-devserver: %s\n", qPrintable(error));
        return 1;
    }
    // The server is captured by reference, so this thread must end before the server goes out of
    // scope.
    std::thread signalWaiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // Also reached when the main thread wakes the waiter after run() has returned, so stop()
        // gets called then too.
        server.stop();
    });

    std::fprintf(stdout, "halvex-devserver listening on %s\n", qPrintable(server.origin()));
    // Output to a pipe or file is buffered, so without the flush a script waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    const bool served = server.run();
    // Wake the waiter if no signal came, so it ends before the server does.
    // The waiter blocks in sigwait() for SIGTERM; the signal ends that wait.
    pthread_kill(signalWaiter.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    // Destroying a thread that is still joinable would terminate the program. If a signal had
    // already ended the wait, the extra SIGTERM is blocked in that thread and does not interrupt
    // stop().
    signalWaiter.join();
    return served ? 0 : 1;
}
