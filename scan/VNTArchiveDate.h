// The date type of the archive format: a moment in UTC with nanoseconds.
#pragma once

#include <chrono>

using VNTArchiveDate = std::chrono::sys_time<std::chrono::nanoseconds>;
