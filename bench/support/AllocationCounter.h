#pragma once

// The number of allocations through operator new in this program so far.
long allocationCount();
