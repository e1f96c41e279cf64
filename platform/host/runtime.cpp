#include "platform/host/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "layouts/overflow.h"
#include "platform/host/file_watch.h"

namespace vq::host {
namespace {

struct Entry {
    EntryFn entry = nullptr;
    ResetFn reset = nullptr;
};

using fld::upper;

// Function-local statics: registration runs from other translation units'
// static initialisers, in no fixed order.
// Ordered by the upper-cased name; looked up by a string_view, so a call
// costs no allocation.
std::map<std::string, Entry, std::less<>>& entries() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}
std::map<std::string, std::string, std::less<>>& aliases() {
    static std::map<std::string, std::string, std::less<>> table;
    return table;
}
std::map<std::string, bool>& libraries() {
    static std::map<std::string, bool> table;
    return table;
}

// Every registered name and alias, upper-cased, to its entry (null for an
// alias of a name never registered); rebuilt after a registration, so a
// call costs one hash look-up.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct Index {
    std::unordered_map<std::string, const Entry*, NameHash, std::equal_to<>> names;
    bool stale = true;
};
Index& index() {
    static Index table;
    return table;
}

Observer& observer() {
    static Observer o;
    return o;
}
void observe(Event event, std::string_view name) {
    if (Observer& o = observer(); o) o(event, name);
}
CallObserver& call_observer() {
    static CallObserver o;
    return o;
}

void rebuild_index() {
    Index& ix = index();
    ix.names.clear();
    for (const auto& [name, e] : entries()) ix.names[name] = &e;
    for (const auto& [alias, target] : aliases()) {
        auto it = entries().find(target);
        ix.names[alias] = it == entries().end() ? nullptr : &it->second;
    }
    ix.stale = false;
}

const Entry* find(std::string_view name) {
    // Upper-cased on the stack: names are short; a longer one takes the
    // general path.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    char buffer[64];
    std::string longer;
    std::string_view key;
    if (name.size() <= sizeof buffer) {
        for (std::size_t i = 0; i < name.size(); ++i)
            buffer[i] = fld::upper_case(name[i]);
        key = std::string_view(buffer, name.size());
    } else {
        longer = upper(name);
        key = longer;
    }
    Index& ix = index();
    if (ix.stale) rebuild_index();
    auto it = ix.names.find(key);
    return it == ix.names.end() ? nullptr : it->second;
}

}  // namespace

bool register_entry(std::string_view name, EntryFn entry, ResetFn reset) {
    index().stale = true;
    auto [it, fresh] = entries().emplace(upper(name), Entry{entry, reset});
    if (!fresh) {
        std::fprintf(stderr, "varq: entry point %s registered twice\n", it->first.c_str());
        std::abort();
    }
    return true;
}

bool register_alias(std::string_view alias, std::string_view target) {
    index().stale = true;
    aliases()[upper(alias)] = upper(target);
    return true;
}

bool register_library(std::string_view name) {
    libraries()[upper(name)] = true;
    return true;
}

bool is_registered(std::string_view name) { return find(name) != nullptr; }

void set_observer(Observer o) { observer() = std::move(o); }
void set_call_observer(CallObserver o) { call_observer() = std::move(o); }

namespace {

// An error thrown inside an entry, at its call boundary: the error flag
// and message, and the entry's working data discarded (what it held may be
// half done).
// An amount that does not fit its field is a refusal the program foresaw
// (layouts/overflow.h): its message is the refusal's own.
int after_thrown(const Entry& e, std::string_view name, call_args::Args args, const char* what, bool foreseen = false) {
    const std::string text = upper(name) + (foreseen ? ": " : ": error no previsto: ") + what;
    std::fprintf(stderr, "varq: %s\n", text.c_str());
    if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize) ca::fail(ca::CommonArea{args[0].data}, text);
    if (e.reset != nullptr) e.reset();
    return kThrownReturnCode;
}

}  // namespace

namespace {

std::vector<OutermostReturnHook>& outermost_hooks() {
    static std::vector<OutermostReturnHook> hooks;
    return hooks;
}

// How deep the running calls are nested; the outermost one's return, on
// any way out, goes to the hooks.
struct CallDepth {
    int depth = 0;
};
CallDepth& call_depth() {
    static CallDepth d;
    return d;
}
class CallLevel {
public:
    explicit CallLevel(std::string_view name) : name_(name) { ++call_depth().depth; }
    ~CallLevel() {
        if (--call_depth().depth == 0)
            for (OutermostReturnHook hook : outermost_hooks()) hook(name_);
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;

private:
    std::string_view name_;
};

}  // namespace

bool on_outermost_return(OutermostReturnHook hook) {
    outermost_hooks().push_back(hook);
    return true;
}

std::optional<int> try_call(std::string_view name, call_args::Args args) {
    const CallLevel level(name);
    observe(Event::Call, name);
    if (CallObserver& o = call_observer(); o) o(name, args);
    const Entry* e = find(name);
    if (e == nullptr) {
        std::fprintf(stderr, "varq: program not found: %s\n", upper(name).c_str());
        return std::nullopt;
    }
    // The end of the run (RunStopped) is no error and passes on.
    try {
        return e->entry(args);
    } catch (const FieldOverflow& error) {
        return after_thrown(*e, name, args, error.what(), true);
    } catch (const std::exception& error) {
        return after_thrown(*e, name, args, error.what());
    }
}

int call(std::string_view name, call_args::Args args) { return try_call(name, args).value_or(3); }

void cancel(std::string_view name) {
    observe(Event::Cancel, name);
    if (const Entry* e = find(name); e != nullptr && e->reset != nullptr) e->reset();
}

void end_session() {
    for (const auto& [name, e] : entries())
        if (e.reset != nullptr) e.reset();
    drop_file_watches();
}

int load_library(std::string_view name) {
    observe(Event::Load, name);
    std::string key = upper(name);
    if (libraries().count(key) != 0 || find(key) != nullptr) return 0;
    return 3;
}

void stop_run(int return_code) { throw RunStopped{return_code}; }

int run_outermost(std::string_view name, call_args::Args args) {
    try {
        return call(name, args);
    } catch (const RunStopped& stop) {
        return stop.return_code;
    }
}

std::vector<std::string> registered_names() {
    std::vector<std::string> out;
    for (const auto& [k, v] : entries()) out.push_back(k);
    for (const auto& [k, v] : aliases())
        if (entries().count(v) != 0) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vq::host
