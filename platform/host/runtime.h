// Host run-time: calls between programs by name, working data, CANCEL, and
// the end of a whole run.
//
// What it promises
//   * Every program and outside routine is an entry point registered under
//     its id.  Names compare regardless of case: "Oahor140" finds OAHOR140.
//   * A call passes byte areas by reference (`Area`): the callee sees and
//     changes the caller's bytes, nothing is copied back.
//   * A program's working data starts from its initial values on its first
//     call and again on the first call after `cancel(name)` or the end of
//     the session (`end_session`).  The stand-ins of other modules keep
//     what they remember between calls (open files, the last record they
//     wrote) in working data of their own, reset the same way: nothing
//     outlives a session in hidden process-wide state.
//   * `load_library(name)` only checks the name against the registry of
//     linked-in libraries and entry points; nothing is ever loaded from a
//     name, and nothing named in data is run unless it was linked in.
//   * `stop_run(code)` ends the whole run: it unwinds to the outermost
//     `run_outermost` frame, which returns the code.  Nothing calls exit().
//   * A call is the boundary of errors thrown inside the entry (a decimal
//     overflow, a failed allocation): the exception goes no further than
//     the call.  The error flag becomes '1' with the message
//     "<NAME>: error no previsto: <what>" (when the first area is a common
//     area; an amount that does not fit its field, FieldOverflow, gives
//     "<NAME>: <what>", the refusal's own text), the entry's working data is discarded as by a CANCEL, and the
//     call returns kThrownReturnCode.  A program takes its own close-down
//     on the way out (failure::with_close_down); the caller tests the flag and
//     takes its own, as after any failed call (procedures/failure.h).
//
// How a program is registered
//   * A program's source declares its entry with VQ_PROGRAM (working data
//     of its own) or VQ_ENTRY (none), at the end of the file.  The macro
//     defines a namespace-scope constant whose initialiser calls
//     register_entry(), so the registry is filled before main() runs, by
//     the program's own object file and by nothing else.
//   * No caller names a program's symbol: every call goes by name through
//     the registry.  A linker taking objects from an archive only when a
//     symbol is wanted would therefore leave every program out.  So each
//     layer's archive is linked whole (WHOLE_ARCHIVE in the build), and
//     each layer is also linked alone, whole, against the layers below it,
//     so that a call from a lower layer into a higher one fails to link.
//
// Caveats
//   * Calls are synchronous on the caller's thread; the registry is built by
//     static initialisers before main() and is read-only afterwards.
//   * Working data lives per process, as it did per workstation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/area.h"

namespace vq::host {

using EntryFn = int (*)(call_args::Args args);
using ResetFn = void (*)();

// Registers an entry point; `reset` (may be null) discards its working data.
// Returns true so it can initialise a static.  Two entry points with the
// same name are a build fault and abort at start-up.
bool register_entry(std::string_view name, EntryFn entry, ResetFn reset = nullptr);

// The return code of a call that ended with an error thrown inside it.
inline constexpr int kThrownReturnCode = 1;

// Registers a second entry name of a registered program: a call or CANCEL
// by the alias reaches the same program and the same working data.
bool register_alias(std::string_view alias, std::string_view target);

// Registers the name of a library of the suite that counts as present.
bool register_library(std::string_view name);

bool is_registered(std::string_view name);

// Calls `name` with `args`.  An unknown name is reported on standard error
// and through the return value: std::nullopt, nothing is run.
std::optional<int> try_call(std::string_view name, call_args::Args args);
inline std::optional<int> try_call(std::string_view name, std::initializer_list<call_args::Area> args) {
    return try_call(name, call_args::Args(args.begin(), args.size()));
}

// Calls `name` with `args`.  An unknown name is reported and answers the
// return code 3 (not available); callers that tolerate a missing module
// set their result field from it.
int call(std::string_view name, call_args::Args args);
inline int call(std::string_view name, std::initializer_list<call_args::Area> args) {
    return call(name, call_args::Args(args.begin(), args.size()));
}

// CANCEL: discards the working data of `name`, so its next call starts from
// initial values.  Cancelling a name that is not registered does nothing.
void cancel(std::string_view name);

// The end of a session: the working data of every program and stand-in is
// discarded, as by a CANCEL of each (their open files are closed).  The
// host's Session calls it when it ends.
void end_session();

// Checks a library or entry-point name against the registry.  Returns 0
// when present, 3 otherwise; callers store the result and may ignore it.
int load_library(std::string_view name);

// The end of a whole run with a return code; thrown by `stop_run` and
// caught only by `run_outermost`.
struct RunStopped {
    int return_code;
};
[[noreturn]] void stop_run(int return_code);

// The host's outermost call: calls `name` and returns its return code, or
// the code given to `stop_run` when the run was stopped inside it.
int run_outermost(std::string_view name, call_args::Args args);
inline int run_outermost(std::string_view name, std::initializer_list<call_args::Area> args) {
    return run_outermost(name, call_args::Args(args.begin(), args.size()));
}

// Stand-ins that hold something open over the calls of one request (the
// printer routine's open document) are told when an outermost call
// returns: a call made while no other call is running (by the suite's
// menu, the host command or a test), on every way out of it.  `hook` gets
// the name the call was made by; hooks are registered once, from static
// initialisers, and must not throw.
using OutermostReturnHook = void (*)(std::string_view name);
bool on_outermost_return(OutermostReturnHook hook);

// Test aid: an observer that sees every library load, call and CANCEL as
// it is asked for, with the name exactly as the caller gave it (before the
// registry is consulted, so a name that is not found is seen too).  Null by
// default; while unset the run-time only tests one pointer.  Not for use by
// programs: tests set it to check the order of loads, calls and releases,
// and clear it (set_observer({})) when done.
enum class Event { Load, Call, Cancel };
using Observer = std::function<void(Event, std::string_view name)>;
void set_observer(Observer observer);
// Test aid, as the observer: sees every call with its arguments just before
// the callee runs (after the observer), so a test can look at what a
// program hands to the one it calls.  Null by default; cleared with {}.
using CallObserver = std::function<void(std::string_view name, call_args::Args args)>;
void set_call_observer(CallObserver observer);

// The registered names, upper-cased, in order (for the host command).
std::vector<std::string> registered_names();

// Working data of one program: its initial values on first use and after
// each CANCEL.  `W` is the program's working-storage struct; its default
// member initialisers are the initial values.
template <class W>
class Working {
public:
    W& get() {
        if (!value_) value_.emplace();
        return *value_;
    }
    // The working data when it is in use, without starting it.
    W* existing() { return value_ ? &*value_ : nullptr; }
    void reset() { value_.reset(); }

private:
    std::optional<W> value_;
};

}  // namespace vq::host

// Declares a program with working data: defines the storage, its reset, and
// the registration under NAME.  FN has the form `int FN(Args, W&)`.
#define VQ_PROGRAM(NAME, W, FN)                                                             \
    namespace {                                                                              \
    ::vq::host::Working<W> vq_working_##NAME;                                                \
    int vq_entry_##NAME(::vq::call_args::Args args) { return FN(args, vq_working_##NAME.get()); } \
    void vq_reset_##NAME() { vq_working_##NAME.reset(); }                                    \
    const bool vq_registered_##NAME =                                                        \
        ::vq::host::register_entry(#NAME, vq_entry_##NAME, vq_reset_##NAME);                 \
    }

// Declares an entry point without working data of its own.
#define VQ_ENTRY(NAME, FN)                                                                   \
    namespace {                                                                              \
    const bool vq_registered_##NAME = ::vq::host::register_entry(#NAME, FN, nullptr);        \
    }
