#pragma once

// The C run-time's process id.
int _getpid();
