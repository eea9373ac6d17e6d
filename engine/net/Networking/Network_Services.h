// Networking and platform-service entries called by start-up, the frame and shut-down.
#pragma once

void InitNetworkingFunctions();
void InitSteamFunctions();
void InitTobrinFunctions();
// Registers base64_encode and base64_decode (part of InitTobrinFunctions).
void Tobrin_Shutdown();
void Network_DestroyAll();
void Steam_Shutdown();
void Network_Process();
void Steam_Tick();
void Tobrin_Tick();
