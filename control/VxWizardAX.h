#pragma once
// The server's count of live control objects, read by DllCanUnloadNow.

void ServerObjectCreated() noexcept;
void ServerObjectDestroyed() noexcept;
