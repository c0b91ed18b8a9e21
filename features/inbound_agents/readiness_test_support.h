#pragma once

// The service's workflow readiness for receptionist tests: the account may
// use receptionists, has the given number capacity and credits, and the
// given numbers are bought and ready to answer calls.

#include "core/utils/json.h"

#include <QDateTime>

#include <vector>

namespace velquin::testing {

inline Json receptionistReadiness(const QDateTime& at, int capacity, const std::vector<const char*>& ready,
                                  int credits = 10) {
    Json numbers = Json::array();
    for (const char* phone : ready) {
        numbers.push_back({{"phone", phone},
                           {"label", ""},
                           {"purchased", true},
                           {"caller_ready", true},
                           {"did_ready", true}});
    }
    return {{"user_id", "u1"},
            {"checked_at", at.toUTC().toString(Qt::ISODate).toStdString()},
            {"available_credits", credits},
            {"reserved_credits", 0},
            {"did_capacity", capacity},
            {"numbers", numbers},
            {"service_eligibility", {{"receptionist", {{"eligible", true}}}}},
            {"service_availability", {{"receptionist", true}}}};
}

} // namespace velquin::testing
