#pragma once
// Puts the program together: binds the session's state to the layers that use
// it and fills every interface through which a lower layer reaches a service
// built above it. Run once from main before anything else; tests run it on a
// session of their own.
struct Session;

void wireProgram(Session& session);
// Unbinds the session's state (before the session goes away).
void unwireProgram();
