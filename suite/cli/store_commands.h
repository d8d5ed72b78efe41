// The subcommands that read and fill the results store (history, import,
// export, machines, push), and the store's part in a run of the programs: where
// it is, the stored runs that --compare names, and the save.
#pragma once

#include <iosfwd>    // the output streams
#include <optional>  // a run that cannot be read
#include <string>    // paths

#include "suite/cli/options.h"
#include "suite/results/records.h"
#include "suite/store/store.h"

namespace suite {

// The store the options name: --store, else CPUBENCH_STORE, else the
// default file; empty when there is none (no home folder).
std::string store_path(const Options& options);

// The words for a command that needs a store when there is none to name.
inline constexpr const char* no_store_words =
    "no results store: HOME is not set (nor XDG_DATA_HOME); name one with --store FILE";

// Whether the run is to be saved: not with --no-store, nor without a store
// to name, which is then said on `err`.
bool keeps_run(const Options& options, std::ostream& err);

// Whether --compare's `name` is a stored run ("@12", "last") rather than a
// file.
bool names_stored_run(const std::string& name);

// The run of the store that --compare's `name` gives, with the label it is
// shown by ("@12"); nothing, with `error`, when there is none. "last" is the
// newest stored run of the machine `here` names that holds every one of
// `programs` (else the newest that holds the most of them); "last" is
// taken in any case.
std::optional<SuiteResults> stored_run(store::ResultsStore& opened, const std::string& name,
                                       const RunContext& here, const std::vector<std::string>& programs,
                                       std::string& label, std::string& error);

// Runs the subcommand the options name; returns the exit status.
int run_store_command(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace suite
