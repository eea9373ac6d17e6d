// Networking and platform-service entries called by start-up, the frame and shut-down.
#pragma once
#include "engine/net/Networking/Network.h"

void Tobrin_Shutdown();
void Steam_Shutdown();
void Steam_Tick();
void Tobrin_Tick();
