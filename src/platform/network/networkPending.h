// Stand-ins for network play until it is on main (same signatures): no session.
#pragma once

int NetInit();
void NetShutdown();
