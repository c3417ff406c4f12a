#pragma once

#include <functional>
#include <QString>

namespace velloran {

// Fault injection for folder listings, in the tests only: a test linked with
// "-Wl,--wrap=opendir" sees every folder the program opens to list, by its
// path without a trailing separator, and may fail it with an errno.
struct FailingListings
{
    // The errno to fail the listing with; 0 lets it through.
    static std::function<int(const QString& folder)> fault;
};

} // namespace velloran
