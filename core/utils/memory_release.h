#pragma once

namespace velquin {

// Hands the heap's free pages back to the system. The allocator keeps freed
// memory for reuse, which after a large teardown (a signed-in session and its
// lists) is tens of megabytes the next session may never need.
void releaseFreedMemory();

} // namespace velquin
