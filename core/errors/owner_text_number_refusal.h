#pragma once

#include <exception>

namespace velquin {

// The service refused a texting outcome whose owner number is not verified
// (body code "OWNER_SMS_PHONE_NOT_VERIFIED").
bool isOwnerTextNumberRefusal(std::exception_ptr error);

} // namespace velquin
