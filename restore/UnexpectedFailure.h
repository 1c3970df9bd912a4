#pragma once
// The threads that talk to the panel (the link worker, the sender and its
// chunk writers) end nothing but their attempt: whatever one of their jobs
// raises becomes the attempt's failure, with a reason, instead of the end
// of the program.

#include <string>

// Call only inside a catch block: the reason the exception being handled
// gives for `doing` ("Fetching the backup from the panel") failing. The
// link's own failure is worded already; a lack of memory is said as such.
// Never raises.
std::string UnexpectedFailure(const char* doing) noexcept;
