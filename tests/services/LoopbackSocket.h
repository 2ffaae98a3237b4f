#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// A TCP socket listening on 127.0.0.1 at a port the system picks; the address it is bound to, for
// connecting to it, is written into address.
inline int listenOnLoopback (int backlog, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (address);

    const auto listener = socket (AF_INET, SOCK_STREAM, 0);
    bind (listener, reinterpret_cast<sockaddr*> (&address), size);
    listen (listener, backlog);
    getsockname (listener, reinterpret_cast<sockaddr*> (&address), &size);
    return listener;
}
