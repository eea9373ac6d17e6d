#pragma once
// What the machine's network interfaces say, without opening a connection.

// True when an interface other than loopback is up, running and has an IPv4 or IPv6 address.
bool HostNet_AnyInterfaceConnected();
