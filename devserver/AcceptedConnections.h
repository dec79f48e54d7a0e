// SPDX-License-Identifier: MIT
#pragma once

// The connections the HTTP server accepted and still holds. The library
// keeps no list of them, and a worker waiting on an idle keep-alive
// connection only looks up again after the keep-alive time-out: stopping
// would wait that long for each. Shutting the sockets down wakes every
// such worker at once, and it ends the connection as the peer closing it
// would.
namespace AcceptedConnections {

// Shuts down (read and write) every connected TCP socket of this process
// whose local port is `port`; gives how many. Meant for after the listening
// socket is closed, when every such socket is an accepted connection.
int shutDownAll(int port);

} // namespace AcceptedConnections
