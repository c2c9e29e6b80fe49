#include "AddOnEntry.h"

#include <atomic>

namespace add_on {

namespace {

std::atomic<status_t> sFailure{B_OK};

}	// namespace

void ReportFailure(status_t why) { sFailure.store(why); }

status_t TakeFailure() { return sFailure.exchange(B_OK); }

}	// namespace add_on
