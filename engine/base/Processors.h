// How many processors this thread may run on: the threads a job splits into. A process pinned to
// two cores (a phone's slower cores, `taskset`) gets two; std::thread::hardware_concurrency()
// would count every core of the machine and start threads that only wait for each other.
#pragma once

namespace kv {

// At least 1.
unsigned usableProcessors();

}  // namespace kv
