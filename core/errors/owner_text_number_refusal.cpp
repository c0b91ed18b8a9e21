/*
 * Recognises one refusal by comparing the whole error code, with case significant.
 */
#include "core/errors/owner_text_number_refusal.h"

#include "core/errors/error_messages.h"

namespace velquin {

bool isOwnerTextNumberRefusal(std::exception_ptr error) {
    return httpErrorCode(error) == QStringLiteral("OWNER_SMS_PHONE_NOT_VERIFIED");
}

} // namespace velquin
