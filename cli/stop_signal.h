#pragma once

// Ctrl+C (SIGINT) while a long operation runs asks it to stop at its next block or line
// boundary; a second Ctrl+C, or one while nothing runs, ends the program as usual.
void installStopOnInterrupt();

// The exit code of a command that ran under installStopOnInterrupt(): 130 when an
// interrupt stopped its operation, after the summary line on stderr; `rc` otherwise.
int exitCodeAfterInterrupt(int rc);
