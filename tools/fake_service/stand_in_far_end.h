#pragma once

// The far end of the stand-in account's calls: webrtcbin in the stand-in's
// own process, speaking a tone and listening to the client, with a candidate
// on loopback so a client on the same machine connects without a network.

#include "tools/fake_service/stand_in_account.h"

namespace velquin::fake {

CallFarEndFactory gstCallFarEnds();

} // namespace velquin::fake
