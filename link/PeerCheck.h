#pragma once
// Checks made on the panel's address before and during an FTP session.

#include <string>
#include <sys/socket.h>

// True when the socket's peer is `panelIp` (the address of the control
// connection). An active-mode data port accepts anyone who connects first;
// only the panel may deliver or take a file there.
bool IsPanelPeer(int acceptedSocket, const std::string& panelIp);
bool IsSameAddress(const sockaddr* peer, const std::string& panelIp);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(const std::string& host);

// A host name or address that cannot change the meaning of the URL it is put in.
bool IsValidHost(const std::string& host);
