#pragma once

#include <functional>

namespace morva::file_internal {

// Runs work(0) .. work(parts - 1) on the calling thread and up to threads - 1 helpers, each
// taking the next part as it finishes one, so that a helper the system holds back delays
// the work by one small part, not by a whole share. Returns once every part has run.
//
// The helpers are threads kept from one call to the next: starting ten threads and joining
// them takes about half a millisecond here, which a large read would otherwise pay at each
// of its passes. One call at a time has them; a call made while another has them runs its
// parts on its own thread. work must not throw on a helper (that ends the process, as on any
// thread); thrown on the calling thread, it leaves RunParts once the helpers are done.
//
// callerFirst, when given, runs once on the calling thread before it takes any part: after
// the helpers have been offered the work, so that it runs beside them.
void RunParts(unsigned threads, unsigned parts, const std::function<void(unsigned)>& work,
              const std::function<void()>& callerFirst = {});

} // namespace morva::file_internal
