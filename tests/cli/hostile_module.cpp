// A library that gives itself away when loaded, for the test that runs
// kestrin-conform from a folder holding it as kestrin_pdf.so: the command
// must print without ever loading a library that it finds where it runs.
// Loaded, it leaves the file that KESTRIN_TEST_LOADED_MARKER names and ends
// the process with status 97.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void _give_itself_away()
{
    if (const char* marker = std::getenv("KESTRIN_TEST_LOADED_MARKER")) {
        const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    ::_exit(97);
}

} // namespace

// The entry point a printing module would give, in case only it is called.
extern "C" const void* kestrin_pdf_module()
{
    _give_itself_away();
    return nullptr;
}
