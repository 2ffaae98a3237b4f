#pragma once

#include <cstddef>

// Counts calls of operator new made on the current thread while a scope is open. The counting
// operators are defined in AllocationCounter.cpp and replace the global ones in every test binary
// that links the support library.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
