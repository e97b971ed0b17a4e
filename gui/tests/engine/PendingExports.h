#pragma once
// The application-services exports this program needs that the engine
// library may not define yet (PendingExports.cpp).

// True when libqxBackup defines the exported function of that name.
bool engineExports(const char* name);
