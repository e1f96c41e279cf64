#include "platform/host/runtime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace vq::host {
namespace {

struct Entry {
    EntryFn entry = nullptr;
    ResetFn reset = nullptr;
};

std::string upper(std::string_view name) {
    std::string out(name);
    // Names held in fixed-width fields arrive blank-padded.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Function-local statics: registration runs from other translation units'
// static initialisers, in no fixed order.
std::map<std::string, Entry>& entries() {
    static std::map<std::string, Entry> table;
    return table;
}
std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table;
    return table;
}
std::map<std::string, bool>& libraries() {
    static std::map<std::string, bool> table;
    return table;
}

const Entry* find(std::string_view name) {
    std::string key = upper(name);
    if (auto a = aliases().find(key); a != aliases().end()) key = a->second;
    auto it = entries().find(key);
    return it == entries().end() ? nullptr : &it->second;
}

}  // namespace

bool register_entry(std::string_view name, EntryFn entry, ResetFn reset) {
    auto [it, fresh] = entries().emplace(upper(name), Entry{entry, reset});
    if (!fresh) {
        std::fprintf(stderr, "varq: entry point %s registered twice\n", it->first.c_str());
        std::abort();
    }
    return true;
}

bool register_alias(std::string_view alias, std::string_view target) {
    aliases()[upper(alias)] = upper(target);
    return true;
}

bool register_library(std::string_view name) {
    libraries()[upper(name)] = true;
    return true;
}

bool is_registered(std::string_view name) { return find(name) != nullptr; }

std::optional<int> try_call(std::string_view name, Args args) {
    const Entry* e = find(name);
    if (e == nullptr) {
        std::fprintf(stderr, "varq: program not found: %s\n", upper(name).c_str());
        return std::nullopt;
    }
    return e->entry(args);
}

int call(std::string_view name, Args args) { return try_call(name, args).value_or(3); }

void cancel(std::string_view name) {
    if (const Entry* e = find(name); e != nullptr && e->reset != nullptr) e->reset();
}

int load_library(std::string_view name) {
    std::string key = upper(name);
    if (libraries().count(key) != 0 || find(key) != nullptr) return 0;
    return 3;
}

void stop_run(int return_code) { throw RunStopped{return_code}; }

int run_outermost(std::string_view name, Args args) {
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
