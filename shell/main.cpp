/*
 * Wires the session into the program, then hands over to runVn.
 */
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/wiring.h"

int main(int argc, char** argv)
{
    Session session;
    wireProgram(session);
    return runVn(argc, argv);
}
