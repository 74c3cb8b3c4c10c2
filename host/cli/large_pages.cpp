// corvana-report asks the kernel to back its large blocks of memory (the
// files' text, the tables' cell lists) with 2 MB pages where it can (Linux,
// transparent huge pages). Every first touch of a 4 kB page is a page fault,
// and in a virtual machine a fault costs microseconds: the six files of a
// daily report would take some 30,000 of them, as much time as parsing the
// files. With 2 MB pages they take a few dozen.
//
// It does so by replacing the global operator new of this executable (not of
// the libraries or the tests): blocks come from malloc as before, and a block
// of 1 MB or more is aligned to 2 MB and advised before anything is written
// to it. Such a block is at most twice the size asked for, and it takes one
// fault per 2 MB in place of one per 4 kB: a table's cells of a call list with
// few columns (some 3 MB) took 900 faults, a quarter of a daily run's.
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t LARGE_BLOCK = std::size_t{1} << 20;
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;

// A large block starts on a 2 MB boundary and spans whole 2 MB pages, all of
// them advised: its last page is the only one that may hold unused bytes.
void* allocateLarge(std::size_t size) {
    const std::size_t whole = (size + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void* p = std::aligned_alloc(LARGE_PAGE, whole);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p != nullptr) ::madvise(p, whole, MADV_HUGEPAGE);
#endif
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = size >= LARGE_BLOCK ? allocateLarge(size) : std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
