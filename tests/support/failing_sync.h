#pragma once

// fsync and close as the system gives them, or failing as a full disk, a network file system
// or a pulled stick may make them fail: only once the bytes were written. Linked into a test
// executable, these take the place of the C library's for everything in the process.
namespace morva::test {

enum class SyncFault { None, Fsync, Close };

// The fault from now on, for files opened for writing; None puts the real calls back.
void SetSyncFault(SyncFault fault);
// How many calls the fault has failed since it was set.
int FailedSyncCalls();

} // namespace morva::test
