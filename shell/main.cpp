#include "shell/main_loop.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    installShellHooks();
    return runVn(argc, argv);
}
