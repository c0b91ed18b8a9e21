#pragma once

// The stand-in account's control over HTTP, on loopback only, for people and
// scripts (tests in process use ServiceControl and StandInAccount directly):
//   POST   /control/events    {"type": "sms_received", "data": {...}}   pushes an event (without
//                                                                      "data", the account's sample;
//                                                                      "webrtc_offer" alone rings)
//   POST   /control/calls     {"from": "+14155550177", "name": "..."}   a call to the client that it can
//                                                                      answer; answers {"call_id"}
//   POST   /control/answers   {"method": "GET", "path": "/me/jobs", "status": 503,
//                              "body": {...}, "delay_ms": 0, "hold": false, "times": 0,
//                              "emptied": false}                         ("emptied": lists answered empty)
//   POST   /control/release   {"method": "GET", "path": "/me/jobs"}     lets held answers go
//   DELETE /control/answers                                             every rule gone
//   POST   /control/reset                                               the sample account again
//   POST   /control/tick                                                running call tasks move on
//   POST   /control/clock     {"advance_seconds": 86400}                the account's clock moves on (up
//                                                                      to a year): due releases lapse,
//                                                                      due plan changes apply, periods
//                                                                      renew, documents two days in
//                                                                      review are reviewed; answers {"now"}
//   POST   /control/documents {"review": "declined"}                   how reviews to come end
//                                                                      ("approved" at first)
//   GET    /control/state/<part>                                        "profile", "jobs", ...
//   GET    /control/requests                                            the latest requests

#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/stand_in_account.h"

namespace velquin::fake {

class ControlServer {
public:
    // port 0: one the system chooses.
    ControlServer(StandInAccount& account, FakeService& api, int port = 0);
    int port() const { return server_.port(); }
    std::string origin() const { return server_.origin(); }

private:
    FakeService server_;
};

} // namespace velquin::fake
