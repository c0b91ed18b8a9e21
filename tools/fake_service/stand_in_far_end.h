#pragma once

// The far end of the stand-in account's calls: webrtcbin in the stand-in's
// own process, speaking a tone and listening to the client. It gathers on the
// machine's interfaces as the client does: libnice leaves loopback out, and
// an address added to its agent by hand would be its only one, so a client
// on the same machine reaches it over any interface that is up.

#include "tools/fake_service/stand_in_account.h"

namespace velquin::fake {

CallFarEndFactory gstCallFarEnds();

} // namespace velquin::fake
