// Networking and platform-service entries called by start-up, the frame and shut-down.
#pragma once

void Tobrin_Shutdown();
void Network_DestroyAll();
void Steam_Shutdown();
void Network_Process();
void Steam_Tick();
void Tobrin_Tick();
