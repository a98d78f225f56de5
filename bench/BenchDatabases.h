// Databases of a given size for the benchmarks. Each is generated once and kept in a cache folder
// ($NIVARO_BENCH_CACHE, else "nivaro-bench-cache" in the temporary folder) across runs, because a
// 20,000-field file takes a while to build; every run works on a fresh copy in a program folder of
// its own and opens it as the program does.
#pragma once

#include "shell/ProgramFolder.h"
#include "store/TADOModConnection.h"

#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// Farm 2 with `fields` fields in 2023 and 2024: one crop per field in 2023 with two organic
// applications, two crops per field in 2024 (arable and grassland, Nmin and yields set), and ten
// records of every kind per field in 2024 (a tenth in the following January, some undated).
QString FarmYearDatabase(int fields);
// Farm 2 with `fields` fields ready for the reporting files (year 2024).
QString ReportingDatabase(int fields);
// A new database with the reference data only.
QString NewDatabaseFile();

struct BenchFolder
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    TADOModConnection connection;

    // A program folder holding a copy of `database` as "Nivaro2021.mdb".
    explicit BenchFolder(const QString &database);
    // Opens the database with the start-up of the command line (probe, start-up statements, exclusive
    // connection with the write-ahead log); throws std::runtime_error when that fails.
    TADOModConnection &open();
};

// Processor time of this process (user + system), in seconds.
double ProcessCpuSeconds();
// Processor time of the finished child processes, in seconds.
double ChildCpuSeconds();
// Peak resident memory of this process, in MB.
double PeakResidentMB();

// Runs measure in a child process of its own and answers its result, which comes back through a pipe
// (a plain struct of numbers); a default-made Result when the child failed or threw.
template <typename Result> Result InChild(const std::function<Result()> &measure)
{
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (pipe(fds) != 0)
        return Result{};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        Result result{};
        try {
            result = measure();
        } catch (...) {
        }
        const bool written = ::write(fds[1], &result, sizeof result) == sizeof result;
        _exit(written ? 0 : 2);
    }
    ::close(fds[1]);
    Result result{};
    if (pid < 0 || ::read(fds[0], &result, sizeof result) != sizeof result)
        result = Result{};
    ::close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return result;
}
