#pragma once
// Starting a program the way the tests and the benchmarks do: fork and exec
// with an argument vector, standard input and error on /dev/null.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

// Runs a program with an argument vector; its standard output is returned in
// `out` when given. The result is the exit code (-1 when it did not exit).
inline int runProgram(const std::vector<std::string>& args, std::string* out = nullptr,
                      const std::vector<std::string>& env = {})
{
    int pipeFd[2] = {-1, -1};
    if (out && pipe(pipeFd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        if (out) {
            dup2(pipeFd[1], 1);
            close(pipeFd[0]);
            close(pipeFd[1]);
        } else {
            dup2(devNull, 1);
        }
        dup2(devNull, 2);
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (out) {
        close(pipeFd[1]);
        out->clear();
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0)
            out->append(buf, static_cast<size_t>(n));
        close(pipeFd[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
