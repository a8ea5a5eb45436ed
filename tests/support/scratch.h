#pragma once
// Where a test or benchmark program writes its files.
#include <string>

// A folder of this process's own under the temporary folder (ctest runs test
// programs and their shards side by side), made on first use and removed with
// everything in it when the process ends, so runs leave nothing behind.
const std::string& ScratchFolder();
