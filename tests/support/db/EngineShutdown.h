#pragma once
// For the test support that opens connections: the database engine is shut down when the
// test's application object ends (after every fixture of the test), as the program does at its
// end, so that none of its threads still runs while the process exits. Owns nothing.

// Idempotent: the shutdown is registered once per process.
void ShutdownEngineAtTestEnd();
