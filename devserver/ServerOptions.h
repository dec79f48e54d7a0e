// SPDX-License-Identifier: MIT
#pragma once

#include "PasswordHasher.h"

#include <QString>

// The command line of halvex-devserver.
struct ServerOptions {
    static constexpr int DefaultPort = 8787;

    int port = DefaultPort;   // 0: any free port
    QString dataPath;         // empty: state lives in memory only
    bool testControl = false; // serve the control API under /__control
    bool quiet = false;       // no request log
    int pbkdf2Iterations = PasswordHasher::DefaultIterations;
};
