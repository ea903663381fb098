// A test program that dies by a signal first names the test it was in and
// prints a backtrace, then dies as it would have: a crash seen once in a CI
// run's log then says where it happened. Sanitizer builds keep their own
// reports.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
namespace
{
// Set as each test starts, read by the handler without a lock or allocation.
char currentTest[512] = "(before the first test)";

void writeText (const char* text)
{
    ssize_t ignored = ::write (STDERR_FILENO, text, std::strlen (text));
    (void) ignored;
}

const char* nameOf (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS:  return "SIGBUS";
        case SIGFPE:  return "SIGFPE";
        case SIGILL:  return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default:      return "a signal";
    }
}

void report (int signalNumber)
{
    writeText ("\n*** ");
    writeText (nameOf (signalNumber));
    writeText (" in ");
    writeText (currentTest);
    writeText ("; backtrace of the thread it hit:\n");
    void* frames[64];
    backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
    // The handler was reset as it ran: the same signal now ends the program.
    ::raise (signalNumber);
}

class TestNames : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo& info) override
    {
        std::snprintf (currentTest, sizeof (currentTest), "%s.%s", info.test_suite_name(), info.name());
    }
};

const bool installed = []
{
    // backtrace() loads its unwinder on first use, which allocates: not in the handler.
    void* frame[1];
    (void) backtrace (frame, 1);

    ::testing::UnitTest::GetInstance()->listeners().Append (new TestNames);

    struct sigaction action {};
    action.sa_handler = report;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset (&action.sa_mask);
    for (int s : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        sigaction (s, &action, nullptr);
    return true;
}();
} // namespace
#endif
